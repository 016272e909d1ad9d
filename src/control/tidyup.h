#pragma once
#include <cstdint>

// The tidy exit: hang up, add the last stretch (from t0) and a fixed 7 s to f_connecttime,
// print the call duration, wait 2000 ms, then _asiexit(i_exitcode). Never returns.
[[noreturn]] void tidyup(int32_t t0, float f_connecttime, int i_exitcode);
