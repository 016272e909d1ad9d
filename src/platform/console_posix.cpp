// The console: stdout, written through at once so that progress marks appear as printed. It
// remembers whether its last line is unfinished, so that a message on stderr can start a line.
#include "platform/console_posix.h"

#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

void conprintf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string text = format(fmt, ap);
  va_end(ap);
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  g_midline = text.back() != '\n';
}

namespace {

void errtext(const std::string& text) {
  if (g_midline && shared_screen()) {
    std::fputc('\n', stdout);
    std::fflush(stdout);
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
