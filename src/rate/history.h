// The history of good calls that the clock's rate is learnt from, kept in the state folder as
// text: a header line, then one line a call, oldest first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One good call as the rate needs it.
struct ratecall {
  int64_t l_at = 0;        // when the clock was measured, wall-clock seconds since 1970
  double d_before = 0.0;   // the clock's error before the call set it, s (positive: fast)
  double d_left = 0.0;     // the error the call left, s
  double d_applied = 0.0;  // the correction of the clock's rate from this call on, ppm
                           // (positive: the clock is slowed by that much)
  int i_restart = 0;       // 1: the fit starts here (the first call, or a jump in the rate)
};

// How many calls the history keeps: older ones no longer weigh in the fit.
constexpr size_t u_historykeep = 32;

// The file's text for calls.
std::string formathistory(const std::vector<ratecall>& calls);

// Reads a file's text into calls; false (calls empty, why says what is wrong) for a file that
// is damaged or not a history.
bool parsehistory(const std::string& text, std::vector<ratecall>& calls, std::string& why);
