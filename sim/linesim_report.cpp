#include "linesim_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace linesim {
namespace {

std::string reason(const std::string& path, const char* what) {
  return path + ": " + what + ": " + std::strerror(errno);
}

std::string secs(double s, int decimals) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, s);
  return b;
}

}  // namespace

bool write_clock_file(const std::string& path, double offset_s, std::string* err) {
  // Whole nanoseconds, written as zavtime writes them: sign, seconds, nine decimals.
  const long long ns = std::llround(offset_s * 1e9);
  const unsigned long long mag = ns < 0 ? 0ULL - static_cast<unsigned long long>(ns) : ns;
  char text[64];
  const int len = std::snprintf(text, sizeof text, "%s%llu.%09llu\n", ns < 0 ? "-" : "",
                                mag / 1000000000ULL, mag % 1000000000ULL);
  std::string tmp = path + ".XXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0) {
    *err = reason(path, "cannot create the PC clock file");
    return false;
  }
  fchmod(fd, 0644);
  const bool ok = write(fd, text, len) == len;
  if (close(fd) != 0 || !ok || rename(tmp.c_str(), path.c_str()) != 0) {
    *err = reason(path, "cannot write the PC clock file");
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

bool read_clock_file(const std::string& path, double* offset_s, std::string* err) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) {
    if (errno == ENOENT) {
      *offset_s = 0;
      return true;
    }
    *err = reason(path, "cannot read the PC clock file");
    return false;
  }
  char text[128] = {0};
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = '\0';
  char* end = nullptr;
  *offset_s = std::strtod(text, &end);
  while (*end == ' ' || *end == '\n' || *end == '\r' || *end == '\t') ++end;
  if (*end != '\0') {
    *err = path + ": not a number of seconds";
    return false;
  }
  return true;
}

std::string plain_secs(double s) { return (s >= 0 ? "+" : "") + secs(s, 3) + " s"; }

std::string signed_secs(double s) { return plain_secs(s) + (s >= 0 ? " (fast)" : " (slow)"); }

std::string duration_line(const call_summary& s) {
  if (s.direct) {
    if (s.first_byte < 0) return "call: the PC sent nothing on the line";
    return "call lasted " + secs(static_cast<double>(s.ended_at - s.first_byte) * 1e-6, 1) +
           " s (direct: from the PC's first byte to the command's end)";
  }
  if (s.connected_at < 0) return "call: no connection was made";
  if (s.dropped_at < 0) {
    return "call lasted " + secs(static_cast<double>(s.ended_at - s.connected_at) * 1e-6, 1) +
           " s (CONNECT to the command's end; the line was never dropped)";
  }
  return "call lasted " + secs(static_cast<double>(s.dropped_at - s.connected_at) * 1e-6, 1) +
         " s (CONNECT to line drop)";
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
