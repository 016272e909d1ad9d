// The modem's result words as modems send them: connects verbal and numeric with their rates
// and suffixes, the other results by name and number, and strings that are none of them.
#include "link/connectword.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ConnectWord, ResultsAndRates) {
  const struct {
    const char* line;
    modemword w;
    int32_t rate;
  } rows[] = {
      {"CONNECT", mw_connect, 0},
      {"\r\nCONNECT\r\n", mw_connect, 0},
      {"CONNECT 300", mw_connect, 300},
      {"CONNECT 1200", mw_connect, 1200},
      {"CONNECT 1200/ARQ", mw_connect, 1200},
      {"CONNECT 2400/V42", mw_connect, 2400},
      {"CONNECT 9600/REL", mw_connect, 9600},
      {"CONNECT 14400/ARQ/V42/LAPM", mw_connect, 14400},
      {"CONNECT 1200 EC", mw_connect, 1200},
      {"CONNECT 38400/V.32bis 14400/V.42bis", mw_connect, 38400},
      {"CONNECT 115200", mw_connect, 115200},
      {"CONNECT1200", mw_connect, 1200},
      {"1", mw_connect, 0},
      {"5", mw_connect, 1200},
      {"10", mw_connect, 2400},
      {"11", mw_connect, 4800},
      {"12", mw_connect, 9600},
      {"13", mw_connect, 14400},
      {"14", mw_connect, 19200},
      {"5\r", mw_connect, 1200},
      {"OK", mw_ok, 0},
      {"0", mw_ok, 0},
      {"RING", mw_ring, 0},
      {"2", mw_ring, 0},
      {"NO CARRIER", mw_nocarrier, 0},
      {"3", mw_nocarrier, 0},
      {"ERROR", mw_error, 0},
      {"4", mw_error, 0},
      {"NO DIALTONE", mw_nodialtone, 0},
      {"NO DIAL TONE", mw_nodialtone, 0},
      {"6", mw_nodialtone, 0},
      {"BUSY", mw_busy, 0},
      {"7", mw_busy, 0},
      {"NO ANSWER", mw_noanswer, 0},
      {"8", mw_noanswer, 0},
      {"CARRIER 2400", mw_progress, 0},
      {"PROTOCOL: LAPM", mw_progress, 0},
      {"COMPRESSION: V.42BIS", mw_progress, 0},
      {"CONNECT 1200/LAPM", mw_connect, 1200},
      {"DELAYED", mw_delayed, 0},
      {"BLACKLISTED", mw_blacklisted, 0},
      {"BLACKLIST FULL", mw_blacklistfull, 0},
      {"BLACKLISTFULL", mw_blacklistfull, 0},
      {"VOICE", mw_voice, 0},
      {"RINGING", mw_progress, 0},
      {"+MCR: V32B", mw_progress, 0},
      {"+MRR: 2400", mw_progress, 0},
      {"+ER: LAPM", mw_progress, 0},
      {"+DR: V42B", mw_progress, 0},
      // their numeric codes differ between modems: none is taken for them
      {"88", mw_unknown, 0},
      {"24", mw_unknown, 0},
  };
  for (const auto& r : rows) {
    int32_t rate = -1;
    EXPECT_EQ(readmodemword(r.line, std::string(r.line).size(), rate), r.w) << r.line;
    EXPECT_EQ(rate, r.rate) << r.line;
  }
}

TEST(ConnectWord, StringsThatAreNoResult) {
  for (const char* line : {"",
                           "\r\n",
                           "CONNEKCT",
                           "CONNECTED",
                           "CONNECT FAX",
                           "CONNECT 12a00",
                           "CONNECT 99999999",
                           "NO CARRIER!",
                           "OKAY",
                           "BUSY BUSY",
                           "9",
                           "15",
                           "100",
                           "0123",
                           "ATDT123",
                           "connect 1200",
                           "-1",
                           "DELAYED!",
                           "VOICES",
                           "+MCRV32"}) {
    int32_t rate = -1;
    EXPECT_EQ(readmodemword(line, std::string(line).size(), rate), mw_unknown) << line;
    EXPECT_EQ(rate, 0) << line;
  }
}

}  // namespace
