// The clock services on both backends against a fixed host time: nothing reads the moving
// host clock and nothing sets it (the host step is captured instead).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "ground/clocksvc.h"
#include "platform/clockbackend_posix.h"
#include "platform/monoclock_posix.h"
#include "platform/offsetfile_posix.h"
#include "platform/pcclock_posix.h"
#include "support/tempdir.h"

namespace {

using namespace support;

using namespace pcclock;
constexpr int64_t kSec = kNsPerSec;

// 2024-02-29 10:00:00.250 UTC.
const int64_t kHostNow = days_from_civil(2024, 2, 29) * kNsPerDay + 36000 * kSec + 250000000;

int64_t g_steps = 0;
int64_t g_stepped = 0;
int g_step_result = 0;

int64_t fixed_now() { return kHostNow; }
int capture_step(int64_t delta) {
  g_steps++;
  g_stepped += delta;
  return g_step_result;
}

class ClockBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    g_steps = g_stepped = 0;
    g_step_result = 0;
    set_host_hooks(fixed_now, capture_step);
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) old_tz_ = tz;
  }
  void TearDown() override {
    unsetenv("ZAVTIME_CLOCK");
    if (had_tz_) {
      setenv("TZ", old_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    set_host_hooks(nullptr, nullptr);
    reload_clock();
  }
  void use(const std::string& name) {
    setenv("ZAVTIME_CLOCK", name.c_str(), 1);
    reload_clock();
  }
  void zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  std::string path() const { return dir_.file("pc.offset"); }
  int64_t offset() const {
    int64_t off = 0;
    std::string err;
    EXPECT_TRUE(read_offset_file(path(), &off, &err)) << err;
    return off;
  }

  TempDir dir_;
  bool had_tz_ = false;
  std::string old_tz_;
};

TEST_F(ClockBackend, FileMissingMeansThePcReadsHostUtc) {
  zone("XST-5");  // the file backend ignores the zone
  use("file:" + path());
  dosdate d;
  getdosdate(&d);
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29);
  EXPECT_EQ(getticks(), ticks_of(kHostNow));
  EXPECT_EQ(getticks(), 655437u);  // 36000.25 s * 18.2065 = 655437.87
  EXPECT_EQ(caltime(), caltime_of(kHostNow));
  EXPECT_FALSE(dir_.exists("pc.offset"));  // reading writes nothing
  EXPECT_EQ(g_steps, 0);
}

TEST_F(ClockBackend, FileOffsetMovesThePcClock) {
  dir_.write("pc.offset", "-36000.5\n");  // the PC is ten hours and a half second slow
  use("file:" + path());
  dosdate d;
  getdosdate(&d);
  EXPECT_EQ(d.day, 28);  // back across midnight
  EXPECT_EQ(getticks(), ticks_of(kHostNow - 36000 * kSec - kSec / 2));
  EXPECT_EQ(caltime(), caltime_of(kHostNow) - 36001);
}

TEST_F(ClockBackend, FileWritesKeepTheOffsetSoThePcReadsWhatWasSet) {
  use("file:" + path());
  setticks(786520);  // noon
  EXPECT_EQ(getticks(), 786520u);
  EXPECT_EQ(offset(), 2 * 3600 * kSec - 250000000);
  EXPECT_EQ(dir_.read("pc.offset"), "7199.750000000\n");

  dostime t{9, 30, 0, 50};
  setdostime(&t);
  EXPECT_EQ(offset(), -1800 * kSec + 250000000);  // 09:30:00.50 against 10:00:00.25
  EXPECT_EQ(getticks(),
            ticks_of(days_from_civil(2024, 2, 29) * kNsPerDay + 34200 * kSec + kSec / 2));

  dosdate d{2024, 3, 2};
  setdosdate(&d);  // two days on, the time of day kept
  EXPECT_EQ(offset(), 2 * kNsPerDay - 1800 * kSec + 250000000);
  dosdate back;
  getdosdate(&back);
  EXPECT_EQ(back.month, 3);
  EXPECT_EQ(back.day, 2);
  EXPECT_EQ(getticks(),
            ticks_of(days_from_civil(2024, 2, 29) * kNsPerDay + 34200 * kSec + kSec / 2));
  EXPECT_EQ(dir_.count(), 1);  // no temporary file left behind
  EXPECT_EQ(g_steps, 0);
}

