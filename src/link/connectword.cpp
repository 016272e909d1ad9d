#include "link/connectword.h"

#include <cstring>

namespace {

bool isdigitch(char c) { return c >= '0' && c <= '9'; }
bool isblankch(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool startswith(const char* s, size_t n, const char* p) {
  const size_t k = std::strlen(p);
  return n >= k && std::memcmp(s, p, k) == 0;
}

bool equals(const char* s, size_t n, const char* p) {
  return n == std::strlen(p) && std::memcmp(s, p, n) == 0;
}

// A numeric result code: its word and the rate its connect names.
modemword numericword(int32_t code, int32_t& l_rate) {
  static const struct {
    int32_t code, rate;
  } connects[] = {{1, 0}, {5, 1200}, {10, 2400}, {11, 4800}, {12, 9600}, {13, 14400}, {14, 19200}};
  for (const auto& c : connects) {
    if (c.code == code) {
      l_rate = c.rate;
      return mw_connect;
    }
  }
  switch (code) {
    case mw_ok:
    case mw_ring:
    case mw_nocarrier:
    case mw_error:
    case mw_nodialtone:
    case mw_busy:
    case mw_noanswer:
      return static_cast<modemword>(code);
  }
  return mw_unknown;
}

// "CONNECT", or "CONNECT" and a rate with anything after it that does not go on with a digit.
modemword connectword(const char* s, size_t n, int32_t& l_rate) {
  size_t i = std::strlen("CONNECT");
  if (i == n) return mw_connect;
  if (s[i] == ' ') ++i;
  int32_t rate = 0;
  size_t digits = 0;
  for (; i < n && isdigitch(s[i]) && digits < 7; ++i, ++digits) rate = rate * 10 + (s[i] - '0');
  if (digits == 0 || (i < n && isdigitch(s[i]))) return mw_unknown;
  if (i < n && s[i] != '/' && s[i] != ' ') return mw_unknown;
  l_rate = rate;
  return mw_connect;
}

}  // namespace

modemword readmodemword(const char* s, size_t n, int32_t& l_rate) {
  l_rate = 0;
  while (n > 0 && isblankch(s[0])) {
    ++s;
    --n;
  }
  while (n > 0 && isblankch(s[n - 1])) --n;
  if (n == 0) return mw_unknown;
  if (n <= 3 && isdigitch(s[0]) && (n < 2 || isdigitch(s[1])) && (n < 3 || isdigitch(s[2]))) {
    int32_t code = 0;
    for (size_t i = 0; i < n; ++i) code = code * 10 + (s[i] - '0');
    return numericword(code, l_rate);
  }
  if (startswith(s, n, "CONNECT")) return connectword(s, n, l_rate);
  static const struct {
    const char* text;
    modemword w;
  } words[] = {{"OK", mw_ok},
               {"RING", mw_ring},
               {"NO CARRIER", mw_nocarrier},
               {"ERROR", mw_error},
               {"NO DIALTONE", mw_nodialtone},
               {"NO DIAL TONE", mw_nodialtone},
               {"BUSY", mw_busy},
               {"NO ANSWER", mw_noanswer},
               {"DELAYED", mw_delayed},
               {"BLACKLISTED", mw_blacklisted},
               {"BLACKLIST FULL", mw_blacklistfull},
               {"BLACKLISTFULL", mw_blacklistfull},
               {"VOICE", mw_voice},
               {"RINGING", mw_progress}};
  for (const auto& w : words) {
    if (equals(s, n, w.text)) return w.w;
  }
  static const char* const progress[] = {
      "CARRIER ", "PROTOCOL:", "COMPRESSION:", "+MCR:", "+MRR:", "+ER:", "+DR:"};
  for (const char* p : progress) {
    if (startswith(s, n, p)) return mw_progress;
  }
  return mw_unknown;
}
