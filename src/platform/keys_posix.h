// Keys from the terminal (or whatever stdin is). Ordinary bytes are keys with their code; Esc
// alone is c_esc; the escape sequence that an arrow or function key sends is one key whose low
// byte is 0 (the PC scan code times 256 where the key has one, else 0x100), never an Esc.
#pragma once
#include <cstddef>
#include <string>

#include "ground/serialkit.h"

namespace keys {

constexpr int kOtherKey = 0x100;
// How long an ESC waits for the rest of a sequence before it counts as the Esc key. Terminals
// send a sequence in one write; a person cannot follow Esc with another key this fast.
constexpr int kEscWaitMs = 40;

// Turns terminal bytes into keys.
class KeyDecoder {
 public:
  void push(const unsigned char* bytes, size_t n);

  // Takes the next whole key into *key. A lone ESC or an unfinished sequence waits for more
  // (false) unless `settled` says that no more comes (the wait is over, or the input ended):
  // then ESC alone is c_esc and an unfinished sequence one key kOtherKey.
  bool next(bool settled, int* key);

  bool empty() const { return buf_.empty(); }

 private:
  std::string buf_;
};

// The key of a whole escape sequence, ESC included: PC scan code * 256 for the arrows, Home,
// End, Page Up/Down, Insert, Delete and F1..F12, kOtherKey for any other.
int sequence_key(const std::string& seq);

// Reads keys from `fd` from now on (-1: no keyboard), forgetting buffered bytes; for tests.
// By default keys come from stdin; none are read while stdin is a terminal of which this
// process is in the background (they wait there until it is in the foreground again).
void use_key_fd(int fd);

}  // namespace keys
