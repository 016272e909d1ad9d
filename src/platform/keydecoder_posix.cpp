// Telling the Esc key from the escape sequences of arrow and function keys.
#include <cstring>

#include "platform/keys_posix.h"

namespace keys {
namespace {

constexpr size_t kLongestSequence = 32;

// PC scan codes.
enum : int {
  kF1 = 0x3B,
  kHome = 0x47,
  kUp = 0x48,
  kPgUp = 0x49,
  kLeft = 0x4B,
  kRight = 0x4D,
  kEnd = 0x4F,
  kDown = 0x50,
  kPgDn = 0x51,
  kIns = 0x52,
  kDel = 0x53,
  kF11 = 0x85,
  kF12 = 0x86,
};

int scan(int code) { return code << 8; }

// The final letter of ESC [ ... or ESC O ...
int letter_key(char c) {
  switch (c) {
    case 'A':
      return scan(kUp);
    case 'B':
      return scan(kDown);
    case 'C':
      return scan(kRight);
    case 'D':
      return scan(kLeft);
    case 'H':
      return scan(kHome);
    case 'F':
      return scan(kEnd);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return scan(kF1 + (c - 'P'));
    default:
      return kOtherKey;
  }
}

// ESC [ n ~ (n the first parameter).
int tilde_key(int n) {
  switch (n) {
    case 1:
    case 7:
      return scan(kHome);
    case 2:
      return scan(kIns);
    case 3:
      return scan(kDel);
    case 4:
    case 8:
      return scan(kEnd);
    case 5:
      return scan(kPgUp);
    case 6:
      return scan(kPgDn);
    case 23:
      return scan(kF11);
    case 24:
      return scan(kF12);
    default:
      break;
  }
  if (n >= 11 && n <= 15) return scan(kF1 + (n - 11));      // F1..F5
  if (n >= 17 && n <= 21) return scan(kF1 + 5 + (n - 17));  // F6..F10
  return kOtherKey;
}

bool csi_param(unsigned char c) { return c >= 0x20 && c <= 0x3F; }
bool csi_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// Length of the whole sequence at the start of `b` (which begins ESC [ or ESC O), 0 when it is
// not finished yet; a malformed one ends before the byte that broke it, an overlong one at
// kLongestSequence bytes (so that where it ends does not depend on how its bytes arrive).
size_t sequence_length(const std::string& b) {
  if (b.size() < 3) return 0;
  if (b[1] == 'O') return 3;
  if (b[2] == '[') return b.size() >= 4 ? 4 : 0;  // the Linux console's F1..F5: ESC [ [ A..E
  for (size_t i = 2; i < b.size(); i++) {
    if (i == kLongestSequence) return i;
    unsigned char c = static_cast<unsigned char>(b[i]);
    if (csi_final(c)) return i + 1;
    if (!csi_param(c)) return i;
  }
  return 0;
}

}  // namespace

int sequence_key(const std::string& seq) {
  if (seq.size() < 3 || seq[0] != c_esc) return kOtherKey;
  char last = seq.back();
  if (seq[1] == 'O') return letter_key(last);
  if (seq[1] != '[') return kOtherKey;
  if (seq[2] == '[') return last >= 'A' && last <= 'E' ? scan(kF1 + (last - 'A')) : kOtherKey;
  if (last == '~') {
    int n = 0;  // a parameter of more than three digits names no key: it stays above 999
    for (size_t i = 2; i < seq.size() && seq[i] >= '0' && seq[i] <= '9'; i++) {
      if (n < 1000) n = n * 10 + (seq[i] - '0');
    }
    return tilde_key(n);
  }
  return letter_key(last);  // with or without modifiers, as ESC [ 1 ; 5 A
}

void KeyDecoder::push(const unsigned char* bytes, size_t n) {
  buf_.append(reinterpret_cast<const char*>(bytes), n);
}

bool KeyDecoder::next(bool settled, int* key) {
  if (buf_.empty()) return false;
  unsigned char first = static_cast<unsigned char>(buf_[0]);
  if (first != c_esc || (buf_.size() >= 2 && buf_[1] != '[' && buf_[1] != 'O')) {
    *key = first;  // an ordinary key, or an Esc followed by something that starts no sequence
    buf_.erase(0, 1);
    return true;
  }
  if (buf_.size() == 1) {
    if (!settled) return false;
    *key = c_esc;
    buf_.clear();
    return true;
  }
  size_t len = sequence_length(buf_);
  if (len == 0) {
    if (!settled && buf_.size() < kLongestSequence) return false;
    len = buf_.size();  // unfinished: what came is one key
  }
  *key = sequence_key(buf_.substr(0, len));
  buf_.erase(0, len);
  return true;
}

}  // namespace keys
