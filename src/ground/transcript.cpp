// The transcript's entries as text: bytes between brackets, escaped as the console shows them,
// and notes formatted here; the platform stamps and keeps them. Received bytes are gathered into
// lines, so that a reply or a time code's line is one entry, as it came.
#include "ground/transcript.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ground/showtext.h"

namespace {

constexpr size_t u_textmax = 160;  // bytes of one entry's text; longer ones are cut, marked "..."
constexpr size_t u_shownmax = 4 * u_textmax + 8;

// Received bytes not entered yet. One instance for the process: every read, and the platform's
// console and clock services, enter into the transcript with no call state in reach.
struct pendingbytes {
  char c_text[u_textmax + 1] = {};
  size_t u_len = 0;
  int64_t l_at = 0;  // when the first of them was taken, monotonic ns
  int i_text = 0;    // 1 when they hold more than CRs and LFs
};
pendingbytes g_pending;

// "[escaped text]" into c_out.
const char* bracketed(char* c_out, size_t u_size, const char* c_text) {
  char c_cut[u_textmax + 1];
  std::snprintf(c_cut, sizeof c_cut, "%s", c_text);
  char c_shown[4 * u_textmax + 1];
  showtext(c_shown, sizeof c_shown, c_cut);
  std::snprintf(c_out, u_size, "[%s]%s", c_shown, std::strlen(c_text) > u_textmax ? "..." : "");
  return c_out;
}

// The received bytes gathered so far, as one entry.
void enterpending() {
  if (g_pending.u_len == 0) return;
  g_pending.c_text[g_pending.u_len] = '\0';
  g_pending.u_len = 0;
  g_pending.i_text = 0;
  char c_out[u_shownmax];
  transcriptput(tkind::received, bracketed(c_out, sizeof c_out, g_pending.c_text), g_pending.l_at);
}

// An entry after the bytes received before it.
void enter(tkind k, const char* c_text) {
  enterpending();
  transcriptput(k, c_text);
}

void formatted(tkind k, const char* fmt, va_list ap) {
  char c_raw[2 * u_textmax];
  std::vsnprintf(c_raw, sizeof c_raw, fmt, ap);
  char c_shown[4 * sizeof c_raw + 1];
  enter(k, showtext(c_shown, sizeof c_shown, c_raw));
}

const char* resultword(int i_result) {
  if (i_result < 0) return " failed";
  return i_result > 0 ? " refused" : "";
}

void wrote(int i_result, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void wrote(int i_result, const char* fmt, ...) {
  char c_what[96];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(c_what, sizeof c_what, fmt, ap);
  va_end(ap);
  char c_text[128];
  std::snprintf(c_text, sizeof c_text, "clock write: %s%s", c_what, resultword(i_result));
  enter(i_result == 0 ? tkind::note : tkind::error, c_text);
}

}  // namespace

void transcript_sent(const char* c_text, int i_cr) {
  char c_raw[u_textmax + 1];
  std::snprintf(c_raw, sizeof c_raw, "%s%s", c_text, i_cr ? "\r" : "");
  char c_out[u_shownmax];
  enter(tkind::sent, bracketed(c_out, sizeof c_out, c_raw));
}

void transcript_byte(int c) {
  if (c <= 0) return;
  if (g_pending.u_len == 0) g_pending.l_at = transcriptnow();
  g_pending.c_text[g_pending.u_len++] = static_cast<char>(c);
  if (c != '\r' && c != '\n') g_pending.i_text = 1;
  if ((c == '\n' && g_pending.i_text) || g_pending.u_len == u_textmax) enterpending();
}

void transcript_note(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  formatted(tkind::note, fmt, ap);
  va_end(ap);
}

void transcript_error(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  formatted(tkind::error, fmt, ap);
  va_end(ap);
}

void transcript_wroteticks(uint32_t u_ticks, int i_result) {
  wrote(i_result, "tick count %lu", static_cast<unsigned long>(u_ticks));
}

void transcript_wrotetime(const dostime& t, int i_result) {
  wrote(i_result, "DOS time %02u:%02u:%02u.%02u", unsigned{t.hour}, unsigned{t.minute},
        unsigned{t.second}, unsigned{t.hundredths});
}

void transcript_wrotedate(const dosdate& d, int i_result) {
  wrote(i_result, "DOS date %04u-%02u-%02u", unsigned{d.year}, unsigned{d.month}, unsigned{d.day});
}

void transcript_start(int argc, char** args) {
  transcript_reset();
  char c_line[2 * u_textmax] = "call:";
  for (int i = 0; i < argc; ++i) {
    const size_t n = std::strlen(c_line);
    std::snprintf(c_line + n, sizeof c_line - n, " %s", args[i]);
  }
  char c_shown[4 * sizeof c_line + 1];
  transcriptbegin(showtext(c_shown, sizeof c_shown, c_line));
}

void transcript_reset() { g_pending = pendingbytes{}; }

const char* kindword(tkind k) {
  switch (k) {
    case tkind::sent:
      return "sent";
    case tkind::received:
      return "received";
    case tkind::note:
      return "note";
    case tkind::error:
      return "error";
  }
  return "?";
}
