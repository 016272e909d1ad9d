#include "linesim_report.h"

#include <cmath>
#include <cstdio>

#include "model_base.h"
#include "platform/monoclock_posix.h"
#include "platform/offsetfile_posix.h"

namespace linesim {
namespace {

std::string secs(double s, int decimals) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, s);
  return b;
}

}  // namespace

bool write_clock_file(const std::string& path, double offset_s, std::string* err) {
  return pcclock::write_offset_file(path, std::llround(offset_s * mono::kNsPerSec), err);
}

bool read_clock_file(const std::string& path, double* offset_s, std::string* err) {
  int64_t ns = 0;
  if (!pcclock::read_offset_file(path, &ns, err)) return false;
  *offset_s = static_cast<double>(ns) / mono::kNsPerSec;
  return true;
}

std::string unit_line(const sim::unitopts& u) {
  const bool start = u.marker == sim::markeredge::start_bit;
  return std::string("time unit: ") +
         (u.form == sim::msgform::cr_first ? "CR-first" : "digit-first") + " messages, the " +
         (start ? "marker's start bit leaves on the second"
                : "marker's stop bit ends on the second") +
         ", advance " + plain_secs(u.marker_advance_s);
}

std::string acts_line(const sim::actsopts& a) {
  std::string line = "ACTS: one line a second, markers " +
                     std::string(a.ignore_echo ? "returned are ignored (always * at "
                                               : "returned calibrate the advance (* at ") +
                     secs(a.default_advance_ms, 1) + " ms before)";
  if (a.hangup_after_s >= 0) line += ", hangs up after " + secs(a.hangup_after_s, 1) + " s";
  if (a.garble_nth > 0) line += ", line " + std::to_string(a.garble_nth) + " garbled";
  if (a.garble_every > 0) line += ", every " + std::to_string(a.garble_every) + "th line garbled";
  return line;
}

std::string euro_line(const sim::euroopts& e) {
  std::string line = "European time code: one line a second, its CR-LF change " +
                     secs(e.advance_ms, 1) + " ms (W) before the second, no loop-back";
  if (e.leap != 0) line += e.leap == 1 ? ", a leap second inserted" : ", a leap second left out";
  if (e.hangup_after_s >= 0) line += ", hangs up after " + secs(e.hangup_after_s, 1) + " s";
  if (e.garble_nth > 0) line += ", line " + std::to_string(e.garble_nth) + " garbled";
  if (e.garble_every > 0) line += ", every " + std::to_string(e.garble_every) + "th line garbled";
  return line;
}

std::string service_line(const sim::line_config& c) {
  if (c.svc == sim::service::euro) return euro_line(c.euro);
  return c.svc == sim::service::acts ? acts_line(c.acts) : unit_line(c.unit);
}

double service_offset_s(const sim::line_config& c) {
  if (c.svc == sim::service::euro) return c.euro.clock_offset_s;
  return c.svc == sim::service::acts ? c.acts.clock_offset_s : c.unit.clock_offset_s;
}

std::string plain_secs(double s) { return (s >= 0 ? "+" : "") + secs(s, 3) + " s"; }

std::string signed_secs(double s) { return plain_secs(s) + (s >= 0 ? " (fast)" : " (slow)"); }

std::string duration_line(const call_summary& s) {
  if (s.direct) {
    if (s.first_byte < 0) return "call: the PC sent nothing on the line";
    return "call lasted " + secs(sim::us_secs(s.ended_at - s.first_byte), 1) +
           " s (direct: from the PC's first byte to the command's end)";
  }
  if (s.connected_at < 0) return "call: no connection was made";
  if (s.dropped_at < 0) {
    return "call lasted " + secs(sim::us_secs(s.ended_at - s.connected_at), 1) +
           " s (CONNECT to the command's end; the line was never dropped)";
  }
  return "call lasted " + secs(sim::us_secs(s.dropped_at - s.connected_at), 1) +
         " s (CONNECT to line drop)";
}

std::string after_drop_line(const call_summary& s) {
  if (s.direct || s.dropped_at < 0) return "";
  return "the command ended " + secs(sim::us_secs(s.ended_at - s.dropped_at), 2) +
         " s after the line drop";
}

std::string cpu_line(double cpu_s, double wall_s) {
  const double share = wall_s > 0 ? 100.0 * cpu_s / wall_s : 0.0;
  return "the command used " + secs(cpu_s, 3) + " s of processor time in " + secs(wall_s, 1) +
         " s (" + secs(share, 1) + "% of a core)";
}

std::string error_line(double end_offset_s, double unit_offset_s, long advance_s) {
  const double e = end_offset_s - unit_offset_s - static_cast<double>(advance_s);
  std::string line = "PC's true error at the end: " + signed_secs(e);
  if (advance_s != 0) {
    line += ", after the time-zone advance of " + std::to_string(advance_s) + " s";
  }
  return line;
}

}  // namespace linesim
