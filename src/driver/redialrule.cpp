// The redial rule and its record's text. The record holds one line an attempt:
//   number start end dials fail|good word
// the number with blanks, controls, '%' and 8-bit bytes written as %XX; the times in seconds
// since 1970. An attempt is written "open" before its first dial and completed when it ends,
// so that a program that dies while dialling still leaves its dial counted.
#include "driver/redialrule.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "ground/settings.h"

namespace {

const char c_header[] = "zavtime redial record 1";
constexpr int i_maxdials = 3;     // dials of one run: the first and two busy retries
constexpr int i_dialslimit = 99;  // more in one entry is no record of ours

std::string encodenumber(const std::string& n) {
  std::string out;
  for (unsigned char c : n) {
    if (c <= ' ' || c == '%' || c >= 0x7f) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1 and the number, or 0 when the text is no encoded number.
int decodenumber(const std::string& s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return 0;
    const int hi = hexdigit(s[i + 1]);
    const int lo = hexdigit(s[i + 2]);
    if (hi < 0 || lo < 0) return 0;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return !out.empty() && out.size() < 32;
}

int isword(const std::string& w) {
  if (w.empty() || w.size() > 16) return 0;
  return std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// A whole decimal number that fits 64 bits, nothing else.
int readint(const std::string& s, int64_t& v) {
  if (s.empty() || s.size() > 18) return 0;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return 1;
}

// One line of the record: 1 and the entry, or 0 when it is damaged.
int parseline(const std::string& line, redialentry& e) {
  std::istringstream in(line);
  std::string number, start, end, dials, outcome, word, more;
  if (!(in >> number >> start >> end >> dials >> outcome >> word) || (in >> more)) return 0;
  int64_t l_dials = 0;
  if (!decodenumber(number, e.number) || !readint(start, e.l_start) || !readint(end, e.l_end) ||
      !readint(dials, l_dials) || !isword(word)) {
    return 0;
  }
  if (e.l_end < e.l_start || l_dials < 1 || l_dials > i_dialslimit) return 0;
  if (outcome != "fail" && outcome != "good") return 0;
  e.i_dials = static_cast<int>(l_dials);
  e.i_failed = outcome == "fail";
  e.word = word;
  return 1;
}

void setwhy(redialverdict& v, int64_t l_until, const char* fmt, int a, int b) {
  if (l_until <= v.l_until) return;  // the latest hold is the one that counts
  v.l_until = l_until;
  std::snprintf(v.c_why, sizeof v.c_why, fmt, a, b);
}

// The entries of one number that the rule sees at l_now, by the time they ended.
std::vector<redialentry> entriesof(const std::vector<redialentry>& all, const char* c_number,
                                   int64_t l_now) {
  std::vector<redialentry> mine;
  for (const redialentry& e : all) {
    if (e.number == c_number && e.l_start <= l_now) mine.push_back(e);
  }
  for (redialentry& e : mine) e.l_end = std::min(e.l_end, l_now);
  std::stable_sort(mine.begin(), mine.end(),
                   [](const redialentry& a, const redialentry& b) { return a.l_end < b.l_end; });
  return mine;
}

// The gap: on hook for the settings' i_redialgap seconds since the last attempt ended.
void checkgap(const std::vector<redialentry>& mine, int64_t l_now, redialverdict& v) {
  const settings& set = thesettings();
  if (set.i_redialgap <= 0 || mine.empty()) return;
  const int64_t l_free = mine.back().l_end + set.i_redialgap;
  if (l_free > l_now) setwhy(v, l_free, "%d s on hook between calls", set.i_redialgap, 0);
}

// The failures since the last connection, each hold starting the count afresh. Returns the
// failures that count now.
int checkfailures(const std::vector<redialentry>& mine, int64_t l_now, redialverdict& v) {
  const settings& set = thesettings();
  if (set.i_redialmaxfail <= 0) return 0;
  int i_fails = 0;
  int64_t l_hold = 0;
  for (const redialentry& e : mine) {
    if (!e.i_failed) {
      i_fails = 0;
      l_hold = 0;
      continue;
    }
    i_fails += e.i_dials;
    if (i_fails >= set.i_redialmaxfail) {
      l_hold = e.l_end + set.i_redialhold;
      i_fails = 0;
    }
  }
  if (l_hold > l_now) {
    setwhy(v, l_hold, "%d failed dials, then none for %d s", set.i_redialmaxfail, set.i_redialhold);
  }
  return i_fails;
}

// The window: at most the settings' i_redialmaxcalls dials within any i_redialwindow seconds.
// Returns the dials that the window holds now.
int checkwindow(const std::vector<redialentry>& mine, int64_t l_now, redialverdict& v) {
  const settings& set = thesettings();
  if (set.i_redialmaxcalls <= 0 || set.i_redialwindow <= 0) return 0;
  int i_dials = 0;
  for (const redialentry& e : mine) {
    if (e.l_end > l_now - set.i_redialwindow) i_dials += e.i_dials;
  }
  // the dials leave the window oldest first; it frees a dial once fewer than the limit remain
  int i_left = i_dials;
  for (const redialentry& e : mine) {
    if (i_left < set.i_redialmaxcalls) break;
    if (e.l_end <= l_now - set.i_redialwindow) continue;
    i_left -= e.i_dials;
    if (i_left < set.i_redialmaxcalls) {
      setwhy(v, e.l_end + set.i_redialwindow, "%d dials in %d s", set.i_redialmaxcalls,
             set.i_redialwindow);
    }
  }
  return i_dials;
}

}  // namespace

int parserecord(const std::string& text, std::vector<redialentry>& entries, std::string& c_why) {
  entries.clear();
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != c_header) {
    c_why = "not a redial record of this program";
    return 0;
  }
  for (int i_line = 2; std::getline(in, line); ++i_line) {
    redialentry e;
    if (!parseline(line, e)) {
      c_why = "line " + std::to_string(i_line) + " is damaged";
      entries.clear();
      return 0;
    }
    entries.push_back(e);
  }
  if (!text.empty() && text.back() != '\n') {
    c_why = "it ends in the middle of a line";
    entries.clear();
    return 0;
  }
  return 1;
}

std::string formatrecord(const std::vector<redialentry>& entries) {
  std::string out = std::string(c_header) + "\n";
  for (const redialentry& e : entries) {
    char c_line[160];
    std::snprintf(c_line, sizeof c_line, " %" PRId64 " %" PRId64 " %d %s %s\n", e.l_start, e.l_end,
                  e.i_dials, e.i_failed ? "fail" : "good", e.word.c_str());
    out += encodenumber(e.number) + c_line;
  }
  return out;
}

void prunerecord(std::vector<redialentry>& entries, int64_t l_now) {
  const settings& set = thesettings();
  const int64_t l_seen = std::max({int64_t{set.i_redialgap}, int64_t{set.i_redialhold},
                                   int64_t{set.i_redialwindow}, int64_t{0}});
  std::erase_if(
      entries, [&](const redialentry& e) { return e.l_start > l_now || e.l_end < l_now - l_seen; });
}

redialverdict redialcheck(const std::vector<redialentry>& entries, const char* c_number,
                          int64_t l_now) {
  const settings& set = thesettings();
  redialverdict v;
  const std::vector<redialentry> mine = entriesof(entries, c_number, l_now);
  checkgap(mine, l_now, v);
  const int i_fails = checkfailures(mine, l_now, v);
  const int i_dials = checkwindow(mine, l_now, v);
  int i_allowed = i_maxdials;
  if (set.i_redialmaxfail > 0) i_allowed = std::min(i_allowed, set.i_redialmaxfail - i_fails);
  if (set.i_redialmaxcalls > 0 && set.i_redialwindow > 0) {
    i_allowed = std::min(i_allowed, set.i_redialmaxcalls - i_dials);
  }
  v.i_dialsallowed = std::max(i_allowed, 1);
  return v;
}
