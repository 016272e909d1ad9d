// The configuration file: one "key = value" a line, blanks around both ignored; blank lines and
// lines whose first character other than a blank is "#" are comments (a "#" later in a line is
// part of the value, as modem commands hold it). Each key once, except fallback, which adds a
// number at each line. The first bad line refuses the whole file, by its name and line number.
#include "driver/configfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "driver/optiontable.h"
#include "driver/optvalues.h"

namespace {

constexpr size_t u_maxline = 1024;         // characters of one line
constexpr size_t u_maxfile = 64 * 1024;    // bytes of the whole file
constexpr const char* c_blanks = " \t\r";  // around keys and values; CR of a CR-LF line end
constexpr size_t u_maxshown = 40;          // characters of a line or key that a refusal shows

// A piece of the file as a refusal shows it: escaped, and cut after u_maxshown characters.
std::string shown(const std::string& c_text) {
  if (c_text.size() <= u_maxshown) return shownvalue(c_text);
  return shownvalue(c_text.substr(0, u_maxshown)) + "...";
}

std::string trimmed(const std::string& c_text) {
  const size_t u_first = c_text.find_first_not_of(c_blanks);
  if (u_first == std::string::npos) return "";
  return c_text.substr(u_first, c_text.find_last_not_of(c_blanks) - u_first + 1);
}

// One line's reading: "" when it is applied (or a comment), else the reason.
std::string readline(runsettings& s, const std::string& c_line, std::vector<int>& i_seenat,
                     int i_lineno) {
  const std::string c_body = trimmed(c_line);
  if (c_body.empty() || c_body[0] == '#') return "";
  if (c_line.size() > u_maxline) return "line too long (at most 1024 characters)";
  const size_t u_eq = c_body.find('=');
  if (u_eq == std::string::npos) return "not a \"key = value\" line: " + shown(c_body);
  const std::string c_key = trimmed(c_body.substr(0, u_eq));
  const std::string c_value = trimmed(c_body.substr(u_eq + 1));
  const optionrow* row = rowofkey(c_key.c_str());
  if (row == nullptr) return "unknown key \"" + shown(c_key) + "\" (zavtime.conf(5) lists them)";
  if (c_value.find('\0') != std::string::npos) return c_key + ": holds a NUL character";
  int& i_seen = i_seenat[static_cast<size_t>(row - optionrows())];
  if (i_seen != 0 && row->set != setfallback) {
    return c_key + ": given twice (first on line " + std::to_string(i_seen) + ")";
  }
  if (i_seen == 0 && row->set == setfallback) s.i_nfallbacks = 0;  // the file's replace any
  i_seen = i_lineno;
  const std::string c_why = row->set(s, c_value.c_str());
  return c_why.empty() ? "" : c_key + ": " + c_why;
}

// Opens the file without waiting (a FIFO or a terminal at the path would block the read) and
// only when it is a regular file. nullptr with c_why set, or empty for a default file missing.
std::FILE* openconfig(const char* c_path, int i_named, std::string& c_why) {
  const int fd = open(c_path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT || i_named) {
      c_why = shownvalue(c_path) + ": cannot read the configuration (" + std::strerror(errno) + ")";
    }
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    c_why = shownvalue(c_path) + ": cannot read the configuration (not a regular file)";
    return nullptr;
  }
  std::FILE* f = fdopen(fd, "r");
  if (f == nullptr) {
    c_why = shownvalue(c_path) + ": cannot read the configuration (" + std::strerror(errno) + ")";
    close(fd);
  }
  return f;
}

}  // namespace

std::string readconfigtext(runsettings& s, const std::string& c_text, const char* c_name) {
  std::vector<int> i_seenat(noptionrows(), 0);
  size_t u_start = 0;
  for (int i_lineno = 1; u_start < c_text.size(); i_lineno++) {
    size_t u_end = c_text.find('\n', u_start);
    if (u_end == std::string::npos) u_end = c_text.size();
    const std::string c_why =
        readline(s, c_text.substr(u_start, u_end - u_start), i_seenat, i_lineno);
    if (!c_why.empty()) return shownvalue(c_name) + ":" + std::to_string(i_lineno) + ": " + c_why;
    u_start = u_end + 1;
  }
  return "";
}

std::string readconfigfile(runsettings& s, const char* c_path, int i_named) {
  std::string c_why;
  std::FILE* f = openconfig(c_path, i_named, c_why);
  if (f == nullptr) return c_why;
  std::string c_text;
  char c_buf[4096];
  size_t u_got = 0;
  while ((u_got = std::fread(c_buf, 1, sizeof c_buf, f)) > 0 && c_text.size() <= u_maxfile) {
    c_text.append(c_buf, u_got);
  }
  const int i_error = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (i_error != 0) {
    return shownvalue(c_path) + ": cannot read the configuration (" + std::strerror(i_error) + ")";
  }
  if (c_text.size() > u_maxfile) {
    return shownvalue(c_path) + ": too large for a configuration (at most 64 KiB)";
  }
  return readconfigtext(s, c_text, c_path);
}
