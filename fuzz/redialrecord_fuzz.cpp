// Property: on any bytes, the redial record's reader never reads outside them, and a record it
// accepts is what it writes back: its entries formatted and read again are the same entries,
// each with a number of 1 to 31 bytes, an end not before its start and 1 to 99 dials. The rule's
// verdict on an accepted record allows 1 to 3 dials, and holds a number no longer than its
// longest period from now.
#include <string>
#include <vector>

#include "driver/redialrule.h"
#include "fuzzcheck.h"
#include "ground/settings.h"

namespace {

using fuzz::require;

bool same(const redialentry& a, const redialentry& b) {
  return a.number == b.number && a.l_start == b.l_start && a.l_end == b.l_end &&
         a.i_dials == b.i_dials && a.i_failed == b.i_failed && a.word == b.word;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const settings& set = thesettings();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<redialentry> entries;
  std::string why;
  if (!parserecord(text, entries, why)) {
    require(entries.empty() && !why.empty(), "a refused record gives no entries and a reason");
    return 0;
  }
  for (const redialentry& e : entries) {
    require(!e.number.empty() && e.number.size() < 32, "a number of 1 to 31 bytes");
    require(e.l_end >= e.l_start, "an end not before its start");
    require(e.i_dials >= 1 && e.i_dials <= 99, "1 to 99 dials");
  }
  std::vector<redialentry> again;
  require(parserecord(formatrecord(entries), again, why) == 1, "what it writes it reads");
  require(again.size() == entries.size(), "as many entries back");
  for (size_t i = 0; i < entries.size(); ++i) require(same(entries[i], again[i]), "the same");
  if (!entries.empty()) {
    const int64_t l_now = entries.back().l_end;
    const redialverdict v = redialcheck(entries, entries.front().number.c_str(), l_now);
    require(v.i_dialsallowed >= 1 && v.i_dialsallowed <= 3, "1 to 3 dials allowed");
    const int64_t l_longest = set.i_redialhold + set.i_redialwindow + set.i_redialgap;
    require(v.l_until == 0 || (v.l_until > l_now && v.l_until <= l_now + l_longest),
            "a hold within the rule's periods");
  }
  return 0;
}
