// A message for stderr while the console is in the middle of a line: on a shared screen (stdout
// and stderr the same pipe, terminal or file) the console line is ended first; on separate ones
// neither stream is touched.
#include "ground/console.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/console_posix.h"

namespace {

std::string drain(int fd) {
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

// Runs the console's calls in a child whose stdout and stderr are `out` and `err`.
void printinchild(int out, int err) {
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out, 1);
    dup2(err, 2);
    conprintf(" Measuring Loop Delay #");
    errline("COM1: the device went away (hung up)");
    conprintf(" Done \n");
    errline("at the start of a line");
    _exit(0);
  }
  int status;
  waitpid(pid, &status, 0);
}

TEST(Console, StderrMessagesStartALineOfTheirOwn) {
  int shared[2];
  ASSERT_EQ(pipe(shared), 0);
  printinchild(shared[1], shared[1]);
  close(shared[1]);
  EXPECT_EQ(drain(shared[0]),
            " Measuring Loop Delay #\n"
            "zavtime: COM1: the device went away (hung up)\n"
            " Done \n"
            "zavtime: at the start of a line\n");

  int out[2], err[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  printinchild(out[1], err[1]);
  close(out[1]);
  close(err[1]);
  EXPECT_EQ(drain(out[0]), " Measuring Loop Delay # Done \n");
  EXPECT_EQ(drain(err[0]),
            "zavtime: COM1: the device went away (hung up)\nzavtime: at the start of a line\n");
}

}  // namespace
