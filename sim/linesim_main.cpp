// zavline: serves a simulated modem, line and time unit on a pseudo-terminal in real time, and
// runs a command against it with a file-backed PC clock; see help_text() for the options.
//
// One thread: the server sleeps in ppoll until the next event of the line or a byte from the
// PC; signals (the command's end, SIGTERM, ...) reach it through a self-pipe.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>

#include "linesim_options.h"
#include "linesim_report.h"
#include "linesim_serve.h"
#include "platform/monoclock_posix.h"
#include "platform/offsetfile_posix.h"

namespace {

int g_wake[2] = {-1, -1};

void on_signal(int sig) {
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(sig);
  [[maybe_unused]] ssize_t n = write(g_wake[1], &b, 1);
  errno = saved;
}

const int kSignals[] = {SIGCHLD, SIGINT, SIGTERM, SIGHUP};

struct sigaction g_found[std::size(kSignals)];  // as found, for the command

bool install_signals() {
  if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &sa, &g_found[i]);
  return true;
}

void say(const std::string& line) { std::fprintf(stderr, "zavline: %s\n", line.c_str()); }

std::string describe_far(const sim::line_config& c) {
  char delay[96];
  std::snprintf(delay, sizeof delay, "%d baud, line delay %.0f ms +- %.0f ms", c.baud,
                c.line_delay_ms, c.line_jitter_ms);
  const char* who = c.svc == sim::service::acts   ? "ACTS"
                    : c.svc == sim::service::euro ? "European time-code centre"
                                                  : "time unit";
  if (c.far == sim::farend::direct) return std::string(who) + " wired direct, " + delay;
  if (!c.modem.present) return "no modem (AT is never answered)";
  std::string dials;
  for (sim::dial d : c.modem.outcomes)
    dials += (dials.empty() ? "" : ",") + std::string(sim::dial_name(d));
  char after[32];
  std::snprintf(after, sizeof after, "%.1f", c.modem.result_after_s);
  return "Hayes modem, dial " + dials + " after " + after + " s, " + who + ", " + delay;
}

// How the PC's port hands bytes over, for the opening line; "" when as they arrive.
std::string describe_rx(const sim::rxpathopts& rx) {
  char text[96];
  if (rx.kind == sim::rxkind::fifo) {
    std::snprintf(text, sizeof text, ", receive FIFO trigger %d", rx.fifo_trigger);
  } else if (rx.kind == sim::rxkind::usb) {
    std::snprintf(text, sizeof text, ", USB latency timer %g ms", rx.usb_timer_ms);
  } else {
    return "";
  }
  return std::string(text) + (rx.tunable ? " (the command may set it)" : "");
}

// A sysfs tree for the line's terminal in which the command finds the port's knob (the FIFO's
// trigger or the adapter's latency timer) and may write it: its root, and the knob's path.
struct sysfs_tree {
  std::string root;
  std::string knob;
};

bool write_text(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::FILE* f = std::fopen(p.c_str(), "we");
  if (f == nullptr) return false;
  const bool ok = std::fputs(text.c_str(), f) >= 0;
  return std::fclose(f) == 0 && ok;
}

bool make_sysfs(const sim::rxpathopts& rx, const std::string& slave, sysfs_tree* t,
                std::string* err) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "zavline-sys.XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) {
    *err = std::string("cannot create a temporary folder: ") + std::strerror(errno);
    return false;
  }
  t->root = tmpl;
  const std::filesystem::path root = tmpl;
  const std::string name = slave.substr(slave.rfind('/') + 1);
  const bool fifo = rx.kind == sim::rxkind::fifo;
  const std::filesystem::path tty = root / "class/tty" / name;
  const std::filesystem::path driver = root / "bus/drivers" / (fifo ? "serial8250" : "ftdi_sio");
  std::error_code ec;
  std::filesystem::create_directories(driver, ec);
  std::filesystem::create_directories(tty / "device", ec);
  std::filesystem::create_directory_symlink(driver, tty / "device/driver", ec);
  char value[16];
  std::snprintf(value, sizeof value, "%d\n",
                fifo ? rx.fifo_trigger : static_cast<int>(rx.usb_timer_ms));
  t->knob = fifo ? (tty / "rx_trig_bytes").string()
                 : (root / "bus/usb-serial/devices" / name / "latency_timer").string();
  if (ec || (fifo && !write_text(tty / "type", "4\n")) || !write_text(t->knob, value)) {
    *err = "cannot lay the sysfs tree in " + tmpl;
    return false;
  }
  return true;
}

