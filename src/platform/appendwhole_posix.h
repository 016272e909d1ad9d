// Writes that stay whole: the call log's lines, the transcript's entries, the state files' text.
#pragma once
#include <sys/types.h>

#include <cstddef>

// Writes all n bytes at p to fd (a short write goes on, EINTR is tried again); 0 or the
// failing write's errno (EIO for a write that wrote nothing). Signal-safe.
int write_whole(int fd, const char* p, size_t n);

// Appends n bytes whole or not at all, fd's file being `before` bytes long: after a failed
// write the file is cut back to that size when it has not grown by more than these bytes, so
// that the next writer's line starts a line of its own. 0 or the errno. Signal-safe.
int append_whole(int fd, const char* p, size_t n, off_t before);
