// A message for stderr while the console is in the middle of a line: on a shared screen (stdout
// and stderr the same pipe, terminal or file) the console line is ended first; on separate ones
// neither stream is touched. A console that takes nothing (a pipe nobody reads) never holds the
// program up: its text is dropped.
#include "ground/console.h"

#include <fcntl.h>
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

// A stdout pipe that is full takes nothing: conprintf returns at once and drops its text; once
// read, the console shows again. The child fails by SIGALRM when a print waits.
TEST(Console, AConsoleThatTakesNothingIsNotWaitedFor) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  const int flags = fcntl(p[1], F_GETFL);
  ASSERT_EQ(fcntl(p[1], F_SETFL, flags | O_NONBLOCK), 0);
  const std::string block(4096, 'f');
  while (write(p[1], block.data(), block.size()) > 0) {
  }
  while (write(p[1], "f", 1) > 0) {
  }
  ASSERT_EQ(fcntl(p[1], F_SETFL, flags), 0);  // the program's stdout blocks as usual
  int ready[2], drained[2];  // the child's print returned; the parent read the pipe empty
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(drained), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], 1);
    alarm(5);
    conprintf(" PC is fast by   0.2177 secs. \n");
    (void)!write(ready[1], "1", 1);
    char c;
    (void)!read(drained[0], &c, 1);
    conprintf(" Shown \n");
    _exit(0);
  }
  close(ready[1]);  // a child that dies waiting ends the read below
  close(drained[0]);
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);  // the first print returned while the pipe was full
  std::string got;
  char buf[4096];
  ssize_t n;
  fcntl(p[0], F_SETFL, O_NONBLOCK);
  while ((n = read(p[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  ASSERT_EQ(write(drained[1], "1", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the print waited for the full pipe";
  close(p[1]);
  fcntl(p[0], F_SETFL, 0);
  while ((n = read(p[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(got.find("PC is fast"), std::string::npos);
  EXPECT_NE(got.find(" Shown \n"), std::string::npos);
  close(p[0]);
  close(ready[0]);
  close(drained[1]);
}

}  // namespace
