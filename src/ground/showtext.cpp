#include "ground/showtext.h"

namespace {

constexpr unsigned char c_firstshown = 0x20;
constexpr unsigned char c_lastshown = 0x7E;
constexpr char c_hex[] = "0123456789ABCDEF";

}  // namespace

const char* showtext(char* c_out, size_t u_size, const char* c_in) {
  size_t u_n = 0;
  for (const char* p = c_in; *p != '\0'; p++) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const bool shown = c >= c_firstshown && c <= c_lastshown;
    const size_t u_len = shown ? 1 : 4;
    if (u_n + u_len >= u_size) break;
    if (shown) {
      c_out[u_n++] = static_cast<char>(c);
    } else {
      c_out[u_n++] = '\\';
      c_out[u_n++] = 'x';
      c_out[u_n++] = c_hex[c >> 4];
      c_out[u_n++] = c_hex[c & 0xF];
    }
  }
  c_out[u_n] = '\0';
  return c_out;
}
