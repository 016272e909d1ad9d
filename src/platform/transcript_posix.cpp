// The transcript on Linux. Entries are kept in a static buffer during the call and written at
// transcriptflush() and at the exit, one write each, with O_APPEND, so that calls on several
// lines can share a day's file. The lines are formatted without the C library's formatting, so
// that the exit of a signal can still write them: "2026-12-25 19:01:02.123 [pid] +12.345 kind
// text", the host's UTC time to the millisecond (a label: the clock may be set during the call)
// and the seconds since the call began on the monotonic clock.
#include "platform/transcript_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ground/calendar.h"
#include "ground/transcript.h"
#include "platform/appendwhole_posix.h"
#include "platform/console_posix.h"
#include "platform/exitguard_posix.h"
#include "platform/filekind_posix.h"
#include "platform/monoclock_posix.h"

namespace {

constexpr size_t kLineMax = 1024;
constexpr char kCutNote[] =
    "transcript: this call's bound reached; its further entries are left out";
constexpr char kFullNote[] =
    "transcript: the day's file is full; the day's further calls are left out";

struct state {
  int fd = -1;
  std::string path;
  int64_t l_start_ns = 0;
  pid_t pid = 0;      // read once: a system call each time
  bool cut = false;   // the call's bound was reached
  bool full = false;  // the day's file was found full
  bool warned = false;
};

state g_st;
char g_buf[transcript::kCallMax + kLineMax];  // entries not yet written
volatile std::sig_atomic_t g_len = 0;
size_t g_kept = 0;  // bytes of this call's entries so far

// A tiny writer of decimal fields, safe in a signal handler.
struct out {
  char* p;
  char* end;
  void put(char c) {
    if (p < end) *p++ = c;
  }
  void text(const char* s) {
    while (*s != '\0') put(*s++);
  }
  void num(uint64_t v, int width) {
    char d[24];
    int n = 0;
    do {
      d[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0 && n < 24);
    for (int i = n; i < width; i++) put('0');
    while (n > 0) put(d[--n]);
  }
};

// One entry's line into c_line, stamped at monotonic l_at (negative: now); its length.
size_t formatline(char* c_line, tkind k, const char* c_text, int64_t l_at = -1) {
  out o{c_line, c_line + kLineMax - 1};
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const int64_t l_now = mono::now_ns();
  if (l_at < 0) l_at = l_now;
  const int64_t l_wall = ts.tv_sec * mono::kNsPerSec + ts.tv_nsec - (l_now - l_at);
  const int64_t secs = calendar::floordiv(l_wall, mono::kNsPerSec);
  const int64_t l_msec = calendar::floormod(l_wall, mono::kNsPerSec) / 1000000;
  const calendar::civil c = calendar::civil_from_days(calendar::floordiv(secs, 86400));
  const int64_t sod = calendar::floormod(secs, 86400);
  o.num(static_cast<uint64_t>(c.year), 4);
  o.put('-');
  o.num(c.month, 2);
  o.put('-');
  o.num(c.day, 2);
  o.put(' ');
  o.num(static_cast<uint64_t>(sod / 3600), 2);
  o.put(':');
  o.num(static_cast<uint64_t>(sod / 60 % 60), 2);
  o.put(':');
  o.num(static_cast<uint64_t>(sod % 60), 2);
  o.put('.');
  o.num(static_cast<uint64_t>(l_msec), 3);
  o.text(" [");
  o.num(static_cast<uint64_t>(g_st.pid), 1);
  o.text("] +");
  const int64_t l_ms = (l_at - g_st.l_start_ns) / 1000000;
  o.num(static_cast<uint64_t>(l_ms > 0 ? l_ms / 1000 : 0), 1);
  o.put('.');
  o.num(static_cast<uint64_t>(l_ms > 0 ? l_ms % 1000 : 0), 3);
  o.put(' ');
  o.text(kindword(k));
  o.put(' ');
  for (const char* p = c_text; *p != '\0'; p++) o.put(*p >= ' ' && *p != 0x7f ? *p : '?');
  *o.p++ = '\n';
  return static_cast<size_t>(o.p - c_line);
}

void keep(const char* c_line, size_t n) {
  std::memcpy(g_buf + g_len, c_line, n);
  g_len = static_cast<std::sig_atomic_t>(g_len + static_cast<std::sig_atomic_t>(n));
  g_kept += n;
}

// 1 when the file already ends with the day's full note and its newline.
bool endsfull(int fd, off_t size) {
  const size_t n = sizeof kFullNote;  // the note, then '\n' where its NUL is
  if (size < static_cast<off_t>(n)) return false;
  char tail[sizeof kFullNote];
  if (pread(fd, tail, n, size - static_cast<off_t>(n)) != static_cast<ssize_t>(n)) return false;
  return std::memcmp(tail, kFullNote, n - 1) == 0 && tail[n - 1] == '\n';
}

// Writes the kept entries within the day file's bound; 0 or an errno. Signal-safe.
int writekept() {
  const size_t n = static_cast<size_t>(g_len);
  g_len = 0;
  if (n == 0 || g_st.full) return 0;
  struct stat st;
  if (fstat(g_st.fd, &st) != 0) return errno;
  if (static_cast<size_t>(st.st_size) + n <= transcript::kFileMax) {
    // a write cut short (a full disk) is taken back: no torn line for the next call to follow
    return append_whole(g_st.fd, g_buf, n, st.st_size);
  }
  g_st.full = true;
  if (endsfull(g_st.fd, st.st_size)) return 0;
  char c_line[kLineMax];
  const size_t m = formatline(c_line, tkind::note, kFullNote);
  return write_whole(g_st.fd, c_line, m);
}

void warn(const char* what, int err) {
  if (g_st.warned) return;
  g_st.warned = true;
  errline("warning: transcript %s: %s (this call's transcript is incomplete)", what,
          std::strerror(err));
}

// The folder of the transcript: ZAVTIME_TRANSCRIPT, else the call log's; empty for none.
std::string folder() {
  if (const char* t = std::getenv("ZAVTIME_TRANSCRIPT"); t != nullptr) return t;
  const char* log = std::getenv("ZAVTIME_LOG");
  if (log == nullptr || *log == '\0') return "";
  const char* slash = std::strrchr(log, '/');
  if (slash == nullptr) return ".";
  return slash == log ? "/" : std::string(log, static_cast<size_t>(slash - log));
}

int keepdays() {
  const char* v = std::getenv("ZAVTIME_TRANSCRIPT_DAYS");
  if (v == nullptr || *v == '\0') return transcript::kKeepDaysDefault;
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(v, &end, 10);
  if (*end != '\0' || errno != 0 || n < 0 || n > 100000) {
    errline("warning: ZAVTIME_TRANSCRIPT_DAYS=%s is not a number of days: %d days are kept", v,
            transcript::kKeepDaysDefault);
    return transcript::kKeepDaysDefault;
  }
  return static_cast<int>(n);
}

// Opens the day's file for appending: a descriptor on a regular file, or -1 after the warning.
int openday(const std::string& path, bool& made) {
  struct stat st;
  const int i_seen = lstat(path.c_str(), &st);
  made = i_seen != 0 && errno == ENOENT;
  if (i_seen == 0 && !S_ISREG(st.st_mode)) {
    errline("warning: transcript %s is %s, not a regular file (this call has no transcript)",
            path.c_str(), filekind(st.st_mode));
    return -1;
  }
  // read too, for a look at its last line; never a link followed, never a FIFO waited on
  const int fd =
      open(path.c_str(),
           O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0640);
  if (fd < 0) {
    errline("warning: transcript %s: %s (this call has no transcript)", path.c_str(),
            std::strerror(errno));
    return -1;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    errline("warning: transcript %s is not a regular file (this call has no transcript)",
            path.c_str());
    close(fd);
    return -1;
  }
  return fd;
}

void closeday() {
  if (g_st.fd >= 0) close(g_st.fd);
  g_st = state{};
  g_len = 0;
  g_kept = 0;
}

}  // namespace

namespace transcript {

void dayname(char* c_buf, size_t u_size, int64_t l_days) {
  const calendar::civil c = calendar::civil_from_days(l_days);
  std::snprintf(c_buf, u_size, "transcript-%04lld-%02u-%02u.log", static_cast<long long>(c.year),
                c.month, c.day);
}

int64_t dayofname(const char* c_name) {
  unsigned y = 0, m = 0, d = 0;
  int n = 0;
  if (std::strlen(c_name) != 25) return -1;
  if (std::sscanf(c_name, "transcript-%4u-%2u-%2u.log%n", &y, &m, &d, &n) != 3 || n != 25) {
    return -1;
  }
  char c_again[64];
  const int64_t l_days = calendar::days_from_civil(y, m, d);
  dayname(c_again, sizeof c_again, l_days);
  return std::strcmp(c_again, c_name) == 0 ? l_days : -1;
}

void prune(const char* c_dir, int64_t l_today, int i_keep) {
  if (i_keep <= 0) return;
  DIR* dir = opendir(c_dir);
  if (dir == nullptr) return;
  const int dfd = dirfd(dir);
  for (dirent* e = readdir(dir); e != nullptr; e = readdir(dir)) {
    const int64_t l_day = dayofname(e->d_name);
    if (l_day < 0 || l_day >= l_today - i_keep) continue;
    struct stat st;
    if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      unlinkat(dfd, e->d_name, 0);
    }
  }
  closedir(dir);
}

void atexit_flush(bool drain) {
  if (g_st.fd < 0) return;
  if (!drain) {
    char c_line[kLineMax];
    const size_t n = formatline(c_line, tkind::error, "the call was ended by a signal");
    if (static_cast<size_t>(g_len) + n <= sizeof g_buf) keep(c_line, n);
  }
  const int e = writekept();
  if (drain && e != 0) warn(g_st.path.c_str(), e);
}

}  // namespace transcript

