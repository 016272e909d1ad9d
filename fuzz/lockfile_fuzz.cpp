// Property: the UUCP lock's reader takes any content without a crash or undefined behaviour; the
// PID it reads is the content's leading number (after blanks, before the end or a blank, CR or
// LF) or, for four bytes with a NUL among them, the binary PID; a PID in ten characters is read
// whatever follows its separator (the names some programs add, CR LF). And a content that names
// no PID is never stale: taking the lock refuses it as held and leaves the file as it was; one
// that names a PID is taken exactly when that process is gone.
//
// Input: the lock file's content; its first five bytes also make a PID and a separator for the
// ten-character forms, the rest what follows them.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzzcheck.h"
#include "platform/uucplock_posix.h"

namespace {

using fuzz::require;

bool binary_form(const std::string& text) {
  return text.size() == 4 && text.find('\0') != std::string::npos;
}

// True when `pid` is the leading number of `text` as the reader's contract words it.
bool leading_number(const std::string& text, pid_t pid) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return false;
  while (i < text.size() && text[i] == '0') i++;
  const std::string digits = std::to_string(pid);
  if (text.compare(i, digits.size(), digits) != 0) return false;
  i += digits.size();
  return i == text.size() || text[i] == ' ' || text[i] == '\t' || text[i] == '\r' ||
         text[i] == '\n';
}

bool gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// The lock's path in a temporary folder of this run, removed at its end.
const std::string& lock_file() {
  static char dir[] = "/tmp/zavfuzz-lock.XXXXXX";
  static const std::string path = [] {
    require(mkdtemp(dir) != nullptr, "a temporary folder for the lock");
    std::atexit([] { rmdir(dir); });
    return std::string(dir) + "/LCK..ttyFUZZ";
  }();
  return path;
}

std::string read_back(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Takes the lock over `text` and checks the outcome against what the text names.
void check_take(const std::string& text, pid_t named) {
  const std::string& path = lock_file();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  const bool gone_before = named > 0 && gone(named);
  pid_t owner = -1;
  std::string why;
  const serial::LockResult r = serial::take_lock(path, getpid(), &owner, &why);
  if (named == 0) {
    require(r == serial::LockResult::kBusy && owner == 0 && !why.empty(),
            "a lock naming no PID is held, not stale");
    require(read_back(path) == text, "a lock naming no PID is left as it was");
  } else if (gone_before == gone(named)) {  // the process did not end meanwhile
    if (gone_before) {
      require(r == serial::LockResult::kTaken, "a lock whose process is gone is taken");
      require(read_back(path) == serial::lock_text(getpid()), "the lock taken names us");
    } else {
      require(r == serial::LockResult::kBusy && owner == named, "a live holder keeps its lock");
    }
  }
  unlink(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const pid_t pid = serial::lock_owner(text);
  require(pid >= 0, "a PID or 0");
  if (binary_form(text)) {
    int32_t bin;
    std::memcpy(&bin, text.data(), sizeof bin);
    require(pid == 0 || pid == bin, "the binary form's PID is its four bytes");
  } else if (pid > 0) {
    require(leading_number(text, pid), "the PID read is the leading number");
  }

  if (size >= 5) {
    uint32_t raw;
    std::memcpy(&raw, data, sizeof raw);
    const pid_t want = static_cast<pid_t>(raw % 0x7FFFFFFFu) + 1;
    static const char* const kSeparators[] = {"\n", "\r\n", " ", "\t"};
    std::string form = serial::lock_text(want);
    form.pop_back();  // the newline: the separator takes its place
    form += kSeparators[data[4] % 4];
    form.append(text, 5, std::string::npos);
    require(serial::lock_owner(form) == want, "a ten-character PID is read whatever follows it");
  }

  if (size > 0 && size <= 64) check_take(text, pid);  // the reader looks at 64 bytes
  return 0;
}
