// The console: stdout, written through at once so that progress marks appear as printed. It
// remembers whether its last line is unfinished, so that a message on stderr can start a line.
// The console never holds the program up: text that stdout cannot take at once (a terminal
// stopped, a pipe or session that nobody reads) is dropped, not waited for.
#include "platform/console_posix.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "ground/console.h"
#include "ground/transcript.h"

namespace {

bool g_midline = false;  // the console's last character was not a newline

std::string format(const char* fmt, va_list ap) {
  va_list again;
  va_copy(again, ap);
  char buf[512];
  const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  std::string text;
  if (n > 0 && static_cast<size_t>(n) < sizeof buf) {
    text.assign(buf, static_cast<size_t>(n));
  } else if (n > 0) {
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), fmt, again);
    text.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return text;
}

// True when stdout and stderr are the same file, terminal or pipe.
bool shared_screen() {
  struct stat out, err;
  return fstat(1, &out) == 0 && fstat(2, &err) == 0 && out.st_dev == err.st_dev &&
         out.st_ino == err.st_ino;
}

// True when a write to fd now would not wait: it has room (or an error to report at once).
bool takes_now(int fd) {
  pollfd p{fd, POLLOUT, 0};
  int n;
  while ((n = poll(&p, 1, 0)) < 0 && errno == EINTR) {
  }
  return n == 1;
}

// Writes text to stdout when it takes it at once; what it does not take is dropped.
void show(const std::string& text) {
  if (!takes_now(1)) return;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(1, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || !takes_now(1)) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

void conprintf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string text = format(fmt, ap);
  va_end(ap);
  if (text.empty()) return;
  std::fflush(stdout);
  show(text);
  g_midline = text.back() != '\n';
}

namespace {

void errtext(const std::string& text) {
  if (g_midline && shared_screen()) {
    std::fflush(stdout);
    show("\n");
    g_midline = false;
  }
  transcript_error("%s", text.c_str());
  std::fprintf(stderr, "zavtime: %s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace

void errline(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string text = format(fmt, ap);
  va_end(ap);
  errtext(text);
}

void conerror(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string text = format(fmt, ap);
  va_end(ap);
  errtext(text);
}

int conisterminal() { return isatty(STDOUT_FILENO); }
