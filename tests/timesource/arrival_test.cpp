// The arrival of a line's character from the stamps of all of them: exact at their spacing, the
// mean of their jitter, and never pulled late by bytes that a burst or a late read held back, nor
// early by a sender that paused in the line.
#include "timesource/arrival.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int64_t ms = 1'000'000;

struct linecase {
  const char* name;
  double char_s;
  size_t n, k;
  // The stamp of character i, ns from the line's start (its arrival is i character times).
  std::function<int64_t(size_t i, int64_t char_ns)> stamp;
  int backtoback;
  int64_t tol_ns;  // the estimate of character k within this of its arrival
};

// The last byte's arrival of the burst of `size` bytes (from the line's start) that holds i.
int64_t burstend(size_t i, size_t size, size_t n, int64_t char_ns, int64_t timeout_chars) {
  const size_t last = (i / size + 1) * size - 1;
  if (last < n) return static_cast<int64_t>(last) * char_ns;
  return static_cast<int64_t>(n - 1 + timeout_chars) * char_ns;  // the receive time-out
}

const linecase linecases[] = {
    {"back to back: character k at k characters", 10.0 / 300, 22, 13,
     [](size_t i, int64_t c) { return static_cast<int64_t>(i) * c; }, 1, 100},
    {"jitter of both signs averages out", 10.0 / 1200, 52, 49,
     [](size_t i, int64_t c) { return static_cast<int64_t>(i) * c + (i % 2 ? 3 : -3) * ms / 2; }, 1,
     100},
    {"a late read of five bytes does not pull it late", 10.0 / 1200, 52, 49,
     [](size_t i, int64_t c) {
       return (i >= 20 && i < 25 ? 25 * c + 3 * ms : static_cast<int64_t>(i) * c);
     },
     1, 100},
    {"a FIFO at trigger 8 with its time-out: the bursts' last bytes tell", 10.0 / 300, 22, 13,
     [](size_t i, int64_t c) { return burstend(i, 8, 22, c, 4); }, 1, 100},
    {"a FIFO at trigger 14", 10.0 / 1200, 81, 80,
     [](size_t i, int64_t c) { return burstend(i, 14, 81, c, 4); }, 1, 100},
    {"a USB timer of 16 ms: between its ticks' bounds", 10.0 / 1200, 52, 49,
     [](size_t i, int64_t c) {
       const int64_t period = 16 * ms, phase = 5 * ms;
       return ((static_cast<int64_t>(i) * c - phase) / period + 1) * period + phase;
     },
     1, ms / 2},
    {"a FIFO at trigger 14 and its time-out: both bursts' last bytes tell", 10.0 / 300, 22, 13,
     [](size_t i, int64_t c) { return burstend(i, 14, 22, c, 4) + (i < 14 ? ms : -ms); }, 1, 100},
    {"a USB timer of 16 ms at 300 baud: the middle of the ticks' bounds", 10.0 / 300, 22, 13,
     [](size_t i, int64_t c) {
       const int64_t period = 16 * ms, phase = 5 * ms;
       return ((static_cast<int64_t>(i) * c + period - phase) / period) * period + phase;
     },
     1, 7 * ms / 10},
    {"the whole line in one read: its last byte tells", 10.0 / 1200, 52, 49,
     [](size_t, int64_t c) { return 51 * c; }, 1, 100},
    {"a pause of five characters before the 13th: not back to back", 10.0 / 300, 22, 13,
     [](size_t i, int64_t c) { return static_cast<int64_t>(i + (i >= 13 ? 5 : 0)) * c; }, 0, -1},
    {"a single character is its own arrival", 10.0 / 300, 1, 0, [](size_t, int64_t) { return 0; },
     1, 0},
};

TEST(LineArrival, FromAllTheLinesStamps) {
  const int64_t base = 5'000'000'000'000LL;
  for (const linecase& c : linecases) {
    const int64_t char_ns = std::llround(c.char_s * 1e9);
    std::vector<int64_t> at;
    for (size_t i = 0; i < c.n; ++i) at.push_back(base + c.stamp(i, char_ns));
    const linearrival a = arrivalofline(at.data(), at.size(), c.k, c.char_s);
    EXPECT_EQ(a.i_backtoback, c.backtoback) << c.name;
    if (c.tol_ns >= 0) {
      EXPECT_NEAR(static_cast<double>(a.l_at - base), static_cast<double>(c.k) * c.char_s * 1e9,
                  static_cast<double>(c.tol_ns))
          << c.name;
    }
  }
}

// A marker after a pause is stamped from the characters from it on; a line back to back from
// all of them.
TEST(LineArrival, AMarkerAfterAPauseFromTheCharactersFromItOn) {
  const double char_s = 10.0 / 300;
  const int64_t char_ns = std::llround(char_s * 1e9);
  std::vector<int64_t> paused, even;
  for (int64_t i = 0; i < 22; ++i) {
    paused.push_back((i + (i >= 13 ? 5 : 0)) * char_ns + (i == 13 ? 0 : ms / 4));
    even.push_back(i * char_ns + (i % 2 ? ms : -ms));
  }
  int whole = -1;
  const linearrival p = arrivalofmarker(paused.data(), 22, 13, char_s, &whole);
  EXPECT_EQ(whole, 0);
  EXPECT_NEAR(static_cast<double>(p.l_at), 18.0 * char_ns, ms / 4.0);
  const linearrival e = arrivalofmarker(even.data(), 22, 13, char_s, &whole);
  EXPECT_EQ(whole, 1);
  EXPECT_NEAR(static_cast<double>(e.l_at), 13.0 * char_ns, 1e3);
}

