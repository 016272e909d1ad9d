// The history's text: "zavtime rate history 1", then "AT BEFORE LEFT APPLIED RESTART" a call.
#include "rate/history.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

// Compared whole when read back, so even a trailing CR on the first line makes the text no
// history.
const char c_header[] = "zavtime rate history 1";

// Reads one call's line; false when it is not one.
bool parseline(const std::string& line, ratecall& c) {
  long long ll_at = 0;
  int i_end = 0;
  if (std::sscanf(line.c_str(), "%lld %lf %lf %lf %d%n", &ll_at, &c.d_before, &c.d_left,
                  &c.d_applied, &c.i_restart, &i_end) != 5) {
    return false;
  }
  // %n gives the characters consumed, so text after the fifth field is refused: "1 0 0 0 1 x"
  // stops at 9 of 11.
  if (static_cast<size_t>(i_end) != line.size()) return false;
  c.l_at = ll_at;
  // sscanf accepts "nan" and "inf"; a NaN d_applied needs no isfinite, as its comparison with 500
  // is false.
  return ll_at > 0 && std::isfinite(c.d_before) && std::isfinite(c.d_left) &&
         std::fabs(c.d_applied) <= 500.0 && (c.i_restart == 0 || c.i_restart == 1);
}

}  // namespace

std::string formathistory(const std::vector<ratecall>& calls) {
  std::string text = std::string(c_header) + "\n";
  char c_line[160];
  for (const ratecall& c : calls) {
    std::snprintf(c_line, sizeof c_line, "%" PRId64 " %.6f %.6f %.4f %d\n", c.l_at, c.d_before,
                  c.d_left, c.d_applied, c.i_restart);
    text += c_line;
  }
  return text;
}

bool parsehistory(const std::string& text, std::vector<ratecall>& calls, std::string& why) {
  calls.clear();
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != c_header) {
    why = "not a rate history";
    return false;
  }
  for (int i_line = 2; std::getline(in, line); ++i_line) {
    ratecall c;
    // Equal times pass; fitrate skips such a pair, whose interval is zero.
    if (!parseline(line, c) || (!calls.empty() && c.l_at < calls.back().l_at)) {
      why = "line " + std::to_string(i_line) + " is damaged";
      calls.clear();
      return false;
    }
    calls.push_back(c);
  }
  // getline also returns an unterminated last line, so one lacking just its newline gets through
  // the loop and is caught here.
  if (!text.empty() && text.back() != '\n') {
    why = "its last line is cut short";
    calls.clear();
    return false;
  }
  return true;
}
