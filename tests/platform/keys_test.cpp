// Keys: the decoder on its own, and the key source reading a pipe as it would read stdin.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ground/clocksvc.h"
#include "ground/serialkit.h"
#include "platform/keys_posix.h"

namespace {

std::vector<int> decode_all(const std::string& bytes) {
  keys::KeyDecoder d;
  d.push(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  std::vector<int> out;
  int k;
  while (d.next(true, &k)) out.push_back(k);
  return out;
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<int> keys;
};

TEST(KeyDecoder, TurnsBytesIntoKeys) {
  const DecodeCase cases[] = {
      {"letters", "ab\r", {'a', 'b', 13}},
      {"esc alone", "\x1b", {27}},
      {"up arrow", "\x1b[A", {0x4800}},
      {"application-mode left", "\x1bOD", {0x4B00}},
      {"F1 as ESC O P", "\x1bOP", {0x3B00}},
      {"F5 as ESC [ 1 5 ~", "\x1b[15~", {0x3F00}},
      {"F12", "\x1b[24~", {0x8600}},
      {"Delete", "\x1b[3~", {0x5300}},
      {"ctrl-right with modifiers", "\x1b[1;5C", {0x4D00}},
      {"console F2", "\x1b[[B", {0x3C00}},
      {"unknown sequence", "\x1b[200~", {0x100}},
      {"esc then letter", "\x1bx", {27, 'x'}},
      {"esc esc", "\x1b\x1b", {27, 27}},
      {"sequence then esc", "\x1b[B\x1b", {0x5000, 27}},
      {"unfinished sequence", "\x1b[1;", {0x100}},
      // Found by fuzzing: parameters too long for an int (this one wrapped round to Delete's 3).
      {"a parameter of ten digits", "\x1b[4294967299~", {0x100}},
      {"a parameter of thirteen digits", "\x1b[4444444444444~", {0x100}},
  };
  for (const DecodeCase& c : cases) {
    std::vector<int> got = decode_all(c.bytes);
    EXPECT_EQ(got, c.keys) << c.name;
    for (int k : got) {
      if (k > 255) {
        EXPECT_EQ(k & 0xFF, 0) << c.name;
      }
    }
  }
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceUntilSettled) {
  keys::KeyDecoder d;
  int k = -1;
  d.push(reinterpret_cast<const unsigned char*>("\x1b"), 1);
  EXPECT_FALSE(d.next(false, &k));
  d.push(reinterpret_cast<const unsigned char*>("["), 1);
  EXPECT_FALSE(d.next(false, &k));
  d.push(reinterpret_cast<const unsigned char*>("A"), 1);
  ASSERT_TRUE(d.next(false, &k));
  EXPECT_EQ(k, 0x4800);
  EXPECT_TRUE(d.empty());
}

// Found by fuzzing: a sequence is at most 32 bytes, so the byte after 32 bytes of parameters is
// a key of its own whether it came with them or after (it used to join them when it came along).
TEST(KeyDecoder, AnOverlongSequenceEndsAt32BytesHoweverItArrives) {
  const std::string params = "\x1b[" + std::string(30, '9');
  const std::vector<int> keys = {0x100, '~'};
  EXPECT_EQ(decode_all(params + "~"), keys);
  keys::KeyDecoder d;
  std::vector<int> got;
  int k;
  for (const std::string& piece : {params, std::string("~")}) {
    d.push(reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
    while (d.next(false, &k)) got.push_back(k);
  }
  EXPECT_EQ(got, keys);
}

class KeySource : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    keys::use_key_fd(fds_[0]);
  }
  void TearDown() override {
    keys::use_key_fd(-1);
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void feed(const std::string& s) {
    ASSERT_EQ(write(fds_[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  void end() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(KeySource, NothingWaitsOnAnEmptyPipe) { EXPECT_EQ(gfkbhit(), 0); }

TEST_F(KeySource, LoneEscIsEscAfterAShortWait) {
  feed("\x1b");
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_NE(gfkbhit(), 0);
  auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(getkey(), 27);
  EXPECT_GE(waited, std::chrono::milliseconds(keys::kEscWaitMs - 5));
  EXPECT_LT(waited, std::chrono::milliseconds(200));
  EXPECT_EQ(gfkbhit(), 0);
}

TEST_F(KeySource, ArrowIsOneKeyAndLettersFollow) {
  feed("\x1b[Aq");
  ASSERT_NE(gfkbhit(), 0);
  EXPECT_EQ(getkey(), 0x4800);
  ASSERT_NE(gfkbhit(), 0);
  EXPECT_EQ(getkey(), 'q');
  EXPECT_EQ(gfkbhit(), 0);
}

TEST_F(KeySource, SequenceSplitAcrossWritesIsStillOneKey) {
  feed("\x1b[");
  std::thread later([this] {
    usleep(10 * 1000);
    feed("B");
  });
  ASSERT_NE(gfkbhit(), 0);
  later.join();
  EXPECT_EQ(getkey(), 0x5000);
}

TEST_F(KeySource, HitDoesNotTakeTheKey) {
  feed("z");
  EXPECT_NE(gfkbhit(), 0);
  EXPECT_NE(gfkbhit(), 0);
  EXPECT_EQ(getkey(), 'z');
}

TEST_F(KeySource, EndOfInputMeansNoKeyWaits) {
  feed("\x1b");
  end();
  ASSERT_NE(gfkbhit(), 0);
  EXPECT_EQ(getkey(), 27);
  EXPECT_EQ(gfkbhit(), 0);
  EXPECT_EQ(getkey(), 0);  // returns at once: no key can come
}

// No one can press Esc unless the keys come from a terminal that is still there.
TEST(KeyWatch, UnattendedUnlessKeysComeFromATerminal) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int tty = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
  const int null = open("/dev/null", O_RDONLY);
  const struct {
    const char* name;
    int fd;
    int none;
  } cases[] = {{"a terminal", tty, 0},
               {"a pipe still open", p[0], 1},
               {"/dev/null", null, 1},
               {"no keyboard", -1, 1}};
  for (const auto& c : cases) {
    keys::use_key_fd(c.fd);
    EXPECT_EQ(gfkbnone(), c.none) << c.name;
    EXPECT_EQ(gfkbhit(), 0) << c.name;
  }
  keys::use_key_fd(tty);
  close(master);  // the terminal hangs up: its input has ended
  EXPECT_EQ(gfkbnone(), 1);
  keys::use_key_fd(-1);
  for (int fd : {p[0], p[1], tty, null}) close(fd);
}

}  // namespace