// The command, with the line, the clock and (when not empty) the state folder and the sysfs
// tree in its environment; -1 when it cannot be started.
pid_t start_command(const linesim::options& o, const std::string& slave, const std::string& clock,
                    const std::string& statedir, const std::string& sysfs) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &g_found[i], nullptr);
  setenv(("ZAVTIME_COM" + std::to_string(o.port)).c_str(), slave.c_str(), 1);
  setenv("ZAVTIME_CLOCK", ("file:" + clock).c_str(), 1);
  if (!statedir.empty()) setenv("ZAVTIME_STATEDIR", statedir.c_str(), 1);
  if (!sysfs.empty()) setenv("ZAVTIME_SYSFS", sysfs.c_str(), 1);
  std::vector<char*> argv;
  for (const std::string& a : o.command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  std::fprintf(stderr, "zavline: cannot run %s: %s\n", argv[0], std::strerror(errno));
  _exit(127);
}

// What the command used of the processor, and how long it ran (seconds).
struct command_usage {
  bool known = false;
  double cpu_s = 0.0;
  double wall_s = 0.0;
};

double secs_of(const timeval& tv) {
  return static_cast<double>(tv.tv_sec) + sim::us_secs(tv.tv_usec);
}

// Reaps the command (blocking or not); true when it was reaped, with its status and usage.
bool reap(pid_t pid, int options, int* status, command_usage* usage, double started) {
  rusage ru{};
  pid_t r;
  while ((r = wait4(pid, status, options, &ru)) < 0 && errno == EINTR) {
  }
  if (r != pid) return false;
  usage->known = true;
  usage->cpu_s = secs_of(ru.ru_utime) + secs_of(ru.ru_stime);
  usage->wall_s = mono::now_s() - started;
  return true;
}

// The command's exit code as a shell reports it.
int code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// Serves until the command ends (pid > 0) or a signal ends the serving (pid 0); returns the
// command's exit code, or 0. SIGTERM and SIGHUP are passed on to the command; Ctrl-C reaches it
// from the terminal by itself.
int serve_until_done(linesim::line_server& server, pid_t pid, command_usage* usage = nullptr,
                     double started = 0.0) {
  command_usage ignored;
  if (usage == nullptr) usage = &ignored;
  for (;;) {
    if (server.serve(g_wake[0]) != 0) {
      say(std::string("the line failed: ") + std::strerror(errno));
      if (pid <= 0) return 1;
      kill(pid, SIGTERM);
      int status = 0;
      reap(pid, 0, &status, usage, started);
      return code_of(status);
    }
    unsigned char sig;
    while (read(g_wake[0], &sig, 1) == 1) {
      if (pid <= 0) {
        if (sig != SIGCHLD) return 0;
        continue;
      }
      if (sig == SIGTERM || sig == SIGHUP) kill(pid, sig);
      int status = 0;
      if (sig == SIGCHLD && reap(pid, WNOHANG, &status, usage, started)) return code_of(status);
    }
  }
}

struct clock_place {
  std::string path;
  std::string tmpdir;  // created by us, removed at the end
};

bool make_clock_place(const linesim::options& o, clock_place* c, std::string* err) {
  if (!o.clock_file.empty()) {
    c->path = o.clock_file;
    return true;
  }
  std::string tmpl = (std::filesystem::temp_directory_path() / "zavline.XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) {
    *err = std::string("cannot create a temporary folder: ") + std::strerror(errno);
    return false;
  }
  c->tmpdir = tmpl;
  c->path = tmpl + "/pc.offset";
  return true;
}

void print_end(const linesim::options& o, const linesim::line_server& server,
               const std::string& clock, const command_usage& usage) {
  linesim::call_summary s;
  s.direct = o.line.far == sim::farend::direct;
  s.connected_at = server.connected_at();
  s.dropped_at = server.dropped_at();
  s.first_byte = server.first_pc_byte();
  s.ended_at = server.now();
  say("---- the simulated line's record of the call ----");
  say(linesim::duration_line(s));
  if (const std::string l = linesim::after_drop_line(s); !l.empty()) say(l);
  say(linesim::service_line(o.line));
  if (o.rx.tunable) {
    std::string now = "?";
    if (std::FILE* f = std::fopen(server.knob().c_str(), "re")) {
      char buf[16] = {};
      if (std::fgets(buf, sizeof buf, f) != nullptr) now = std::to_string(std::atoi(buf));
      std::fclose(f);
    }
    say((server.knob_tuned() ? "the command set the port's knob to 1 (its lowest latency)"
                             : "the command left the port's knob as it was") +
        std::string("; it reads ") + now + " at the end");
  }
  double offset = 0;
  std::string err;
  if (!linesim::read_clock_file(clock, &offset, &err)) {
    say(err);
    return;
  }
  const long advance = linesim::zone_advance_s(o.command);
  // against the far end's clock as it reads at the end: a leap second shifts it by a second
  const double start =
      o.pc_error_s - linesim::service_offset_s(o.line) - static_cast<double>(advance);
  say(linesim::error_line(offset, server.far_offset_now(), advance) + "; at the start " +
      linesim::signed_secs(start));
  // a correction of the rate that the command left beside the offset
  pcclock::clockfile f;
  if (pcclock::read_clockfile(clock, &f, &err) && f.correction_ppm != 0.0) {
    char c_rate[96];
    std::snprintf(c_rate, sizeof c_rate, "the PC clock's rate is corrected by %+.4f ppm (slowed)",
                  f.correction_ppm);
    say(c_rate);
  }
  if (usage.known) say(linesim::cpu_line(usage.cpu_s, usage.wall_s));
}

}  // namespace

