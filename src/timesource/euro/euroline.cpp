#include "timesource/euro/euroline.h"

#include "ground/calendar.h"
#include "timesource/euro/eurocal.h"

namespace euro {

namespace {

constexpr size_t text_length = 78;  // the characters before CR LF

// Columns of the fixed characters and of the digit fields (first column, width).
struct field {
  size_t col, width;
};
constexpr size_t fixed_cols[] = {4, 7, 10, 16, 19, 24};
constexpr char fixed_chars[] = {'-', '-', ' ', ':', ' ', ' '};
constexpr field digit_fields[] = {
    {0, 4},  {5, 2},  {8, 2},  {11, 2}, {14, 2}, {17, 2}, {25, 1}, {26, 2}, {28, 3}, {31, 2},
    {33, 2}, {35, 2}, {37, 4}, {41, 2}, {43, 2}, {45, 2}, {47, 2}, {49, 5}, {55, 1}, {59, 4},
};
constexpr field f_year{0, 4}, f_month{5, 2}, f_day{8, 2}, f_hour{11, 2}, f_min{14, 2}, f_sec{17, 2},
    f_wday{25, 1}, f_week{26, 2}, f_yday{28, 3}, f_nmonth{31, 2}, f_nday{33, 2}, f_nhour{35, 2},
    f_uyear{37, 4}, f_umonth{41, 2}, f_uday{43, 2}, f_uhour{45, 2}, f_umin{47, 2}, f_mjd{49, 5},
    f_dut1{55, 1}, f_delay{59, 4}, f_leapmonth{57, 2};
constexpr size_t c_mark = 13, c_zone = 20, c_dut1sign = 54, c_leap = 56, c_seq = 63, c_text = 64,
                 c_marker = 77;

bool isdigit_(char c) { return c >= '0' && c <= '9'; }

unsigned num(std::string_view s, field f) {
  unsigned v = 0;
  for (size_t i = 0; i < f.width; ++i) v = v * 10 + static_cast<unsigned>(s[f.col + i] - '0');
  return v;
}

struct zone_entry {
  const char* name;
  int offset_min;
  bool summer;
};
// Names the centres send (the German abbreviations PTB prefers beside the English ones).
constexpr zone_entry zones[] = {
    {"MEZ", 60, false},  {"CET", 60, false},  {"MESZ", 120, true}, {"CEST", 120, true},
    {"GMT", 0, false},   {"UTC", 0, false},   {"WET", 0, false},   {"WEZ", 0, false},
    {"BST", 60, true},   {"WEST", 60, true},  {"WESZ", 60, true},  {"EET", 120, false},
    {"OEZ", 120, false}, {"EEST", 180, true}, {"OESZ", 180, true},
};

const zone_entry* find_zone(std::string_view name) {
  for (const zone_entry& z : zones)
    if (name == z.name) return &z;
  return nullptr;
}

bool real_date(int64_t y, unsigned m, unsigned d) {
  return m >= 1 && m <= 12 && d >= 1 && d <= eurocal::month_length(y, m);
}

// The leap-second notice's month digits: two digits, or two spaces where no notice is given.
bool leap_fields(std::string_view s, char* dir, unsigned* month) {
  const char d = s[c_leap];
  const char m0 = s[f_leapmonth.col], m1 = s[f_leapmonth.col + 1];
  if (d == '0' || d == ' ') {
    if (!((m0 == ' ' && m1 == ' ') || (isdigit_(m0) && isdigit_(m1)))) return false;
    *dir = 0;
    *month = 0;
    return true;
  }
  if ((d != '+' && d != '-') || !isdigit_(m0) || !isdigit_(m1)) return false;
  *dir = d;
  *month = num(s, f_leapmonth);
  return true;
}

}  // namespace

const char* refusal_name(refusal r) {
  switch (r) {
    case refusal::none:
      return "none";
    case refusal::length:
      return "length";
    case refusal::framing:
      return "framing";
    case refusal::not_digit:
      return "not_digit";
    case refusal::range:
      return "range";
    case refusal::zone:
      return "zone";
    case refusal::local_utc:
      return "local_utc";
    case refusal::calendar:
      return "calendar";
    case refusal::mjd:
      return "mjd";
    case refusal::marker:
      return "marker";
  }
  return "?";
}

refusal parse(std::string_view s, line* out) {
  if (s.size() == text_length + 2) {
    if (s[text_length] != '\r' || s[text_length + 1] != '\n') return refusal::length;
    s = s.substr(0, text_length);
  }
  if (s.size() != text_length) return refusal::length;
  if (s[c_marker] != '*' && s[c_marker] != '#') return refusal::marker;
  for (size_t i = 0; i < sizeof fixed_cols / sizeof fixed_cols[0]; ++i)
    if (s[fixed_cols[i]] != fixed_chars[i]) return refusal::framing;
  for (size_t i = c_zone; i < c_zone + 4; ++i)
    if (s[i] < ' ' || s[i] > '~') return refusal::framing;
  for (size_t i = c_seq; i < c_marker; ++i)
    if (static_cast<unsigned char>(s[i]) < ' ' || s[i] == 0x7f) return refusal::framing;
  const char mark = s[c_mark];
  if (mark != ':' && mark != 'A' && mark != 'B') return refusal::framing;
  for (const field& f : digit_fields)
    for (size_t i = 0; i < f.width; ++i)
      if (!isdigit_(s[f.col + i])) return refusal::not_digit;
  const char sign = s[c_dut1sign];
  if (sign != '+' && sign != '-' && sign != ' ') return refusal::not_digit;
  line l{};
  if (!leap_fields(s, &l.leap, &l.leap_month)) return refusal::not_digit;

  l.local = {num(s, f_year), num(s, f_month), num(s, f_day),
             num(s, f_hour), num(s, f_min),   num(s, f_sec)};
  const int64_t uy = num(s, f_uyear);
  const unsigned um = num(s, f_umonth), ud = num(s, f_uday), uh = num(s, f_uhour),
                 umin = num(s, f_umin);
  l.next_month = num(s, f_nmonth);
  l.next_day = num(s, f_nday);
  l.next_hour = num(s, f_nhour);
  const civil_time& t = l.local;
  const bool next_none = l.next_month == 0 && l.next_day == 0 && l.next_hour == 0;
  if (!real_date(t.year, t.month, t.day) || t.hour > 23 || t.minute > 59 || t.second > 60 ||
      !real_date(uy, um, ud) || uh > 23 || umin > 59 ||
      (!next_none && (l.next_month < 1 || l.next_month > 12 || l.next_day < 1 || l.next_day > 31 ||
                      l.next_hour > 23)) ||
      l.leap_month > 12 || (l.leap != 0 && l.leap_month == 0))
    return refusal::range;
  // 23:59:60 UTC on the last day of a month is the only second 60.
  if (t.second == 60 && (uh != 23 || umin != 59 || ud != eurocal::month_length(uy, um)))
    return refusal::range;

  size_t zend = c_zone + 4;
  while (zend > c_zone && s[zend - 1] == ' ') --zend;
  l.zone = std::string(s.substr(c_zone, zend - c_zone));
  const zone_entry* z = find_zone(l.zone);
  l.zone_known = z != nullptr;
  if (z != nullptr && ((mark == 'A' && !z->summer) || (mark == 'B' && z->summer)))
    return refusal::zone;

  // Local minus UTC, both read as a naive count of seconds (second 60 alike in both).
  l.utc_days = calendar::days_from_civil(uy, um, ud);
  l.utc_sec = uh * 3600 + umin * 60 + t.second;
  const int64_t local_s =
      calendar::days_from_civil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60;
  const int64_t utc_s = l.utc_days * 86400 + uh * 3600 + umin * 60;
  const int64_t diff = local_s - utc_s;
  if (diff % 900 != 0 || diff > 14 * 3600 || diff < -14 * 3600) return refusal::local_utc;
  l.offset_min = static_cast<int>(diff / 60);
  if (z != nullptr && l.offset_min != z->offset_min) return refusal::local_utc;

  const int64_t ldays = calendar::days_from_civil(t.year, t.month, t.day);
  if (num(s, f_wday) != eurocal::iso_weekday(ldays) ||
      num(s, f_week) != eurocal::iso_week(t.year, t.month, t.day) ||
      num(s, f_yday) != eurocal::day_of_year(t.year, t.month, t.day))
    return refusal::calendar;

  l.mjd = num(s, f_mjd);
  if (l.mjd != eurocal::mjd_from_days(l.utc_days) % 100000) return refusal::mjd;
  l.mjd = eurocal::mjd_from_days(l.utc_days);

  l.hour_mark = mark;
  const int dut1 = static_cast<int>(num(s, f_dut1));
  l.dut1_tenths = sign == '-' ? -dut1 : dut1;
  l.delay_tenth_ms = num(s, f_delay);
  l.mark = s[c_marker] == '#' ? marker::measured : marker::assumed;
  l.text_seq = s[c_seq];
  l.text = std::string(s.substr(c_text, c_marker - c_text));
  *out = l;
  return refusal::none;
}

bool follows(const line& prev, const line& next) {
  int64_t days = prev.utc_days;
  unsigned sec = prev.utc_sec + 1;
  const calendar::civil d = calendar::civil_from_days(prev.utc_days);
  const bool month_end =
      d.day == eurocal::month_length(d.year, d.month) && prev.leap_month == d.month;
  if (prev.utc_sec == 86400) {
    days += 1;
    sec = 0;
  } else if (prev.utc_sec == 86399 && !(month_end && prev.leap == '+')) {
    days += 1;
    sec = 0;
  } else if (prev.utc_sec == 86398 && month_end && prev.leap == '-') {
    days += 1;
    sec = 0;
  }
  return next.utc_days == days && next.utc_sec == sec;
}

}  // namespace euro
