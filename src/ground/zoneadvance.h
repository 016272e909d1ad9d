// The value of /+ and /-: hours, or hours:minutes, by which local time is ahead of (or behind)
// the source. One rule, read by the command line and by the line simulator's report of the
// true error. Header-only, so that a program without the rest of the code can use it.
#pragma once
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr size_t u_maxzonepart = 9;         // characters of an hours or minutes part
constexpr uint32_t u_maxadvancehours = 19;  // the advance is less than 20 hours

enum zoneread {
  zone_ok,
  zone_parttoolong,  // the hours or the minutes have more than u_maxzonepart characters
  zone_toolarge,     // more than u_maxadvancehours hours
};

// The unsigned decimal number at the start of the first u_len characters of s (blanks and one
// "+" skipped); 0 when they hold none. u_len is at most u_maxzonepart, so the value fits.
inline uint32_t readzonepart(const char* s, size_t u_len) {
  size_t u_i = 0;
  while (u_i < u_len && std::isspace(static_cast<unsigned char>(s[u_i]))) u_i++;
  if (u_i < u_len && s[u_i] == '+') u_i++;
  uint32_t u_v = 0;
  while (u_i < u_len && std::isdigit(static_cast<unsigned char>(s[u_i]))) {
    u_v = u_v * 10 + static_cast<uint32_t>(s[u_i] - '0');
    u_i++;
  }
  return u_v;
}

// Reads c_value for the sign i_sign (+1 or -1): l_secs gets the advance in seconds and u_hours
// the hours read. Minutes of 60 or more count as none.
inline zoneread readzoneadvance(const char* c_value, int i_sign, int32_t& l_secs,
                                uint32_t& u_hours) {
  const char* c_colon = std::strchr(c_value, ':');
  const size_t u_hourslen = c_colon ? static_cast<size_t>(c_colon - c_value) : std::strlen(c_value);
  if (u_hourslen > u_maxzonepart) return zone_parttoolong;
  u_hours = readzonepart(c_value, u_hourslen);
  uint32_t u_minutes = 0;
  if (c_colon) {
    const size_t u_minuteslen = std::strlen(c_colon + 1);
    if (u_minuteslen > u_maxzonepart) return zone_parttoolong;
    u_minutes = readzonepart(c_colon + 1, u_minuteslen);
    if (u_minutes >= 60) u_minutes = 0;
  }
  if (u_hours > u_maxadvancehours) return zone_toolarge;
  l_secs = i_sign * static_cast<int32_t>(u_hours * 60 + u_minutes) * 60;
  return zone_ok;
}
