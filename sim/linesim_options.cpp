/*
 * Turns zavline's command line into an options struct and refuses input it cannot use with a
 * one-line message. parse_options walks the arguments once, offering each first to take_flag and
 * then, paired with its value, to take_value, which converts and range-checks it through the small
 * parsers above it. Rules that span two options, and the baud rate that depends on the service,
 * wait until the walk is over, so options may come in any order. The remaining functions compute
 * values for the caller: a clock error drawn from the seed and the zone advance found in the
 * command's own arguments.
 */
#include "linesim_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <random>

#include "ground/zoneadvance.h"

namespace linesim {
namespace {

// Accepts a string only when all of it is a number: strtod stops at the first character it cannot
// use, so "5x" leaves end on the x and fails. *v is written even when the result is false.
bool to_double(const std::string& s, double* v) {
  // Without this an empty string would pass as 0, because strtod converts nothing and leaves end
  // on the terminator.
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  *v = std::strtod(s.c_str(), &end);
  // strtod also reads "inf" and "nan". A NaN must stop here, since range tests such as d < 0 || d
  // > 600 are false for it and would let it through.
  return errno == 0 && *end == '\0' && std::isfinite(*v);
}

// The same whole-string rule for integers, in base 10: "010" is 10 and "0x10" is refused. A number
// too large for long long is refused through errno.
bool to_long(const std::string& s, long long* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  *v = std::strtoll(s.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

// Fills *out in the order of the list, repeats included. An unknown name ends the parse with the
// earlier entries already stored.
bool parse_dials(const std::string& list, std::vector<sim::dial>* out) {
  out->clear();
  size_t from = 0;
  for (;;) {
    const size_t comma = list.find(',', from);
    sim::dial d;
    // For the last name comma is npos, and npos - from still exceeds what is left, so substr clips
    // the piece at the end of the list.
    if (!sim::dial_of(list.substr(from, comma - from), &d)) return false;
    out->push_back(d);
    if (comma == std::string::npos) return true;
    from = comma + 1;
  }
}

// --fault garbled:N (the N-th ACTS or European line) or garbled-every:N (every N-th); false
// when `text` names no such fault or its N is bad.
bool acts_fault_of(const std::string& text, sim::actsopts* a, sim::euroopts* e) {
  // With no colon, substr(0, npos) yields the whole text, so the name can be compared before the
  // colon is checked.
  const size_t colon = text.find(':');
  const std::string name = text.substr(0, colon);
  if (name != "garbled" && name != "garbled-every") return false;
  long long n = 0;
  // The number is required here, unlike in fault_of: plain "garbled" is refused. N goes to both
  // services' options, so --fault works the same before or after --service.
  if (colon == std::string::npos || !to_long(text.substr(colon + 1), &n) || n < 1) return false;
  (name == "garbled" ? a->garble_nth : a->garble_every) = n;
  (name == "garbled" ? e->garble_nth : e->garble_every) = n;
  return true;
}

// --fault NAME[:N]: a fault of the catalogue by its name, on every time message or the N-th.
bool fault_of(const std::string& text, sim::timefault* f) {
  static const struct {
    const char* name;
    sim::faultkind kind;
  } names[] = {{"bad-layout", sim::faultkind::bad_layout},
               {"letter", sim::faultkind::letter},
               {"not-consecutive", sim::faultkind::not_consecutive}};
  const size_t colon = text.find(':');
  const std::string name = text.substr(0, colon);
  // Stays 0 when no number is given. An explicit N must be at least 1, so 0 cannot be confused
  // with a user's choice; "letter:0" is refused.
  long long nth = 0;
  if (colon != std::string::npos && (!to_long(text.substr(colon + 1), &nth) || nth < 1)) {
    return false;
  }
  for (const auto& n : names) {
    if (name == n.name) {
      *f = {n.kind, nth, false};
      return true;
    }
  }
  return false;
}

// "MS@S": the line's delay changes by MS milliseconds (either sign) at second S of the line.
bool step_of(const std::string& text, sim::line_config* c) {
  const size_t at = text.find('@');
  double ms = 0, s = 0;
  // Both halves are converted and checked before the config is touched. "-40@90" gives a step of
  // -40 ms at second 90.
  if (at == std::string::npos || !to_double(text.substr(0, at), &ms) ||
      !to_double(text.substr(at + 1), &s) || std::fabs(ms) > 10000 || s < 0 || s > 86400) {
    return false;
  }
  c->delay_step_ms = ms;
  c->delay_step_at_s = s;
  return true;
}

// "time:N" or "after-time:N", N from 1.
bool vanish_of(const std::string& text, vanish* v) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const std::string kind = text.substr(0, colon);
  long long n = 0;
  // The upper bound also keeps the cast to long below lossless where long has 32 bits.
  if (!to_long(text.substr(colon + 1), &n) || n < 1 || n > 1000000) return false;
  if (kind == "time") {
    v->kind = vanish::in_time;
  } else if (kind == "after-time") {
    v->kind = vanish::after_time;
  } else {
    return false;
  }
  v->n = static_cast<long>(n);
  return true;
}

// Consulted just to word the error when an option ends the command line without a value. An option
// added to take_value belongs here too, or that error will call it unknown.
bool is_value_option(const std::string& opt) {
  static const char* const names[] = {
      "--dial",        "--dial-time", "--delay",           "--jitter",
      "--unit-offset", "--pc-error",  "--marker-advance",  "--marker",
      "--form",        "--status",    "--status-silences", "--status-delay",
      "--date",        "--noise",     "--fault",           "--seed",
      "--clock-file",  "--port",      "--trace",           "--vanish",
      "--service",     "--baud",      "--hangup-after",    "--tt",
      "--leap",        "--dut1",      "--euro-advance",    "--euro-text",
      "--rx-fifo",     "--usb-timer", "--delay-up",        "--delay-down",
      "--delay-step"};
  for (const char* n : names) {
    if (opt == n) return true;
  }
  return false;
}

// Applies one option that takes a value; false with *err set when the value is bad.
bool take_value(options* o, const std::string& opt, const std::string& v, std::string* err) {
  double d = 0;
  long long n = 0;
  sim::unitopts& u = o->line.unit;
  // Returns false so that a branch can set the message and leave in one statement.
  auto bad = [&](const char* what) {
    *err = "bad value '" + v + "' for " + opt + ": " + what;
    return false;
  };
  if (opt == "--dial") {
    if (!parse_dials(v, &o->line.modem.outcomes)) {
      return bad(
          "a comma-separated list of connect, busy, no-carrier, no-dialtone, no-answer, "
          "silence, connect1200, delayed, blacklisted, blacklist-full, ringing, voice, error");
    }
  } else if (opt == "--dial-time") {
    if (!to_double(v, &d) || d < 0 || d > 600) return bad("seconds, 0 to 600");
    o->line.modem.result_after_s = d;
  } else if (opt == "--delay" || opt == "--jitter") {
    if (!to_double(v, &d) || d < 0 || d > 10000) return bad("milliseconds, 0 to 10000");
    (opt == "--delay" ? o->line.line_delay_ms : o->line.line_jitter_ms) = d;
  } else if (opt == "--delay-up" || opt == "--delay-down") {
    if (!to_double(v, &d) || d < 0 || d > 10000) return bad("milliseconds, 0 to 10000");
    (opt == "--delay-up" ? o->line.delay_up_ms : o->line.delay_down_ms) = d;
  } else if (opt == "--delay-step") {
    if (!step_of(v, &o->line)) return bad("MS@S: milliseconds (either sign) at a second");
  } else if (opt == "--rx-fifo") {
    if (!to_long(v, &n) || (n != 1 && n != 4 && n != 8 && n != 14)) return bad("1, 4, 8 or 14");
    // --rx-fifo and --usb-timer set the same kind, so the later of the two on the command line
    // wins.
    o->rx.kind = sim::rxkind::fifo;
    o->rx.fifo_trigger = static_cast<int>(n);
  } else if (opt == "--usb-timer") {
    if (!to_long(v, &n) || n < 1 || n > 255) return bad("milliseconds, 1 to 255");
    o->rx.kind = sim::rxkind::usb;
    o->rx.usb_timer_ms = static_cast<double>(n);
  } else if (opt == "--unit-offset" || opt == "--pc-error") {
    if (!to_double(v, &d) || std::fabs(d) > 1e8) return bad("seconds, at most 1e8 either way");
    if (opt == "--unit-offset") {  // the far end's clock, whichever service answers
      u.clock_offset_s = d;
      o->line.acts.clock_offset_s = d;
      o->line.euro.clock_offset_s = d;
    } else {
      o->pc_error_s = d;
      // Keeps main from drawing a random error, even when the value given is 0.
      o->pc_error_given = true;
    }
  } else if (opt == "--marker-advance") {
    if (!to_double(v, &d) || std::fabs(d) > 0.9) return bad("seconds, -0.9 to 0.9");
    u.marker_advance_s = d;
  } else if (opt == "--marker") {
    if (v != "start" && v != "stop") return bad("start or stop");
    u.marker = v == "stop" ? sim::markeredge::stop_bit : sim::markeredge::start_bit;
  } else if (opt == "--form") {
    if (v != "digit" && v != "cr") return bad("digit or cr");
    u.form = v == "cr" ? sim::msgform::cr_first : sim::msgform::digit_first;
  } else if (opt == "--status") {
    // The carriage return is added here, so the user types just the text; an empty value becomes a
    // lone carriage return.
    u.status = v + "\r";
  } else if (opt == "--status-silences") {
    if (!to_long(v, &n) || n < 0 || n > 1000) return bad("a count, 0 to 1000");
    u.status_silences = static_cast<int>(n);
  } else if (opt == "--status-delay") {
    if (!to_double(v, &d) || d < 0 || d > 600) return bad("seconds, 0 to 600");
    u.status_delay_s = d;
  } else if (opt == "--date") {
    if (v.empty()) return bad("a text such as 991231");
    u.date_reply = v;
  } else if (opt == "--noise") {
    if (!to_double(v, &d) || d < 0 || d > 30) return bad("characters a second, 0 to 30");
    u.noise_cps = d;
  } else if (opt == "--fault") {
    // fault_of leaves time_fault alone when it refuses a text, so "letter" followed by "garbled:3"
    // keeps both faults.
    if (!fault_of(v, &u.time_fault) && !acts_fault_of(v, &o->line.acts, &o->line.euro)) {
      return bad(
          "bad-layout, letter or not-consecutive, optionally :N; garbled:N or "
          "garbled-every:N (acts, euro)");
    }
  } else if (opt == "--service") {
    if (v != "unit" && v != "acts" && v != "euro") return bad("unit, acts or euro");
    o->line.svc = v == "acts"   ? sim::service::acts
                  : v == "euro" ? sim::service::euro
                                : sim::service::unit;
  } else if (opt == "--baud") {
    if (!to_long(v, &n) || !sim::known_baud(static_cast<int>(n))) {
      return bad("300, 1200, 2400, 4800 or 9600");
    }
    o->line.baud = static_cast<int>(n);
    o->baud_given = true;
  } else if (opt == "--hangup-after") {
    if (!to_double(v, &d) || d < 0 || d > 86400) return bad("seconds, 0 to 86400");
    o->line.acts.hangup_after_s = d;
    o->line.euro.hangup_after_s = d;
  } else if (opt == "--tt") {
    if (!to_long(v, &n) || n < 0 || n > 99) return bad("a code, 0 to 99");
    o->line.acts.tt = static_cast<int>(n);
  } else if (opt == "--leap") {
    if (!to_long(v, &n) || n < 0 || n > 2) return bad("0, 1 (added) or 2 (deleted)");
    o->line.acts.leap = static_cast<int>(n);
    o->line.euro.leap = static_cast<int>(n);
  } else if (opt == "--dut1") {
    if (!to_double(v, &d) || std::fabs(d) > 0.9) return bad("seconds, -0.9 to 0.9");
    // Held as whole tenths, rounded to the nearest with halves away from zero: 0.25 becomes 3.
    o->line.acts.dut1_tenths = static_cast<int>(std::lround(d * 10));
    o->line.euro.dut1_tenths = o->line.acts.dut1_tenths;
  } else if (opt == "--euro-advance") {
    if (!to_double(v, &d) || d < 0 || d > 999.9) return bad("milliseconds, 0 to 999.9");
    o->line.euro.advance_ms = d;
  } else if (opt == "--euro-text") {
    o->line.euro.text = v;
  } else if (opt == "--seed") {
    // Negatives are refused before the cast to unsigned, which would turn them into huge seeds.
    if (!to_long(v, &n) || n < 0) return bad("a whole number, 0 or more");
    o->seed = static_cast<uint64_t>(n);
    o->seed_given = true;
  } else if (opt == "--clock-file") {
    if (v.empty()) return bad("a file name");
    o->clock_file = v;
  } else if (opt == "--trace") {
    if (v.empty()) return bad("a file name");
    o->trace_file = v;
  } else if (opt == "--vanish") {
    if (!vanish_of(v, &o->vanish_at)) return bad("time:N or after-time:N, N from 1");
  } else if (opt == "--port") {
    if (!to_long(v, &n) || n < 1 || n > 4) return bad("1 to 4");
    o->port = static_cast<int>(n);
  } else {
    *err = "unknown option " + opt;
    return false;
  }
  return true;
}

// Applies an option without a value; false when `opt` is not one.
bool take_flag(options* o, const std::string& opt) {
  if (opt == "--help" || opt == "-h") {
    // Parsing goes on after this, so a bad option later on the line still yields an error instead
    // of the help text.
    o->help = true;
  } else if (opt == "--no-modem") {
    o->line.modem.present = false;
  } else if (opt == "--reports") {
    o->line.modem.reports = true;
  } else if (opt == "--direct") {
    o->line.far = sim::farend::direct;
  } else if (opt == "--silent-date") {
    o->line.unit.date_silent = true;
  } else if (opt == "--silent-time") {
    o->line.unit.time_silent = true;
  } else if (opt == "--no-echo") {
    o->line.unit.echo = false;
  } else if (opt == "--acts-ignore-echo") {
    o->line.acts.ignore_echo = true;
  } else if (opt == "--rx-tunable") {
    o->rx.tunable = true;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Stops at the first problem, returning false with *err set; options applied before it stay in *o.
bool parse_options(int argc, char** argv, options* o, std::string* err) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      // What follows -- is copied unread, so the command may have options spelled like ours.
      // Without a -- the command stays empty, and main then serves until interrupted.
      for (++i; i < argc; ++i) o->command.emplace_back(argv[i]);
      if (o->command.empty()) {
        *err = "no command after --";
        return false;
      }
      break;
    }
    // Flags go first because they must not swallow the next argument. They match the whole
    // argument, so "--help=x" falls through and ends as an unknown option.
    if (take_flag(o, a)) continue;
    if (a.rfind("--", 0) != 0) {
      *err = "unexpected argument '" + a + "' (put the command after --)";
      return false;
    }
    std::string value;
    // Splits at the first '=', so a value may contain more of them: "--euro-text=a=b" gives "a=b".
    const size_t eq = a.find('=');
    if (eq != std::string::npos) {
      value = a.substr(eq + 1);
      a.resize(eq);
    } else if (i + 1 < argc) {
      // The next argument is taken whatever it looks like, which lets "--pc-error -5" work; a "--"
      // in this place also becomes the value.
      value = argv[++i];
    } else {
      *err = is_value_option(a) ? "option " + a + " needs a value" : "unknown option " + a;
      return false;
    }
    if (!take_value(o, a, value, err)) return false;
  }
  if (o->line.far == sim::farend::direct && !o->line.modem.present) {
    *err = "--direct and --no-modem cannot be combined (direct mode has no modem)";
    return false;
  }
  if (o->rx.tunable && o->rx.kind == sim::rxkind::direct) {
    *err = "--rx-tunable needs --rx-fifo or --usb-timer (a pseudo-terminal has nothing to tune)";
    return false;
  }
  // Has to follow the loop: --service may come after the other options, and an explicit --baud
  // must win over the service's default.
  if (!o->baud_given) o->line.baud = default_baud(o->line.svc);
  return true;
}

int default_baud(sim::service s) { return s == sim::service::unit ? 300 : 1200; }

// The same seed gives the same error, so a run can be repeated from the seed main prints.
double random_pc_error(uint64_t seed) {
  std::mt19937_64 g(seed ^ 0x5a5a5a5a5a5a5a5aULL);
  // The size is drawn before the sign; swapping the draws would change the error that a seed
  // stands for. A draw of 0.5 gives 5 + 87.5 = 92.5 s.
  const double mag = 5.0 + 175.0 * sim::uniform01(g);
  // The lowest bit of the next draw picks the sign, and the result is rounded to whole
  // milliseconds.
  return std::round((g() & 1 ? mag : -mag) * 1000.0) / 1000.0;
}

// Looks through the command's arguments for /+... or /-... and returns the advance in signed
// seconds, 0 if there is none. The last such argument decides, so a bad one cancels a good one
// before it.
long zone_advance_s(const std::vector<std::string>& args) {
  long advance = 0;
  for (const std::string& a : args) {
    if (a.size() < 2 || a[0] != '/' || (a[1] != '+' && a[1] != '-')) continue;
    int32_t secs = 0;
    uint32_t hours = 0;
    // Skips the slash and the sign, since the sign is passed separately as 1 or -1.
    const bool ok = readzoneadvance(a.c_str() + 2, a[1] == '+' ? 1 : -1, secs, hours) == zone_ok;
    advance = ok ? secs : 0;  // the program refuses any other value
  }
  return advance;
}

}  // namespace linesim
