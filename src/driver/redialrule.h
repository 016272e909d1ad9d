// The redial rule: how often one number may be dialled, judged from the record of its recent
// attempts. At least the settings' i_redialgap seconds on hook before the same number again; after
// the settings' i_redialmaxfail failed dials (busy retries count) none for the settings'
// i_redialhold seconds; at most the settings' i_redialmaxcalls dials in any i_redialwindow seconds.
// A call that connected clears the failures. A figure of 0 or less turns its limit off. Times are
// wall-clock seconds since 1970.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One attempt at a number: one run's dials of it (the busy retries included).
struct redialentry {
  std::string number;
  int64_t l_start = 0;  // when the first dial began
  int64_t l_end = 0;    // when it went on hook again (l_start while the attempt is open)
  int i_dials = 1;      // dials made (allowed, while open)
  int i_failed = 1;     // 1: no connection (also an attempt left open by a program that died)
  std::string word;     // the call log's end word, "open" until the attempt ends
};

// The rule's verdict for a number now.
struct redialverdict {
  int64_t l_until = 0;     // 0: it may be dialled now; else held back until then
  char c_why[80] = {};     // the limit that holds it, e.g. "4 failed dials"
  int i_dialsallowed = 3;  // dials it may get now, the busy retries included (1 to 3)
};

// The record as text: a header line, then one line an entry. 1 when text is a record (entries
// filled), 0 when it is not one or is damaged (c_why says what, e.g. "line 3 is damaged").
int parserecord(const std::string& text, std::vector<redialentry>& entries, std::string& c_why);
std::string formatrecord(const std::vector<redialentry>& entries);

// Drops what the rule can no longer see: entries older than its longest period, and entries in
// the future (a clock stepped back must not hold a number for as long as it was stepped).
void prunerecord(std::vector<redialentry>& entries, int64_t l_now);

// The verdict for c_number at l_now from the entries (pruned or not).
redialverdict redialcheck(const std::vector<redialentry>& entries, const char* c_number,
                          int64_t l_now);
