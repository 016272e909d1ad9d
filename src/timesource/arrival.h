// The arrival of a line's character from the stamps of all its characters. A service sends a
// line back to back, one character every character time, so every stamp tells where the line
// began. A stamp is the moment the read that took the byte returned: never before the byte's
// arrival, and shared by the bytes of one read (a port's FIFO or USB timer hands bytes over in
// bursts; a late wake-up of the reader takes what waited at once). So each stamp less its place
// in the line bounds the line's start from above, and each read that ended before the next
// byte came bounds it from below; the estimate sits between the two.
#pragma once
#include <cstddef>
#include <cstdint>

// What the stamps of a line tell.
struct linearrival {
  int64_t l_at = 0;      // the arrival of the asked character, monotonic ns
  int i_backtoback = 1;  // 0: a read ended before a byte that, at the line's pace, had come
                         // already (the sender paused in the line); l_at is then unreliable
  size_t u_reads = 0;    // reads that took the line's bytes
  size_t u_largest = 0;  // bytes of the largest of them
};

// The arrival of character u_k of the u_n characters stamped l_at[] (monotonic ns), sent one
// every d_char_s seconds. u_n is at least 1 and u_k below u_n.
linearrival arrivalofline(const int64_t* l_at, size_t u_n, size_t u_k, double d_char_s);

// The arrival of character u_k from the whole line when it came back to back, else from the
// characters from u_k on (*i_whole says which: 1 the whole line, 0 from u_k on).
linearrival arrivalofmarker(const int64_t* l_at, size_t u_n, size_t u_k, double d_char_s,
                            int* i_whole);

// One instant told by u_n figures l_v[] (ns), each late but for a jitter of either sign: the
// mean of those within l_width_ns of the lowest (and then within five eighths of it either side of
// that mean), so that the jitter does not pull it early and a late one does not pull it late. u_n
// is at least 1.
int64_t lowerenvelope(const int64_t* l_v, size_t u_n, int64_t l_width_ns);

// The period (ns) of a grid that the u_n rising read stamps l_at[] sit on, as an adapter's
// latency timer hands bytes over only on its ticks: the longest period, not above l_most_ns,
// that every gap between reads is a whole number of; 0 when they sit on none (too few reads, or
// bytes handed over on their arrival).
int64_t stampgrid(const int64_t* l_at, size_t u_n, int64_t l_most_ns);

// The middle of an instant that each of l_up[] bounds from above and each of l_down[] from
// below (a byte came within one tick before the read that took it): the mid of the lower
// envelope of the one and the upper envelope of the other, so that a lateness spread over a
// whole tick does not pull it late.
int64_t gridmiddle(const int64_t* l_up, const int64_t* l_down, size_t u_n, int64_t l_width_ns);

// The width of the lower envelope of a line's stamps, ns: a telephone line's jitter, and less
// than half a character at 1200 baud, so that a byte that a burst held back never joins there.
constexpr int64_t l_envelopewidthns = 4'000'000;
