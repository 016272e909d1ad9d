// The transcript of a call: the modem's commands and results, the far end's replies as they came
// (escaped), the loop delay's runs, the passes and the clock's writes, each entry with its kind
// and stamp; written out only where the call times nothing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/testutil.h"
#include "world.h"

namespace {

using sim::dial;
using support::count;
using support::inorder;

// The transcript as the lines of its file, less the stamps: "kind text" each.
std::string text(const sim::record& r) {
  std::string out;
  for (const sim::transcriptentry& e : r.transcript) {
    out += std::string(kindword(e.kind)) + " " + e.text + "\n";
  }
  return out;
}

// The first entry at or after `from` whose kind is k and whose text holds `part`.
size_t entry(const sim::record& r, tkind k, const std::string& part, size_t from = 0) {
  for (size_t i = from; i < r.transcript.size(); ++i) {
    if (r.transcript[i].kind == k && r.transcript[i].text.find(part) != std::string::npos) return i;
  }
  return r.transcript.size();
}

sim::record fallbackcall(std::vector<dial> outcomes, std::vector<std::string> extra = {}) {
  sim::options o;
  o.seed = 6;
  o.pc_error_s = 30.0;
  o.modem.outcomes = std::move(outcomes);
  std::vector<std::string> args{"zavtime", "/S", "/F5559876", "5551234"};
  args.insert(args.end(), extra.begin(), extra.end());
  return sim::run(o, args);
}

// A first number that fails (busy three times, or no carrier) and a fallback that connects: the
// transcript holds both numbers' dials and results, the failure, then the whole good call.
TEST(Transcript, AFailedNumberAndItsFallbackAreBothInTheTranscript) {
  struct failcase {
    const char* name;
    std::vector<dial> outcomes;
    std::vector<std::string> results;  // the first number's results, in order
    const char* error;
  };
  const failcase cases[] = {
      {"busy",
       {dial::busy, dial::busy, dial::busy, dial::connect},
       {"BUSY", "BUSY", "BUSY"},
       "number 5551234 failed: the line was busy at every try (busy); trying the next number, "
       "5559876"},
      {"no carrier",
       {dial::no_carrier, dial::connect},
       {"NO CARRIER"},
       "number 5551234 failed: the modem found no carrier (nocarrier); trying the next number, "
       "5559876"},
  };
  for (const failcase& c : cases) {
    const sim::record r = fallbackcall(c.outcomes);
    const std::string t = text(r);
    SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(r.seed) + "\n" + t);
    ASSERT_EQ(r.exitcode, 0);
    std::vector<std::string> want{"note call: zavtime /S /F5559876 5551234\n", "sent [AT\\x0D]\n",
                                  "OK", "sent [ATV1E0Q0DT5551234\\x0D]\n"};
    for (const std::string& res : c.results) want.push_back(res);
    want.insert(want.end(), {std::string("error ") + c.error + "\n",
                             "sent [ATV1E0Q0DT5559876\\x0D]\n",
                             "received [\\x0D\\x0ACONNECT\\x0D\\x0A]\n",
                             "sent [S\\x0D]\n",
                             "received [G\\x0D]\n",
                             "sent [L\\x0D]\n",
                             "sent [$]\n",
                             "received [$]\n",
                             "note loop delay run: 0.05",
                             "note loop delay 0.05",
                             "sent [D\\x0D]\n",
                             "received [",
                             "sent [T\\x0D]\n",
                             "note first reading: PC error +30.0",
                             "note clock write: DOS time ",
                             "note clock write: tick count ",
                             "sent [T\\x0D]\n",
                             "note pass 1: PC error ",
                             "sent [HU\\x0D]\n",
                             "NO CARRIER",
                             "note call ends: accuracy, exit code 0\n"});
    EXPECT_TRUE(inorder(t, want));
    // as many runs as the accuracy asks for, each with its own line
    EXPECT_GE(count(t, "note loop delay run: "), 2u);
    EXPECT_EQ(count(t, "\nerror "), 1u);
    // every entry in time order; a received entry stamped when its bytes came, not later
    for (size_t i = 1; i < r.transcript.size(); ++i) {
      EXPECT_LE(r.transcript[i - 1].at_s, r.transcript[i].at_s) << i;
    }
    const size_t u_result = entry(r, tkind::received, c.results.back());
    ASSERT_LT(u_result, r.transcript.size());
    EXPECT_LT(r.transcript[u_result].at_s, r.connect_s - 8.0);  // before the second dial's 8 s
  }
}