void transcriptbegin(const char* c_text) {
  closeday();
  const std::string dir = folder();
  if (dir.empty()) return;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const int64_t l_today = calendar::floordiv(ts.tv_sec, 86400);
  char c_name[64];
  transcript::dayname(c_name, sizeof c_name, l_today);
  const std::string path = dir + "/" + c_name;
  bool made = false;
  const int fd = openday(path, made);
  if (fd < 0) return;
  if (made) transcript::prune(dir.c_str(), l_today, keepdays());
  g_st.fd = fd;
  g_st.path = path;
  g_st.l_start_ns = mono::now_ns();
  g_st.pid = getpid();
  transcriptput(tkind::note, c_text);
}

int64_t transcriptnow() { return g_st.fd >= 0 ? mono::now_ns() : 0; }

void transcriptput(tkind k, const char* c_text, int64_t l_at) {
  if (g_st.fd < 0 || g_st.cut) return;
  char c_line[kLineMax];
  size_t n = formatline(c_line, k, c_text, l_at);
  if (g_kept + n > transcript::kCallMax) {
    g_st.cut = true;
    n = formatline(c_line, tkind::note, kCutNote);  // the buffer keeps a line's room for it
  }
  keep(c_line, n);
}

void transcriptflush() {
  if (g_st.fd < 0 || g_len == 0) return;
  sigset_t old;
  guard_block(&old);  // a signal's exit must not write the same entries again
  const int e = writekept();
  guard_unblock(&old);
  if (e != 0) warn(g_st.path.c_str(), e);
}