// The reads a line came in, and the largest: a burst tells itself from bytes read one by one.
TEST(LineArrival, CountsTheReads) {
  const double char_s = 10.0 / 300;
  const int64_t char_ns = std::llround(char_s * 1e9);
  std::vector<int64_t> at;
  for (size_t i = 0; i < 22; ++i) at.push_back(burstend(i, 8, 22, char_ns, 4));
  const linearrival a = arrivalofline(at.data(), at.size(), 0, char_s);
  EXPECT_EQ(a.u_reads, 3u);
  EXPECT_EQ(a.u_largest, 8u);
}

// Over many lines of +-2 ms jitter a character, each path's estimate is centred within a tenth
// of a millisecond: the jitter does not pull it early, nor the path's bursts late; at 1200 baud
// (ACTS's lines) and at 300 (the unit's message, where an adapter's timer hands each byte over
// alone).
TEST(LineArrival, UnbiasedOverJitterOnEachPath) {
  enum path { plain, fifo8, fifo14, usb16 };
  struct speed {
    double char_s;
    size_t n;
  };
  for (speed sp : {speed{10.0 / 1200, 52}, speed{10.0 / 300, 22}})
    for (path p : {plain, fifo8, fifo14, usb16}) {
      std::mt19937_64 rng(11 + p);
      std::uniform_real_distribution<double> u(-2.0, 2.0);
      const double char_s = sp.char_s;
      const double char_ms = char_s * 1e3;
      double sum = 0;
      const int lines = 400;
      for (int l = 0; l < lines; ++l) {
        std::vector<double> arr(sp.n);
        for (size_t i = 0; i < arr.size(); ++i) {
          arr[i] = std::max(i * char_ms + u(rng), i ? arr[i - 1] : -1e9);
        }
        const double phase = (u(rng) + 2.0) * 4.0;
        std::vector<int64_t> at(arr.size());
        for (size_t i = 0; i < arr.size(); ++i) {
          double s = arr[i];
          if (p == fifo8 || p == fifo14) {
            const size_t size = p == fifo8 ? 8 : 14, last = (i / size + 1) * size - 1;
            s = last < arr.size() ? arr[last] : arr.back() + 4 * char_ms;
          } else if (p == usb16) {
            s = std::floor((arr[i] - phase) / 16.0 + 1) * 16.0 + phase;
          }
          at[i] = std::llround(s * 1e6);
        }
        sum += static_cast<double>(arrivalofline(at.data(), at.size(), 0, char_s).l_at) / 1e6;
      }
      EXPECT_NEAR(sum / lines, 0.0, 0.1) << "path " << p << " at " << 10.0 / char_s << " baud";
    }
}

// The grid of an adapter's timer from a line's reads: its period, not a multiple of it; none where
// the reads are too few, the bytes came on their own, or a grid would be longer than the stamps
// spread.
TEST(StampGrid, TheTimersPeriod) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  std::vector<int64_t> ticks, even, alone, few;
  for (int64_t i = 0; i < 22; ++i) {
    const int64_t arrived = i * 33'333'333 + static_cast<int64_t>(u(rng) * ms);
    ticks.push_back((arrived / (16 * ms) + 1) * 16 * ms + 3 * ms);
    even.push_back(i * 32 * ms + (i % 3 == 0 ? 16 * ms : 0));  // gaps of 16, 32 and 48
    alone.push_back(arrived + 40 * ms);
    if (i < 6) few.push_back(ticks.back());
  }
  std::vector<int64_t> doubled;  // every gap two ticks: a grid of 32 fits, yet stamps spread 20
  for (int64_t i = 0; i < 22; ++i) doubled.push_back(i * 32 * ms);
  struct gridcase {
    const char* name;
    const std::vector<int64_t>* at;
    int64_t most, want;
  };
  const gridcase cases[] = {
      {"bytes on a 16 ms timer's ticks", &ticks, 24 * ms, 16 * ms},
      {"gaps of one, two and three ticks", &even, 24 * ms, 16 * ms},
      {"a grid of 32 longer than the stamps spread", &doubled, 24 * ms, 16 * ms},
      {"bytes handed over as they came", &alone, 24 * ms, 0},
      {"too few reads to tell", &few, 24 * ms, 0},
  };
  for (const gridcase& c : cases) {
    EXPECT_NEAR(static_cast<double>(stampgrid(c.at->data(), c.at->size(), c.most)),
                static_cast<double>(c.want), 1000.0)
        << c.name;
  }
}

struct envcase {
  const char* name;
  std::vector<int64_t> v;
  int64_t want;
};

const envcase envcases[] = {
    {"all within the width: their mean", {0, 2 * ms, -ms, 3 * ms}, ms},
    {"one late by 20 ms is left out", {0, ms, 20 * ms, -ms}, 0},
    {"one late by 3 ms among many is left out", {0, 0, 0, 0, 0, 0, 0, 3 * ms}, 0},
    {"the lowest alone", {5 * ms}, 5 * ms},
};

TEST(LowerEnvelope, TheMeanNearTheLowest) {
  for (const envcase& c : envcases) {
    EXPECT_EQ(lowerenvelope(c.v.data(), c.v.size(), 4 * ms), c.want) << c.name;
  }
}

}  // namespace
