// zavtime on a real terminal: a tmux pane runs zavline -- zavtime while the test types keys
// into it. Esc in the convergence loop ends the call with code 0; an arrow key does not; and
// the pane's terminal settings (stty -g) are the same after every end as before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/linerun.h"
#include "support/tempdir.h"
#include "support/testutil.h"

namespace {

struct keystep {
  const char* after;    // wait until stdout holds this text ...
  size_t times;         // ... this many times,
  const char* key;      // then send this tmux key name
  const char* not_yet;  // nullptr, or a text that must not be on stdout when the key is sent
};

struct termcase {
  const char* name;
  std::vector<std::string> args;  // zavtime's
  std::vector<keystep> keys;
  int code;
  std::vector<std::string> shown;  // on stdout, in order
};

const termcase kCases[] = {
    {"EscInConvergenceLoopAfterArrow",
     {"01632960000", "/E0", "/T40"},
     {{" PC is ", 1, "Up", nullptr}, {" PC is ", 3, "Escape", "User Exit"}},
     0,
     {" Press Esc to Terminate \n", " PC is ", " PC is ", " PC is ", " User Exit \n",
      " Terminating -  Call duration was approximately "}},
    {"CtrlCWhileDialling",
     {"01632960000"},
     {{" Modem is There [", 1, "C-c", nullptr}},
     1,
     {" Connecting to modem ... "}},
    {"CallConverges", {"01632960000"}, {}, 0, {" Time precision (   0.500) reached"}},
};

void PrintTo(const termcase& c, std::ostream* os) { *os << c.name; }

bool have_tmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

class E2ETerminal : public ::testing::TestWithParam<termcase> {
 protected:
  void TearDown() override {
    if (started_) tmux("kill-server");
  }
  // Runs tmux on this test's own server socket; true when it succeeded.
  bool tmux(const std::string& what) {
    const std::string cmd =
        "env -u TMUX tmux -f /dev/null -S '" + dir_.file("sock") + "' " + what + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }
  // Waits up to `limit_s` for `name` to hold `text` `times` times.
  bool wait_for(const std::string& name, const std::string& text, size_t times, double limit_s) {
    const double until = support::mono_s() + limit_s;
    while (support::mono_s() < until) {
      if (dir_.exists(name) && support::count(dir_.read(name), text) >= times) return true;
      usleep(100 * 1000);
    }
    return false;
  }
  void write_script(const termcase& c) {
    std::string args;
    for (const std::string& a : c.args) args += " '" + a + "'";
    dir_.write("lock/.keep", "");
    dir_.write("run.sh", "cd '" + dir_.path() + "'\n" +
                             "trap 'true' INT\n"
                             "stty -g > before\n"
                             "ZAVTIME_LOCKDIR=lock '" ZAVLINE_BIN
                             "' --seed 3 --dial-time 2 --pc-error 30 -- '" ZAVTIME_BIN "'" +
                             args +
                             " > out 2> err\n"
                             "echo $? > code.tmp; mv code.tmp code\n"
                             "stty -g > after\n"
                             "echo done > finished\n");
  }
  support::TempDir dir_;
  bool started_ = false;
};

TEST_P(E2ETerminal, KeysAndTerminalSettings) {
  if (!have_tmux()) {
    GTEST_SKIP() << "tmux is not installed";
  }
  const termcase& c = GetParam();
  write_script(c);
  ASSERT_TRUE(tmux("new-session -d -s zav -x 132 -y 40 'sh " + dir_.file("run.sh") + "'"));
  started_ = true;

  for (const keystep& k : c.keys) {
    ASSERT_TRUE(wait_for("out", k.after, k.times, 90)) << dir_.read("out") << dir_.read("err");
    if (k.not_yet) {
      ASSERT_EQ(dir_.read("out").find(k.not_yet), std::string::npos) << k.key;
    }
    ASSERT_TRUE(tmux(std::string("send-keys -t zav ") + k.key));
  }
  ASSERT_TRUE(wait_for("finished", "done", 1, 120)) << dir_.read("out") << dir_.read("err");
  const std::string out = dir_.read("out");
  SCOPED_TRACE("stdout:\n" + out + "\nstderr:\n" + dir_.read("err"));

  EXPECT_EQ(std::atoi(dir_.read("code").c_str()), c.code);
  EXPECT_TRUE(support::inorder(out, c.shown));
  EXPECT_FALSE(dir_.read("before").empty());
  EXPECT_EQ(dir_.read("before"), dir_.read("after")) << "the terminal's settings changed";
}

INSTANTIATE_TEST_SUITE_P(E2E, E2ETerminal, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
