// A line's characters at their known spacing: a service that sends a line back to back puts one
// character on the line every character time, so every stamp of the line tells where its marker
// arrived, and their mean is steadier than the marker's own stamp.
#pragma once
#include <cstddef>
#include <cstdint>

// Fits l_at[0..u_n) (arrival stamps of consecutive characters, monotonic nanoseconds) to one
// character every d_char_s seconds. 1 and l_fit = the fitted arrival of character u_k (ns) when
// every stamp lies within d_tol_s of the fitted line; 0 when they do not fit (a gap, a stall,
// stamps shared by bytes read late) or u_n is 0; l_fit is then unchanged.
int fittedarrival(const int64_t* l_at, size_t u_n, size_t u_k, double d_char_s, double d_tol_s,
                  int64_t& l_fit);

// The tolerance of the fit on a line of character time d_char_s, seconds: a quarter of a
// character, and 2 ms for a telephone line's jitter.
inline double arrivaltolerance(double d_char_s) { return d_char_s / 4.0 + 0.002; }
