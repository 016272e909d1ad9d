// The port's receive latency on a pseudo-terminal standing in for a UART or a USB-serial adapter:
// a fake sysfs tree under a temporary folder ($ZAVTIME_SYSFS) holds the device's attributes.
// Every setting changed at the open is put back at every end (the close, _asiexit, a signal); one
// that cannot be changed gives one line and stays; one that is missing is left alone.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/serial.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "ground/portpath.h"
#include "platform/exitguard_posix.h"
#include "platform/porttune_posix.h"
#include "support/ptyfixture.h"

namespace {

using namespace support;

class PortTune : public PtyPort {
 protected:
  void SetUp() override {
    PtyPort::SetUp();
    name_ = slave_.substr(slave_.rfind('/') + 1);  // the tty's name in the tree: its base name
    setenv("ZAVTIME_SYSFS", dir_.file("sys").c_str(), 1);
  }
  void TearDown() override {
    PtyPort::TearDown();
    unsetenv("ZAVTIME_SYSFS");
    serial::set_serial_flags_ops(nullptr);
  }

 public:
  std::string tty(const std::string& rest) const { return "sys/class/tty/" + name_ + rest; }
  std::string usb(const std::string& rest) const {
    return "sys/bus/usb-serial/devices/" + name_ + rest;
  }
  // A 16550A with its receive trigger at `trigger`, driven by serial8250.
  void uart(const std::string& trigger) {
    dir_.write(tty("/type"), "4\n");
    dir_.write(tty("/rx_trig_bytes"), trigger + "\n");
    driver(tty("/device"), "serial8250");
  }
  // An FTDI adapter with its latency timer at `ms`; none when ms is empty.
  void ftdi(const std::string& ms) {
    driver(tty("/device"), "ftdi_sio");
    dir_.write(usb("/.keep"), "");
    if (!ms.empty()) dir_.write(usb("/latency_timer"), ms + "\n");
  }
  void driver(const std::string& device, const std::string& name) {
    dir_.write("sys/bus/drivers/" + name + "/.keep", "");
    std::filesystem::create_directories(dir_.file(device));
    std::filesystem::create_symlink(dir_.file("sys/bus/drivers/" + name),
                                    dir_.file(device + "/driver"));
  }
  std::string value(const std::string& path) const {
    std::string v = dir_.read(path);
    while (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
  }
  std::string name_;
};

// How a run that opened COM1 ends, in a child that holds the port.
enum class ending { close, asiexit, signal };

// Opens COM1 in a child, checks there that `path` reads `during`, then ends as `how` says; the
// child's exit code (the signal's end is 1), or -1.
int child_run(ending how, const std::string& path, const std::string& during, int ready_fd[2]) {
  pid_t pid = fork();
  if (pid == 0) {
    guard_install();
    std::string now;
    char ok = open_com(0) == 0 ? 'y' : 'n';
    {
      std::ifstream in(path);
      std::getline(in, now);
    }
    if (now != during) ok = 'v';
    if (write(ready_fd[1], &ok, 1) != 1) _exit(98);
    if (how == ending::close) {
      serial::ports_restore(true);
      _exit(0);
    }
    if (how == ending::asiexit) _asiexit(5);
    for (;;) pause();
  }
  char ok = 0;
  if (read(ready_fd[0], &ok, 1) != 1 || ok != 'y') {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -100 - ok;
  }
  if (how == ending::signal) kill(pid, SIGTERM);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(PortTune, EverySettingChangedIsPutBackAtEveryEnd) {
  const struct {
    const char* path;
    int code;
    ending how;
  } ends[] = {{"close", 0, ending::close},
              {"_asiexit", 5, ending::asiexit},
              {"SIGTERM", 1, ending::signal}};
  for (bool is_uart : {true, false}) {
    if (is_uart) {
      uart("8");
    } else {
      std::filesystem::remove_all(dir_.file("sys"));
      ftdi("16");
    }
    const std::string knob = dir_.file(is_uart ? tty("/rx_trig_bytes") : usb("/latency_timer"));
    const std::string found = is_uart ? "8" : "16";
    for (const auto& e : ends) {
      SCOPED_TRACE(std::string(is_uart ? "uart " : "usb ") + e.path);
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      EXPECT_EQ(child_run(e.how, knob, "1", ready), e.code);
      close(ready[0]);
      close(ready[1]);
      EXPECT_EQ(value(knob.substr(dir_.path().size() + 1)), found);
      EXPECT_TRUE(same_termios(now(), before_));
    }
  }
}

TEST_F(PortTune, VerboseNotesNameThePathAndWhatWasSet) {
  const struct {
    const char* name;
    std::function<void(PortTune*)> tree;
    std::string notes;  // with NAME for the tty's name and DEV for the device
  } cases[] = {
      {"uart", [](PortTune* t) { t->uart("8"); },
       " Port DEV: UART 16550A (serial8250)\n receive FIFO trigger 8 -> 1 "
       "(ROOT/class/tty/NAME/rx_trig_bytes)\n"},
      {"uart at its lowest", [](PortTune* t) { t->uart("1"); },
       " Port DEV: UART 16550A (serial8250)\n receive FIFO trigger 1, the lowest "
       "(ROOT/class/tty/NAME/rx_trig_bytes)\n"},
      {"ftdi", [](PortTune* t) { t->ftdi("16"); },
       " Port DEV: USB-serial adapter (ftdi_sio)\n USB latency timer 16 -> 1 ms "
       "(ROOT/bus/usb-serial/devices/NAME/latency_timer)\n"},
      {"a driver without a knob", [](PortTune* t) { t->driver(t->tty("/device"), "cdc_acm"); },
       " Port DEV: cdc_acm, no receive latency to set\n"},
      {"a pseudo-terminal", [](PortTune*) {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_.file("sys"));
    std::filesystem::create_directories(dir_.file("sys"));
    c.tree(this);
    testing::internal::CaptureStderr();
    ASSERT_EQ(open_com(0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::string want = c.notes;
    for (auto [from, to] : {std::pair<std::string, std::string>{"ROOT", dir_.file("sys")},
                            {"NAME", name_},
                            {"DEV", slave_}}) {
      for (size_t at; (at = want.find(from)) != std::string::npos;)
        want.replace(at, from.size(), to);
    }
    EXPECT_EQ(portnotes(0), want);
    serial::ports_restore(true);
    EXPECT_STREQ(portnotes(0), "");  // a port that is not open has none
  }
}

// Root may write any file: the child drops the right to override a file's mode first.
bool drop_dac_override() {
  __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &head, data) != 0) return false;
  data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
  return syscall(SYS_capset, &head, data) == 0;
}

// A knob that cannot be written (as under a hardened service) stays as found; one line on stderr
// says what it is, how late a byte can be for it, and the udev rule; the port still opens.
TEST_F(PortTune, AReadOnlyKnobGivesOneLineAndNoChange) {
  const struct {
    const char* name;
    bool is_uart;
    std::string line;  // a part of the one line
  } cases[] = {
      {"uart", true,
       "receive FIFO trigger 8 cannot be changed (ROOT/class/tty/NAME/rx_trig_bytes: Permission "
       "denied): a byte can reach the program up to 333 ms late at 300 baud (10 character "
       "times: bytes short of the trigger wait for the 4-character receive time-out); an "
       "administrator "
       "sets it with the udev rule SUBSYSTEM==\"tty\", KERNEL==\"NAME\", "
       "ATTR{rx_trig_bytes}=\"1\"\n"},
      {"usb", false,
       "USB latency timer 16 ms cannot be changed (ROOT/bus/usb-serial/devices/NAME/"
       "latency_timer: Permission denied): a byte can reach the program up to 16 ms late; an "
       "administrator sets it with the udev rule SUBSYSTEM==\"usb-serial\", KERNEL==\"NAME\", "
       "ATTR{latency_timer}=\"1\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_.file("sys"));
    c.is_uart ? uart("8") : ftdi("16");
    const std::string knob = c.is_uart ? tty("/rx_trig_bytes") : usb("/latency_timer");
    chmod(dir_.file(knob).c_str(), 0444);
    std::string line = c.line;
    for (auto [from, to] :
         {std::pair<std::string, std::string>{"ROOT", dir_.file("sys")}, {"NAME", name_}}) {
      for (size_t at; (at = line.find(from)) != std::string::npos;)
        line.replace(at, from.size(), to);
    }
    EXPECT_EXIT(
        {
          if (!drop_dac_override()) std::_Exit(98);
          if (open_com(0) != 0) std::_Exit(97);
          const std::string notes = portnotes(0);
          std::_Exit(notes.find("cannot be changed") != std::string::npos ? 0 : 96);
        },
        testing::ExitedWithCode(0), testing::Eq("zavtime: " + slave_ + ": " + line));
    EXPECT_EQ(value(knob), c.is_uart ? "8" : "16");
  }
}

// The driver's low-latency flag stands in for a latency timer that is missing or refused; it is
// set through TIOCSSERIAL, which a pseudo-terminal lacks, so the test puts its own calls in.
int g_flags = 0;
int g_sets = 0;
bool fake_get(int, int* flags) {
  *flags = g_flags;
  return true;
}
bool fake_set(int, int flags) {
  g_flags = flags;
  ++g_sets;
  return true;
}
const serial::SerialFlagsOps kFake{fake_get, fake_set};

TEST_F(PortTune, TheLowLatencyFlagIsSetWithoutATimerAndClearedAtTheEnd) {
  ftdi("");
  serial::set_serial_flags_ops(&kFake);
  g_flags = ASYNC_SKIP_TEST;
  g_sets = 0;
  ASSERT_EQ(open_com(0), 0);
  EXPECT_EQ(g_flags, ASYNC_SKIP_TEST | ASYNC_LOW_LATENCY);
  EXPECT_NE(std::string(portnotes(0)).find("driver's low-latency flag off -> on"),
            std::string::npos);
  serial::ports_restore(true);
  EXPECT_EQ(g_flags, ASYNC_SKIP_TEST);  // the other flags as found
  EXPECT_EQ(g_sets, 2);

  g_flags = ASYNC_LOW_LATENCY;  // on already: nothing set, nothing to put back
  g_sets = 0;
  ASSERT_EQ(open_com(0), 0);
  serial::ports_restore(true);
  EXPECT_EQ(g_flags, ASYNC_LOW_LATENCY);
  EXPECT_EQ(g_sets, 0);
}

// A UART without the attribute (no FIFO, an older kernel) is left alone.
TEST_F(PortTune, AMissingKnobIsLeftAlone) {
  dir_.write(tty("/type"), "1\n");
  driver(tty("/device"), "serial8250");
  ASSERT_EQ(open_com(0), 0);
  EXPECT_STREQ(portnotes(0),
               (" Port " + slave_ + ": serial8250, no receive latency to set\n").c_str());
  serial::ports_restore(true);
  EXPECT_FALSE(dir_.exists(tty("/rx_trig_bytes")));
}

}  // namespace