TEST_F(ClockBackend, FileRewriteReplacesTheFileAtomically) {
  dir_.write("pc.offset", "1\n");
  use("file:" + path());
  struct stat before, after;
  ASSERT_EQ(stat(path().c_str(), &before), 0);
  setticks(0);
  ASSERT_EQ(stat(path().c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed over the old, never rewritten
  EXPECT_EQ(getticks(), 0u);
}

// Another program rewrites the clock file during a call (it steps the PC): each write moves the
// clock from what the file holds then, as a step of the system clock does, so the rewrite is
// kept and the PC reads it from then on; a file spoilt meanwhile is a write that failed.
TEST_F(ClockBackend, FileRewrittenByAnotherProgramIsKeptAtTheNextWrite) {
  use("file:" + path());
  const int64_t noon = 2 * 3600 * kSec - 250000000;  // the offset at which the PC reads 12:00
  // our move: from the PC's 12:00:00.00 as we last set it to 09:30:00.50
  const int64_t move = -(2 * 3600 + 1800) * kSec + kSec / 2;
  const struct {
    const char* rewrite;  // the other program's offset
    int64_t step_ns;      // how far it moved the PC from our last write
  } rewrites[] = {{"7299.750000000\n", 100 * kSec}, {"-79200.25\n", -kNsPerDay}};
  for (const auto& c : rewrites) {
    setticks(786520);  // noon
    ASSERT_EQ(offset(), noon);
    dir_.write("pc.offset", c.rewrite);
    dostime t{9, 30, 0, 50};
    ASSERT_EQ(setdostime(&t), 0) << c.rewrite;
    EXPECT_EQ(offset(), noon + c.step_ns + move) << c.rewrite;
    EXPECT_EQ(getticks(), ticks_of(kHostNow + noon + c.step_ns + move)) << c.rewrite;
  }
  dir_.write("pc.offset", "not a number\n");
  EXPECT_EQ(setticks(0), -1);
  EXPECT_EQ(dir_.read("pc.offset"), "not a number\n");  // left as it was
  EXPECT_EQ(g_steps, 0);
}

// A link to the clock file is followed: its target is rewritten, atomically in the target's
// own folder, and the link stays.
TEST_F(ClockBackend, FileBehindALinkIsRewrittenInItsOwnFolder) {
  dir_.write("real/pc.offset", "1\n");
  std::filesystem::create_directory(dir_.file("links"));
  std::filesystem::create_symlink("../real/pc.offset", dir_.file("links/hop"));
  std::filesystem::create_symlink(dir_.file("links/hop"), dir_.file("links/pc"));
  use("file:" + dir_.file("links/pc"));
  ASSERT_TRUE(pc_check_writable());
  EXPECT_EQ(getticks(), ticks_of(kHostNow + kSec));
  setticks(0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("links/pc")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("links/hop")));
  EXPECT_EQ(dir_.read("real/pc.offset"), format_offset(tick_start_ns(0) - kHostNow % kNsPerDay));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.file("real")),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left behind
  reload_clock();
  EXPECT_EQ(getticks(), 0u);
}

