// The transcript's files on Linux: one a day in the folder that ZAVTIME_TRANSCRIPT names (by
// default the call log's), named transcript-YYYY-MM-DD.log by the UTC date of the call's start,
// older ones than ZAVTIME_TRANSCRIPT_DAYS (default 90; 0 keeps all) removed when a day's file
// is made. Each call's entries go to the file of the day it began, in whole writes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace transcript {

constexpr size_t kCallMax = 1u << 20;   // bytes of one call's entries; the rest is left out
constexpr size_t kFileMax = 32u << 20;  // bytes of one day's file; then the day's calls stop
constexpr int kKeepDaysDefault = 90;

// "transcript-YYYY-MM-DD.log" for the day l_days since 1970-01-01, into c_buf (64 bytes hold any
// day).
void dayname(char* c_buf, size_t u_size, int64_t l_days);

// The day of a name made by dayname, or -1 for any other name.
int64_t dayofname(const char* c_name);

// Removes the day files of c_dir older than i_keep days before l_today (regular files only);
// i_keep 0 removes none.
void prune(const char* c_dir, int64_t l_today, int i_keep);

// At the exit: writes what is kept. With drain false (a signal) only async-signal-safe calls are
// made, and a line says that a signal ended the call.
void atexit_flush(bool drain);

}  // namespace transcript
