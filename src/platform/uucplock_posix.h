// The UUCP lock file that serial programs share: DIR/LCK..<device's base name>, holding the
// owner's PID as ten characters right-aligned and a newline. Other programs' locks are read in
// every form they are written: that text with CR LF, or followed by the program's and user's
// names, and the old 4-byte binary PID.
#pragma once
#include <sys/types.h>

#include <string>

namespace serial {

enum class LockResult {
  kTaken,       // the lock file is ours
  kSkipped,     // the folder is missing or not writable: go on without a lock file
  kBusy,        // a running process holds it
  kRefused,     // something other than a readable regular file is at the lock path: left alone
  kUnwritable,  // the folder takes files, but not the lock's text (a file-size limit, a full disk)
};

// The lock folder: $ZAVTIME_LOCKDIR, by default /var/lock.
std::string lock_dir();

// The device's real path, every symbolic link resolved, so that all paths to one tty take
// one lock; the path as given when it cannot be resolved (it does not exist).
std::string real_device(const std::string& device);

// DIR/LCK..<base name of device>, e.g. /var/lock/LCK..ttyS0 (device as given: resolve it
// with real_device first).
std::string lock_path(const std::string& dir, const std::string& device);

// The lock file's text for `pid`: "%10d\n".
std::string lock_text(pid_t pid);

// The PID that a lock file's content names: the leading decimal number of at most ten digits
// (blanks before it; after it the end or a blank, CR or LF, then anything), or, for exactly four
// bytes with a NUL among them (no text lock has one), a binary PID up to 2^22 in the machine's
// byte order; 0 when it names none.
pid_t lock_owner(const std::string& text);

// Takes the lock at `path` for `pid`, written atomically (temporary file, then link). The
// lock path is opened without following a link and without blocking. Only a lock whose PID is
// read and whose process is gone (no such process) is stale: it is removed and the lock taken.
// An empty lock (being written) is read again for about a second. kBusy sets *owner to the
// live holder's PID, or to 0 with *why saying why the lock counts as held ("stayed empty",
// "holds no readable PID"); kUnwritable sets *why to the write's reason ("File too large");
// kRefused sets *why to what is there (e.g. "a FIFO", "a directory",
// "a symbolic link").
LockResult take_lock(const std::string& path, pid_t pid, pid_t* owner, std::string* why);

// Removes the lock at `path` when it is a regular file that names `pid`.
void release_lock(const std::string& path, pid_t pid);

}  // namespace serial