// Written out between the numbers (so that the first one's story is kept whatever comes next)
// and never while a reply is awaited that the call times: the loop delay's echo, the time
// message, the date.
TEST(Transcript, IsWrittenOutBetweenNumbersAndNeverWhileAReplyIsTimed) {
  const sim::record r = fallbackcall({dial::no_carrier, dial::connect}, {"/E0", "/B"});
  SCOPED_TRACE(text(r));
  ASSERT_EQ(r.exitcode, 0);
  const double d_failed = r.transcript[entry(r, tkind::error, "number 5551234")].at_s;
  const double d_second = r.transcript[entry(r, tkind::sent, "[ATV1E0Q0DT5559876")].at_s;
  bool between = false;
  for (double f : r.transcript_flushes) between = between || (f >= d_failed && f <= d_second);
  EXPECT_TRUE(between);
  size_t u_windows = 0;
  for (size_t i = 0; i < r.transcript.size(); ++i) {
    const sim::transcriptentry& e = r.transcript[i];
    if (e.kind != tkind::sent ||
        (e.text != "[$]" && e.text != "[T\\x0D]" && e.text != "[D\\x0D]")) {
      continue;
    }
    const size_t u_reply = entry(r, tkind::received, "[", i);
    ASSERT_LT(u_reply, r.transcript.size());
    ++u_windows;
    for (double f : r.transcript_flushes) {
      EXPECT_FALSE(f > e.at_s && f < r.transcript[u_reply].at_s)
          << "written at " << f << " while awaiting the reply to " << e.text;
    }
  }
  EXPECT_GT(u_windows, 15u);  // the runs, the date and several passes
}

// Bytes as they came, escaped: a garbled date reply with control bytes and DEL, never raw.
TEST(Transcript, ReceivedBytesAreEscaped) {
  sim::options o;
  o.unit.date_reply =
      "26\x1b[2J\x07\x7f"
      "1224";
  const sim::record r = sim::run(o, {"zavtime", "/S", "5551234"});
  const std::string t = text(r);
  EXPECT_TRUE(inorder(t, {"sent [D\\x0D]\n", "received [26\\x1B[2J\\x07\\x7F1"})) << t;
  for (char c : t) EXPECT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << static_cast<int>(c);
}

// A clock that cannot be written: the failed write is an error entry, as is the reason.
TEST(Transcript, AFailedClockWriteIsAnError) {
  sim::options o;
  o.pc_error_s = -20.0;
  o.clock_fails_from = 1;
  const sim::record r = sim::run(o, {"zavtime", "5551234"});
  const std::string t = text(r);
  EXPECT_TRUE(inorder(t, {"note first reading: PC error -20.0", "error clock write: DOS time ",
                          " failed\n", "note call ends: clockfail, exit code 1\n"}))
      << t;
}

// A line-a-second service: each line one entry, whole, as it came with its CR LF.
TEST(Transcript, EachTimeCodeLineIsOneEntry) {
  sim::options o;
  o.far = sim::farend::direct;
  o.svc = sim::service::acts;
  o.pc_error_s = 12.0;
  const sim::record r = sim::run(o, {"zavtime", "/S", "/D", "/Uacts"});
  const std::string t = text(r);
  ASSERT_EQ(r.exitcode, 0) << t;
  size_t u_lines = 0;
  for (const sim::transcriptentry& e : r.transcript) {
    if (e.kind != tkind::received || e.text.find("UTC(NIST)") == std::string::npos) continue;
    ++u_lines;
    ASSERT_GT(e.text.size(), 10u);
    EXPECT_EQ(e.text.substr(e.text.size() - 9), "\\x0D\\x0A]") << e.text;
    EXPECT_NE(std::string("*#").find(e.text[e.text.size() - 10]), std::string::npos) << e.text;
    EXPECT_EQ(count(e.text, "UTC(NIST)"), 1u) << e.text;
  }
  EXPECT_GE(u_lines, 3u) << t;
  EXPECT_TRUE(inorder(t, {"note first reading: ", "note clock write: ", "note pass 1: "})) << t;
}

}  // namespace
