// The command line: options introduced by "/" with a case-insensitive letter and the value
// joined to it (/T25), GNU-style long options with the value after "=" or in the next word
// (--timeout=25, --timeout 25), -h and -V, and the telephone number. Every word is either one
// of these or refused.
#include "driver/cmdline.h"

#include <cstring>

#include "driver/optiontable.h"
#include "driver/optvalues.h"

namespace {

struct lineread {
  runsettings& s;
  cmdlineread out;
  int i_fallbacks = 0;  // fallback numbers given so far on the command line
};

bool refuse(lineread& r, const char* c_arg, const std::string& c_why) {
  r.out.what = parse_refused;
  r.out.c_error = shownvalue(c_arg) + ": " + c_why;
  return false;
}

// Applies one row with its value (nullptr for a flag). False when the reading stops here.
bool apply(lineread& r, const optionrow& row, const char* c_arg, const char* c_value) {
  switch (row.act) {
    case act_help:
      r.out.what = parse_help;
      return false;
    case act_version:
      r.out.what = parse_version;
      return false;
    case act_check:
      r.out.i_check = 1;
      return true;
    case act_config:
      if (c_value[0] == '\0' || std::strlen(c_value) >= sizeof r.s.c_config) {
        return refuse(r, c_arg, "must be the configuration file's path");
      }
      std::strcpy(r.s.c_config, c_value);
      r.s.i_configgiven = 1;
      return true;
    case act_set:
      break;
  }
  if (row.set == setfallback && r.i_fallbacks++ == 0) r.s.i_nfallbacks = 0;
  const std::string c_why = row.set(r.s, c_value);
  return c_why.empty() || refuse(r, c_arg, c_why);
}

// "/X...": the letter's option; the value is the rest, ignored after a flag's letter.
bool slashoption(lineread& r, const char* c_arg) {
  const optionrow* row = c_arg[1] ? rowofletter(c_arg[1]) : nullptr;
  if (row == nullptr) return refuse(r, c_arg, "unknown option (zavtime --help lists them)");
  return apply(r, *row, c_arg, row->i_takesvalue ? c_arg + 2 : nullptr);
}

// "--word", "--word=value" or "--word value" (the next argument, which i_next then passes).
bool longoption(lineread& r, const char* c_arg, const char* c_next, int& i_next) {
  const char* c_eq = std::strchr(c_arg, '=');
  const std::string c_name = c_eq ? std::string(c_arg, c_eq) : std::string(c_arg);
  const optionrow* row = rowoflong(c_name.c_str());
  if (row == nullptr) return refuse(r, c_arg, "unknown option (zavtime --help lists them)");
  if (!row->i_takesvalue) {
    if (c_eq) return refuse(r, c_arg, "takes no value");
    return apply(r, *row, c_arg, nullptr);
  }
  if (c_eq) return apply(r, *row, c_arg, c_eq + 1);
  if (c_next == nullptr) return refuse(r, c_arg, "needs a value");
  i_next = 1;
  return apply(r, *row, (c_name + " " + c_next).c_str(), c_next);
}

// "-h", "-V": a single letter after one "-"; any other word beginning with "-" is refused.
bool shortoption(lineread& r, const char* c_arg) {
  const optionrow* row = c_arg[1] && !c_arg[2] ? rowofshort(c_arg[1]) : nullptr;
  if (row == nullptr) {
    return refuse(r, c_arg,
                  "unknown option (zavtime --help lists them; a number never begins with -)");
  }
  return apply(r, *row, c_arg, nullptr);
}

}  // namespace

cmdlineread readcommandline(runsettings& s, int i_n, char** c_s) {
  lineread r{s, {}};
  for (int i = 1; i < i_n; i++) {
    const char* c_arg = c_s[i];
    int i_next = 0;
    bool b_goon = true;
    if (c_arg[0] == '/') {
      b_goon = slashoption(r, c_arg);
    } else if (c_arg[0] == '-' && c_arg[1] == '-') {
      b_goon = longoption(r, c_arg, i + 1 < i_n ? c_s[i + 1] : nullptr, i_next);
    } else if (c_arg[0] == '-') {
      b_goon = shortoption(r, c_arg);
    } else if (c_arg[0] != '\0') {  // an empty argument is no number to dial
      const std::string c_why = setnumber(s, c_arg);
      b_goon = c_why.empty() || refuse(r, c_arg, "telephone number " + c_why);
    }
    if (!b_goon) return r.out;
    i += i_next;
  }
  return r.out;
}
