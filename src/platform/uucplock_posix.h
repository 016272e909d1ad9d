// The UUCP lock file that serial programs share: DIR/LCK..<device's base name>, holding the
// owner's PID as ten characters right-aligned and a newline.
#pragma once
#include <sys/types.h>

#include <string>

namespace serial {

enum class LockResult {
  kTaken,    // the lock file is ours
  kSkipped,  // the folder is missing or not writable: go on without a lock file
  kBusy,     // a running process holds it
};

// The lock folder: $ZAVTIME_LOCKDIR, by default /var/lock.
std::string lock_dir();

// DIR/LCK..<base name of device>, e.g. /var/lock/LCK..ttyS0.
std::string lock_path(const std::string& dir, const std::string& device);

// The lock file's text for `pid`: "%10d\n".
std::string lock_text(pid_t pid);

// The PID that a lock file's text names (blanks around it allowed), or 0 when it names none.
pid_t lock_owner(const std::string& text);

// Takes the lock at `path` for `pid`, written atomically (temporary file, then link). A lock
// whose PID runs no more, or that names no PID, is stale: it is removed and the lock taken.
// kBusy sets *owner to the live holder's PID.
LockResult take_lock(const std::string& path, pid_t pid, pid_t* owner);

// Removes the lock at `path` when it names `pid`.
void release_lock(const std::string& path, pid_t pid);

}  // namespace serial