int main(int argc, char** argv) {
  linesim::options o;
  std::string err;
  if (!linesim::parse_options(argc, argv, &o, &err)) {
    say(err);
    std::fprintf(stderr, "Try 'zavline --help' for the options.\n");
    return 2;
  }
  if (o.help) {
    std::fputs(linesim::help_text().c_str(), stdout);
    return 0;
  }
  if (!o.seed_given) o.seed = std::random_device{}() % 1000000;
  if (!o.pc_error_given) o.pc_error_s = linesim::random_pc_error(o.seed);

  clock_place clock;
  linesim::pty p;
  if (!make_clock_place(o, &clock, &err) || !install_signals() ||
      !linesim::write_clock_file(clock.path, o.pc_error_s, &err) || !linesim::open_pty(&p, &err)) {
    say(err.empty() ? std::string("cannot set up: ") + std::strerror(errno) : err);
    if (!clock.tmpdir.empty()) std::filesystem::remove_all(clock.tmpdir);
    return 1;
  }
  sysfs_tree sysfs;
  if (o.rx.tunable && !make_sysfs(o.rx, p.slave, &sysfs, &err)) {
    say(err);
    close_pty(&p);
    if (!sysfs.root.empty()) std::filesystem::remove_all(sysfs.root);
    if (!clock.tmpdir.empty()) std::filesystem::remove_all(clock.tmpdir);
    return 1;
  }
  const std::string com = "ZAVTIME_COM" + std::to_string(o.port);
  say("line on " + p.slave + " (" + com + "): " + describe_far(o.line) + describe_rx(o.rx));
  say("PC clock file:" + clock.path + " starts " + linesim::signed_secs(o.pc_error_s) +
      ", the far end's clock " + linesim::plain_secs(linesim::service_offset_s(o.line)) +
      " from true time, seed " + std::to_string(o.seed));
  say(linesim::service_line(o.line));

  std::FILE* trace = nullptr;
  if (!o.trace_file.empty() && !(trace = std::fopen(o.trace_file.c_str(), "we"))) {
    say(o.trace_file + ": cannot write the trace: " + std::strerror(errno));
    close_pty(&p);
    if (!clock.tmpdir.empty()) std::filesystem::remove_all(clock.tmpdir);
    if (!sysfs.root.empty()) std::filesystem::remove_all(sysfs.root);
    return 1;
  }
  linesim::line_server server(o.line, o.seed, p.master, o.rx);
  server.watch_knob(sysfs.knob);
  server.trace_to(trace);
  server.vanish_at(o.vanish_at);
  command_usage usage;
  int code = 0;
  if (o.command.empty()) {
    std::printf("%s\n", p.slave.c_str());
    std::fflush(stdout);
    say("export " + com + "=" + p.slave + " ZAVTIME_CLOCK=file:" + clock.path +
        (sysfs.root.empty() ? "" : " ZAVTIME_SYSFS=" + sysfs.root) +
        "  (serving until interrupted)");
    serve_until_done(server, 0);
  } else {
    // A command's redial record stays out of the host's state folder unless one is named.
    std::string statedir;
    if (std::getenv("ZAVTIME_STATEDIR") == nullptr) {
      std::string tmpl = (std::filesystem::temp_directory_path() / "zavline-state.XXXXXX").string();
      if (mkdtemp(tmpl.data()) != nullptr) statedir = tmpl;
    }
    const double started = mono::now_s();
    const pid_t pid = start_command(o, p.slave, clock.path, statedir, sysfs.root);
    if (pid < 0) {
      say(std::string("cannot start the command: ") + std::strerror(errno));
      code = 1;
    } else {
      code = serve_until_done(server, pid, &usage, started);
    }
    if (!statedir.empty()) std::filesystem::remove_all(statedir);
  }
  print_end(o, server, clock.path, usage);
  if (server.vanished()) p.master = -1;  // the server closed it
  close_pty(&p);
  if (trace) std::fclose(trace);
  if (!clock.tmpdir.empty()) std::filesystem::remove_all(clock.tmpdir);
  if (!sysfs.root.empty()) std::filesystem::remove_all(sysfs.root);
  return code;
}