// A clock path that is not a regular file (a device, a FIFO, a folder) is refused before the
// port is opened and left as it is; a FIFO must not hang the read.
TEST_F(ClockBackend, FileThatIsNoRegularFileIsRefused) {
  ASSERT_EQ(mkfifo(dir_.file("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir_.file("folder"));
  std::filesystem::create_symlink("/dev/null", dir_.file("null"));
  const struct {
    const char* name;
    const char* kind;
  } cases[] = {{"fifo", "a FIFO"}, {"folder", "a directory"}, {"null", "a device"}};
  for (const auto& c : cases) {
    use("file:" + dir_.file(c.name));
    const std::string line = dir_.file(c.name) + ": not a regular file \\(" + c.kind +
                             "\\); the PC clock file must be one\n";
    EXPECT_EXIT(
        {
          alarm(5);
          std::_Exit(pc_check_writable() ? 0 : 1);
        },
        testing::ExitedWithCode(1), line)
        << c.name;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir_.file("fifo")));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A signal during a rewrite waits until the temporary file is renamed or removed: a child
// that rewrites the file without pause is ended at random moments and leaves nothing behind.
// Each child is ended only once it has rewritten the file, however slowly it starts.
TEST_F(ClockBackend, SignalDuringARewriteLeavesNoTemporaryFile) {
  for (int i = 0; i < 20; i++) {
    const std::string before = dir_.exists("pc.offset") ? dir_.read("pc.offset") : "";
    const pid_t child = fork();
    if (child == 0) {
      std::string err;
      for (int64_t n = (i + 1) * int64_t{1000000000};; n++) write_offset_file(path(), n, &err);
    }
    for (int wait = 0;
         wait < 5000 && (!dir_.exists("pc.offset") || dir_.read("pc.offset") == before); ++wait) {
      usleep(1000);
    }
    usleep(2000 + 500 * i);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(dir_.count(), 1) << "after " << i + 1 << " ends";
  }
}

TEST_F(ClockBackend, RefusedWritesLeaveTheClockAsItWas) {
  use("file:" + path());
  dostime late{24, 0, 0, 0};
  setdostime(&late);
  dosdate bad{2100, 1, 1};
  setdosdate(&bad);
  EXPECT_FALSE(dir_.exists("pc.offset"));
  EXPECT_EQ(getticks(), ticks_of(kHostNow));
}

TEST_F(ClockBackend, TicksOfADayOrMoreSetTheNextDay) {
  use("file:" + path());
  setticks(ul_ticksperday + 18);
  dosdate d;
  getdosdate(&d);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(getticks(), 18u);
}

TEST_F(ClockBackend, SystemReadsHostLocalTime) {
  zone("XST-2");  // two hours east of UTC
  use("system");
  EXPECT_EQ(getticks(), ticks_of(kHostNow + 7200 * kSec));
  dosdate d;
  getdosdate(&d);
  EXPECT_EQ(d.day, 29);
}

// localoffset: the host's zone at the host's time on the system clock, with summer time; the
// file clock keeps UTC whatever the zone.
TEST_F(ClockBackend, LocalOffsetIsTheHostsZoneOnTheSystemClockOnly) {
  zone("XST-2");
  use("system");
  EXPECT_EQ(localoffset(), 7200);
  zone("XST+5:30");
  EXPECT_EQ(localoffset(), -19800);
  zone("CET-1CEST,M3.5.0,M10.5.0/3");  // the host's 29 February: winter
  EXPECT_EQ(localoffset(), 3600);
  use("file:" + path());
  EXPECT_EQ(localoffset(), 0);
}

// A PC kept in UTC (for a source that sends UTC) on the system clock: read in UTC whatever the
// zone, and a write half a second before the autumn change steps the host clock by the step
// asked for, not by the zone's hour more; the zone itself is still the host's.
int64_t g_host_at = 0;
int64_t host_at() { return g_host_at; }

TEST_F(ClockBackend, SystemKeptInUtcStepsAcrossAZoneChangeAsAsked) {
  zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const int64_t change = days_from_civil(2024, 10, 27) * kNsPerDay + 3600 * kSec;  // 01:00 UTC
  g_host_at = change - kSec / 2;
  set_host_hooks(host_at, capture_step);
  use("system");
  clockutc();
  EXPECT_EQ(getticks(), ticks_of(g_host_at));
  EXPECT_EQ(localoffset(), 7200);
  const uint32_t target = ticks_of(g_host_at + 2 * kSec);
  ASSERT_EQ(setticks(target), static_cast<int32_t>(target));
  EXPECT_EQ(g_steps, 1);
  EXPECT_EQ(g_stepped, pc_time_for_ticks(target, g_host_at) - g_host_at);
  EXPECT_LT(g_stepped, 3 * kSec);
  g_host_at = change + kSec;
  EXPECT_EQ(localoffset(), 3600);
  EXPECT_EQ(getticks(), ticks_of(g_host_at));
}

// A host clock that runs with the monotonic clock, g_mono_to_host ahead of it, so that the PC time
// at any monotonic instant is known exactly.
int64_t g_mono_to_host = 0;
int64_t host_on_mono() { return mono::now_ns() + g_mono_to_host; }

// ticksatmono carries the PC clock, as it reads now, to a monotonic instant: on both backends,
// now and two seconds back, across the PC's midnight too (the count wraps as it does). One paired
// reading is exact to a few microseconds (a tick is 55 ms).
TEST_F(ClockBackend, TicksAtMonoIsThePcsCountAtThatInstant) {
  struct row {
    const char* what;
    const char* clock;  // "file" or "system"
    const char* zone;
    int64_t host_now;  // the host's UTC time now
    int64_t pc_minus_host;
  };
  const int64_t day = days_from_civil(2024, 2, 29) * kNsPerDay;
  const row rows[] = {
      {"file, mid-morning", "file", "UTC0", day + 36000 * kSec + 250000000, -3 * kSec},
      {"file, just after midnight", "file", "UTC0", day + kSec, 0},
      {"system two hours east", "system", "XST-2", day + 36000 * kSec + 250000000, 2 * 3600 * kSec},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    zone(r.zone);
    if (std::string(r.clock) == "file") {
      dir_.write("pc.offset", format_offset(r.pc_minus_host));
      use("file:" + path());
    } else {
      use("system");
    }
    g_mono_to_host = r.host_now - mono::now_ns();
    set_host_hooks(host_on_mono, capture_step);
    for (int64_t back : {int64_t{0}, 2 * kSec}) {
      const int64_t at = mono::now_ns() - back;
      const double want = ticks_exact_of(at + g_mono_to_host + r.pc_minus_host);
      EXPECT_NEAR(ticksatmono(at), want, 1e-3) << "back " << back;
    }
  }
  EXPECT_EQ(g_steps, 0);
}

TEST_F(ClockBackend, SystemWritesStepTheHostClockByTheChange) {
  zone("XST-2");
  use("system");
  setticks(786520);  // local noon; the host reads 12:00:00.25 local
  EXPECT_EQ(g_stepped, tick_start_ns(786520) - (36000 + 7200) * kSec - 250000000);

  g_stepped = 0;
  dostime t{12, 0, 1, 0};
  setdostime(&t);
  EXPECT_EQ(g_stepped, 1 * kSec - 250000000);

  g_stepped = 0;
  dosdate d{2024, 2, 28};
  setdosdate(&d);
  EXPECT_EQ(g_stepped, -kNsPerDay);

  g_stepped = 0;
  dostime late{24, 0, 0, 0};
  setdostime(&late);
  EXPECT_EQ(g_stepped, 0);
  EXPECT_EQ(g_steps, 3);
}

TEST_F(ClockBackend, SystemSettingAcrossSummerTimeTargetsLocalTime) {
  zone("CET-1CEST,M3.5.0,M10.5.0/3");
  use("system");
  // The host reads 2024-02-29 11:00:00.25 CET; set 2024-04-01, in CEST (UTC+2).
  dosdate d{2024, 4, 1};
  setdosdate(&d);
  int64_t days = days_from_civil(2024, 4, 1) - days_from_civil(2024, 2, 29);
  EXPECT_EQ(g_stepped, days * kNsPerDay - 3600 * kSec);  // an hour less of UTC
}

// A write that cannot be made reports failure to the program with the reason on stderr, on
// both backends; a value the service refuses is still refused silently.
TEST_F(ClockBackend, FailedWritesReturnFailureAndSayWhy) {
  const struct {
    const char* name;
    std::string clock;
    std::string reason;
  } cases[] = {
      {"system, no right", "system",
       "zavtime: cannot set the system clock: Operation not permitted\n"},
      {"file in a folder that is gone", "file:" + dir_.file("gone/pc.offset"),
       "zavtime: " + dir_.file("gone/pc.offset") +
           ": cannot write the PC clock file: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    g_step_result = EPERM;
    use(c.clock);
    const dostime t{9, 30, 0, 0};
    const dosdate d{2024, 3, 1};
    const dostime late{24, 0, 0, 0};
    testing::internal::CaptureStderr();
    EXPECT_EQ(setticks(100), -1) << c.name;
    EXPECT_EQ(setdostime(&t), -1) << c.name;
    EXPECT_EQ(setdosdate(&d), -1) << c.name;
    EXPECT_EQ(setdostime(&late), 0) << c.name;  // refused: no write tried, nothing said
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.reason + c.reason + c.reason) << c.name;
    EXPECT_EQ(getticks(), ticks_of(kHostNow)) << c.name;
  }
}

TEST_F(ClockBackend, ClockNamesChooseTheBackend) {
  const struct {
    const char* name;
    bool ok;
    Backend backend;
    const char* path;
  } cases[] = {
      {nullptr, true, Backend::kSystem, ""},  {"", true, Backend::kSystem, ""},
      {"system", true, Backend::kSystem, ""}, {"file:/tmp/x", true, Backend::kFile, "/tmp/x"},
      {"file:", false, Backend::kSystem, ""}, {"System", false, Backend::kSystem, ""},
      {"ntp", false, Backend::kSystem, ""},
  };
  for (const auto& c : cases) {
    ClockConfig cfg;
    ASSERT_EQ(parse_clock_name(c.name, &cfg), c.ok) << (c.name ? c.name : "(unset)");
    if (!c.ok) continue;
    EXPECT_EQ(cfg.backend, c.backend);
    EXPECT_EQ(cfg.path, c.path);
  }
}

TEST_F(ClockBackend, UnknownClockOrBadFileEndsWithCode1) {
  use("sundial");
  EXPECT_EXIT(getticks(), testing::ExitedWithCode(1),
              "zavtime: ZAVTIME_CLOCK=sundial: unknown clock; use system or file:PATH\n");
  dir_.write("pc.offset", "twelve\n");
  use("file:" + path());
  EXPECT_EXIT(getticks(), testing::ExitedWithCode(1), "pc.offset: not a number of seconds");
}

// An offset that puts the PC outside the years its clock can hold (1980 to 2099) is refused
// before the port is opened; the largest the reader takes would overflow the PC time.
TEST_F(ClockBackend, OffsetBeyondTheClocksYearsIsRefused) {
  const struct {
    const char* offset;
    bool ok;
  } cases[] = {
      {"8999999999", false},  // about 285 years on: beyond what a signed 64-bit count holds
      {"-8999999999", false}, {"2400000000", false},  // 2100
      {"-1400000000", false},                         // 1979
      {"2300000000", true},                           // 2096
      {"-1300000000", true},                          // 1982
  };
  for (const auto& c : cases) {
    dir_.write("pc.offset", c.offset);
    use("file:" + path());
    if (c.ok) {
      EXPECT_TRUE(pc_check_writable()) << c.offset;
      continue;
    }
    EXPECT_EXIT(pc_check_writable(), testing::ExitedWithCode(1),
                "pc.offset: the offset puts the PC clock outside the years 1980 to 2099 that it "
                "can hold\n")
        << c.offset;
  }
}

TEST(OffsetFile, ParsesAndFormatsSeconds) {
  const struct {
    const char* text;
    bool ok;
    int64_t ns;
  } cases[] = {
      {"0", true, 0},
      {"12.5\n", true, 12500000000},
      {"  -3.000000001 \n", true, -3000000001},
      {"+7", true, 7 * kSec},
      {".25", true, 250000000},
      {"1.1234567899", true, 1123456789},  // past nanoseconds: dropped
      {"", true, 0},                       // an empty file, as from touch
      {"1e3", false, 0},
      {"12 13", false, 0},
      {"-", false, 0},
      {"abc", false, 0},
      {"99999999999", false, 0},
  };
  for (const auto& c : cases) {
    int64_t ns = -42;
    ASSERT_EQ(parse_offset(c.text, &ns), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(ns, c.ns) << c.text;
    }
  }
  for (int64_t ns : {int64_t{0}, int64_t{-1}, kNsPerDay + 5, -12345678901234}) {
    int64_t back;
    ASSERT_TRUE(parse_offset(format_offset(ns), &back));
    EXPECT_EQ(back, ns);
  }
  EXPECT_EQ(format_offset(-1500000000), "-1.500000000\n");
}

TEST(Delay, UsesTheMonotonicClock) {
  auto t0 = std::chrono::steady_clock::now();
  delay(0);
  auto t1 = std::chrono::steady_clock::now();
  delay(20);
  auto t2 = std::chrono::steady_clock::now();
  EXPECT_LT(t1 - t0, std::chrono::milliseconds(1));
  EXPECT_GE(t2 - t1, std::chrono::milliseconds(20));
  EXPECT_LT(t2 - t1, std::chrono::milliseconds(60));
}

// A polling loop (some work, then a delay) keeps the delay's period: with 0.2 ms of work a pass,
// delay(5) ends 5 ms after the previous one ended, not 5.2 ms and more (the median of 100
// passes, so that a few late wake-ups on a busy machine do not count; the closest of up to five
// such loops, so that a second or two of load does not either, as when a test suite starts: a
// delay that counts from now is late in every loop); after a longer gap a delay counts from now.
TEST(Delay, APollingLoopKeepsAnExactPeriod) {
  using std::chrono::steady_clock;
  auto work = [](std::chrono::microseconds d) {
    const auto until = steady_clock::now() + d;
    while (steady_clock::now() < until) {
    }
  };
  auto median_period_ms = [&] {
    std::vector<double> periods_ms;
    delay(1);
    auto last = steady_clock::now();
    for (int i = 0; i < 100; ++i) {
      work(std::chrono::microseconds(200));
      delay(5);
      const auto now = steady_clock::now();
      periods_ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    }
    std::sort(periods_ms.begin(), periods_ms.end());
    return periods_ms[50];
  };
  double closest = median_period_ms();
  for (int loop = 1; loop < 5 && std::fabs(closest - 5.0) > 0.1; ++loop) {
    const double m = median_period_ms();
    if (std::fabs(m - 5.0) < std::fabs(closest - 5.0)) closest = m;
  }
  EXPECT_NEAR(closest, 5.0, 0.1);

  work(std::chrono::milliseconds(3));
  const auto t1 = steady_clock::now();
  delay(5);
  EXPECT_GE(steady_clock::now() - t1, std::chrono::milliseconds(5));
}

}  // namespace
