// The serial kit's contract, checked the same way against every kit: the simulated world's and
// the real one on a pseudo-terminal. Each kit's test runs kit_contract() with port 0 free and
// nothing arriving on it.
#pragma once
#include <gtest/gtest.h>

#include "ground/clocksvc.h"
#include "ground/serialkit.h"

namespace support {

// The kit's open as the program makes it, at `baud`: mode 7, 50-character buffers, 8N1, DTR and
// RTS on.
inline int open_com_at(int port, int baud) { return asiopen(port, 7, 50, 50, baud, 0, 1, 8, 1, 1); }

inline void kit_contract() {
  // asisetv: a port beyond COM4 and an IRQ line beyond the first controller are refused.
  EXPECT_EQ(asisetv(4, 0x3F8, 12, 0x20, 4, 2, 0, 0, 0, 0, 0), asi_badport);
  EXPECT_EQ(asisetv(-1, 0x3F8, 12, 0x20, 4, 2, 0, 0, 0, 0, 0), asi_badport);
  EXPECT_EQ(asisetv(0, 0x3F8, 12, 0x20, 8, 2, 0, 0, 0, 0, 0), asi_badirq);
  EXPECT_EQ(asisetv(0, 0x3F8, 12, 0x20, 4, 2, 0, 0, 0, 0, 0), 0);

  // The line calls on a port that was never opened.
  EXPECT_EQ(asiline(0), asi_notopen);
  EXPECT_EQ(asidtr(0, 1), asi_notopen);
  EXPECT_EQ(asicarrier(0), asi_notopen);

  // asiopen: no such port and a speed the kit does not offer are bad arguments, nothing opened.
  EXPECT_EQ(open_com_at(4, 300), asi_badargs);
  EXPECT_EQ(open_com_at(0, 1234), asi_badargs);
  EXPECT_EQ(asiline(0), asi_notopen);

  // A good open, then the same port again: in use.
  ASSERT_EQ(open_com_at(0, 300), 0);
  EXPECT_EQ(open_com_at(0, 300), asi_inuse);
  EXPECT_EQ(asiline(0), 0);
  EXPECT_EQ(asidtr(0, 1), 0);
  EXPECT_EQ(asiputc(0, 'A'), 0);
  EXPECT_EQ(asigetc(0), -1);  // nothing waits, and the line is up
  EXPECT_EQ(asiwaitc(0, monotonicns() + 20'000'000), 0);

  // No call stands: the carrier is off, or the port has no modem lines to tell it. Watching a
  // carrier that was never on loses nothing; the wait still ends at its deadline.
  const int cd = asicarrier(0);
  EXPECT_TRUE(cd == 0 || cd == asi_nolines) << cd;
  asiwatchcd(0, 1);
  EXPECT_EQ(asiwaitc(0, monotonicns() + 20'000'000), 0);
  EXPECT_EQ(asiline(0), 0);
  asiwatchcd(0, 0);
}

}  // namespace support
