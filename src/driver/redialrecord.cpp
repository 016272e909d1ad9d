// The redial record in its state file, read and replaced under the file's lock, so that calls on
// several lines share it.
#include "driver/redialrecord.h"

#include <cstdio>
#include <string>
#include <vector>

#include "ground/calendar.h"
#include "ground/console.h"
#include "ground/settings.h"
#include "ground/showtext.h"
#include "ground/statefile.h"
#include "ground/stateload.h"

namespace {

const char c_file[] = "redial.state";

// Reads the record (the lock held): a damaged or foreign one is set aside and counts as empty.
std::vector<redialentry> load() {
  std::vector<redialentry> entries;
  stateload(c_file, "redial record", [&](const std::string& text, std::string& why) {
    return parserecord(text, entries, why) != 0;
  });
  return entries;
}

// Runs change on the record under its lock and writes it back pruned.
template <typename Change>
void update(Change change) {
  if (statelock(c_file) < 0) return;
  std::vector<redialentry> entries = load();
  const int64_t l_now = wallsecs();
  prunerecord(entries, l_now);
  change(entries, l_now);
  statewrite(c_file, formatrecord(entries));
  stateunlock(c_file);
}

// "2026-12-25 19:30:00 UTC"
std::string utctext(int64_t l_secs) {
  const int64_t l_day = calendar::floordiv(l_secs, 86400);
  const int64_t l_sod = l_secs - l_day * 86400;
  const calendar::civil c = calendar::civil_from_days(l_day);
  char c_buf[128];
  std::snprintf(c_buf, sizeof c_buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld UTC",
                static_cast<long long>(c.year), c.month, c.day,
                static_cast<long long>(l_sod / 3600), static_cast<long long>(l_sod / 60 % 60),
                static_cast<long long>(l_sod % 60));
  return c_buf;
}

}  // namespace

redialverdict redialverdictfor(const char* c_number) {
  std::vector<redialentry> entries;
  if (statelock(c_file) == 0) {
    entries = load();
    stateunlock(c_file);
  }
  return redialcheck(entries, c_number, wallsecs());
}

void showheld(const char* c_number, const redialverdict& v) {
  char c_shown[4 * 32 + 1];
  showtext(c_shown, sizeof c_shown, c_number);
  const std::string until = utctext(v.l_until);
  if (thesettings().i_verbose) {
    conprintf(" Number [%s] held back until %s (%s) \n", c_shown, until.c_str(), v.c_why);
  } else {
    conerror("number %s held back until %s (%s)", c_shown, until.c_str(), v.c_why);
  }
}

void redialbegin(callstate& cs) {
  const char* c_number = numberofcall(cs);
  const int i_allowed = cs.i_dialsallowed;
  int64_t l_at = 0;
  update([&](std::vector<redialentry>& entries, int64_t l_now) {
    redialentry e;
    e.number = c_number;
    e.l_start = e.l_end = l_at = l_now;
    e.i_dials = i_allowed;
    e.word = "open";
    entries.push_back(e);
  });
  cs.l_dialat = l_at != 0 ? l_at : wallsecs();
}

void redialnote(const callstate& cs, callresult r, int i_connected) {
  if (cs.l_dialat == 0) return;
  const char* c_number = numberofcall(cs);
  update([&](std::vector<redialentry>& entries, int64_t l_now) {
    redialentry* open = nullptr;
    for (redialentry& e : entries) {
      if (e.number == c_number && e.l_start == cs.l_dialat && e.word == "open") open = &e;
    }
    if (open == nullptr) {  // set aside or pruned meanwhile: the attempt is recorded afresh
      entries.push_back(redialentry{});
      open = &entries.back();
      open->number = c_number;
      open->l_start = cs.l_dialat;
    }
    open->l_end = l_now < open->l_start ? open->l_start : l_now;
    open->i_dials = cs.i_dials > 0 ? cs.i_dials : 1;
    open->i_failed = !i_connected;
    open->word = endword(r.how);
  });
}
