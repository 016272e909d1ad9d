// Property: any command line either ends in parse's own exits (code 0 or 1, nothing opened or
// sent; a refusal is one line on stderr and nothing on the console) or leaves every setting in
// its range and a dial string that is exactly the prefix and the number, fits its buffer and
// holds no character that reaches the modem as a control character; the port's vector is its
// IRQ line plus 8 without overflow. No crash, no undefined behaviour, no buffer written past its
// size.
#include <cmath>
#include <cstring>

#include "fuzzcheck.h"
#include "ground/serialkit.h"
#include "ground/settings.h"
#include "link/linksetup.h"
#include "world.h"

namespace {

using fuzz::require;

void check_settings(const dialstring& ds) {
  const settings& set = thesettings();
  require(set.i_port >= 0 && set.i_port <= 3, "port index 0..3");
  require(set.i_hwirq <= 255, "IRQ line at most 255");
  require(set.u_beforemidnight <= 43199, "time before midnight below half a day");
  require(set.l_advancesecs % 60 == 0 && std::abs(set.l_advancesecs) <= (19 * 60 + 59) * 60,
          "time-zone offset in whole minutes below 20 hours");
  require(std::isfinite(set.d_tolerance), "finite accuracy");
  require(std::memchr(set.c_number, 0, sizeof set.c_number) != nullptr,
          "number ends in its buffer");
  require(std::memchr(set.c_prefix, 0, sizeof set.c_prefix) != nullptr,
          "prefix ends in its buffer");
  require(set.i_direct || set.i_status || set.c_number[0] != '\0',
          "a number unless direct or --status");
  const size_t len = std::strlen(ds.c_text);
  require(len < sizeof ds.c_text, "dial string fits");
  require(len == std::strlen(set.c_prefix) + std::strlen(set.c_number) &&
              std::strncmp(ds.c_text, set.c_prefix, std::strlen(set.c_prefix)) == 0 &&
              std::strcmp(ds.c_text + std::strlen(set.c_prefix), set.c_number) == 0,
          "dial string is prefix and number");
  for (size_t i = 0; i < len; ++i) {
    const int sent = static_cast<unsigned char>(ds.c_text[i]) & 0x7F;
    require(sent >= 32 && sent != 127, "no control character reaches the modem");
  }
  const portrow row = portparams();
  require(int64_t{row.i_intn} == int64_t{row.i_irq} + 8 || set.i_hwirq <= 0, "vector is line + 8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = fuzz::split_args(data, size, 16);
  args.insert(args.begin(), "zavtime");
  if (args.size() == 2 && args[1].empty()) args.pop_back();  // an empty input: no arguments
  sim::options o;
  o.far = sim::farend::script;
  bool built = false;
  const sim::record r = sim::runfn(
      o,
      [&] {
        dialstring ds;
        if (builddialstring(thesettings().c_number, ds) < 0)
          _asiexit(1);  // as the driver ends the program
        check_settings(ds);
        built = true;
      },
      args);
  if (!built) require(r.exitcode == 0 || r.exitcode == 1, "parse ends with code 0 or 1");
  if (!built && r.console.empty() && r.exitcode == 1) {
    require(r.errors.rfind("zavtime: ", 0) == 0 && r.errors.find('\n') == r.errors.size() - 1,
            "a refusal is one line on stderr");
  }
  require(r.sent.empty() && r.asiopen.empty() && r.asisetv.empty(), "nothing opened or sent");
  return 0;
}
