// The options in the help text's order: the /X letters first, as they always were, then the long
// options, then the keys that only the configuration file has. A row is filled by field; an
// absent spelling (0 or nullptr) is one the option does not have.
#include "driver/optiontable.h"

#include <cctype>
#include <cstring>

#include "driver/optvalues.h"

namespace {

constexpr int i_flag = 0;
constexpr int i_value = 1;

const optionrow rows[] = {
    // letter, long, short, key, value, help, default, action, setter
    {'?', nullptr, 0, nullptr, i_flag, "    /?  -> Show this Help Screen \n", "", act_help,
     nullptr},
    {'H', nullptr, 0, nullptr, i_flag, "    /H  -> Show this Help Screen \n", "", act_help,
     nullptr},
    {'S', nullptr, 0, "short", i_flag, "    /S  -> short-form output (default NO) \n", "", act_set,
     setshort},
    {'P', nullptr, 0, "prefix", i_value, "    /Pmodem_initialisation_string (def. %s) \n",
     "ATV1E0Q0DT", act_set, setprefix},
    {'C', nullptr, 0, nullptr, i_value, "    /Cport_no (default %s) \n", "1", act_set, setport},
    {'I', nullptr, 0, "irq", i_value, "    /Ihardware_interrupt (def. %s for port 1,2,3,4) \n",
     "4,3,4,3", act_set, setirq},
    {'B', nullptr, 0, "bios", i_flag,
     "    /B  -> set BIOS time only in convergence loop \n"
     "             (default: set PC clock always) \n",
     "", act_set, setbios},
    {'T', nullptr, 0, nullptr, i_value, "    /Tmain_loop_timeout in seconds (default %3s) \n", "50",
     act_set, settimeout},
    {'E', nullptr, 0, nullptr, i_value, "    /Eaccuracy_required (millisec) (default %4s) \n",
     "500", act_set, setaccuracy},
    {'W', nullptr, 0, "before_midnight", i_value,
     "    /Wtime (secs) to wait before midnight (default %3s)\n", "15", act_set, setbeforemidnight},
    {'A', nullptr, 0, "abort_before_midnight", i_flag,
     "    /Aabort rather than wait for midnight \n", "", act_set, setabort},
    {'+', nullptr, 0, nullptr, i_value, "    /+local_time_zone_advance (hours or hours:minutes) \n",
     "", act_set, setzoneahead},
    {'-', nullptr, 0, nullptr, i_value,
     "    /-local_time_zone_retard (hours or hours:minutes) \n"
     "              (e.g. /+2 or /-1:30) \n",
     "", act_set, setzonebehind},
    {0, "--help", 'h', nullptr, i_flag, "    --help, -h -> Show this Help Screen \n", "", act_help,
     nullptr},
    {0, "--version", 'V', nullptr, i_flag, "    --version, -V -> Show the program's version \n", "",
     act_version, nullptr},
    {'M', nullptr, 0, "marker_advance", i_value,
     "    /Mmarker_advance of the time unit (millisec) (default %s) \n", "0", act_set, setmarker},
    {'Q', nullptr, 0, nullptr, i_flag,
     "    /Q  -> measure the PC clock's error only, set nothing \n", "", act_set, setmeasure},
    {'N', nullptr, 0, nullptr, i_value,
     "    /Nshm_unit (0-3, default 0) or socket_path -> feed an NTP daemon until the /T time-out, "
     "set nothing \n",
     "", act_set, setfeed},
    {'D', nullptr, 0, "direct", i_flag,
     "    /D  -> direct: the time source wired to the port, no modem, no number \n", "", act_set,
     setdirect},
    {'F', nullptr, 0, nullptr, i_value,
     "    /Fnumber -> a fallback number, dialled when a call fails (may be repeated) \n", "",
     act_set, setfallback},
    {'U', nullptr, 0, nullptr, i_value, "    /Uservice -> the time service: %2$s (default %1$s) \n",
     "unit", act_set, setservice},
    {'R', nullptr, 0, "speed", i_value,
     "    /Rbaud -> the port's speed: 300 to 9600 (default: the service's) \n", "", act_set,
     setspeed},
    {0, "--device", 0, "device", i_value,
     "    --device path -> the port's device, e.g. /dev/ttyACM0 (as /Cpath) \n", "", act_set,
     setdevice},
    {0, "--service", 0, "service", i_value, "    --service name -> as /U (default %s) \n", "unit",
     act_set, setservice},
    {0, "--number", 0, "number", i_value, "    --number number -> the telephone number \n", "",
     act_set, setnumber},
    {0, "--fallback", 0, "fallback", i_value, "    --fallback number -> as /F (may be repeated) \n",
     "", act_set, setfallback},
    {0, "--accuracy", 0, "accuracy", i_value, "    --accuracy ms -> as /E (default %s) \n", "500",
     act_set, setaccuracy},
    {0, "--timeout", 0, "timeout", i_value, "    --timeout s -> as /T (default %s) \n", "50",
     act_set, settimeout},
    {0, "--measure", 0, "measure", i_flag, "    --measure -> as /Q \n", "", act_set, setmeasure},
    {0, "--feed", 0, "feed", i_value, "    --feed unit|path -> as /N \n", "", act_set, setfeed},
    {0, "--config", 0, nullptr, i_value,
     "    --config path -> the configuration file, read first (default %s) \n", "/etc/zavtime.conf",
     act_config, nullptr},
    {0, "--check", 0, nullptr, i_flag,
     "    --check -> check the configuration and the device, dial nothing \n", "", act_check,
     nullptr},
    {0, "--status", 0, nullptr, i_flag,
     "    --status -> show the clock's predicted error from the past calls, dial nothing \n", "",
     act_set, setstatus},
    {0, "--when-due", 0, "when_due", i_value,
     "    --when-due ms -> call only when the clock's predicted error passes ms within the hour \n",
     "", act_set, setwhendue},
    // Keys of the configuration file only.
    {0, nullptr, 0, "zone", i_value, nullptr, "", act_set, setzone},
    {0, nullptr, 0, "log", i_value, nullptr, "", act_set, setlog},
    {0, nullptr, 0, "state", i_value, nullptr, "", act_set, setstate},
    {0, nullptr, 0, "redial_gap", i_value, nullptr, "30", act_set, setredialgap},
    {0, nullptr, 0, "redial_max_failures", i_value, nullptr, "4", act_set, setredialmaxfail},
    {0, nullptr, 0, "redial_hold", i_value, nullptr, "7200", act_set, setredialhold},
    {0, nullptr, 0, "redial_max_calls", i_value, nullptr, "10", act_set, setredialmaxcalls},
    {0, nullptr, 0, "redial_window", i_value, nullptr, "1800", act_set, setredialwindow},
};

template <typename match>
const optionrow* findrow(match m) {
  for (const optionrow& r : rows) {
    if (m(r)) return &r;
  }
  return nullptr;
}

}  // namespace

const optionrow* optionrows() { return rows; }
size_t noptionrows() { return sizeof rows / sizeof rows[0]; }

const optionrow* rowofletter(char c_letter) {
  const char c_upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c_letter)));
  if (c_upper == 0) return nullptr;
  return findrow([&](const optionrow& r) { return r.c_letter == c_upper; });
}

const optionrow* rowoflong(const char* c_long) {
  return findrow(
      [&](const optionrow& r) { return r.c_long && std::strcmp(r.c_long, c_long) == 0; });
}

const optionrow* rowofshort(char c_short) {
  if (c_short == 0) return nullptr;
  return findrow([&](const optionrow& r) { return r.c_short == c_short; });
}

const optionrow* rowofkey(const char* c_key) {
  return findrow([&](const optionrow& r) { return r.c_key && std::strcmp(r.c_key, c_key) == 0; });
}
