// The result words of a Hayes modem, verbal (V1: "CONNECT 2400/ARQ", "NO CARRIER") or numeric
// (V0: "10", "3"), read from one line of the modem's reply.
#pragma once
#include <cstddef>
#include <cstdint>

// The results, numbered as their numeric codes; mw_progress for the reports some modems send
// before CONNECT ("CARRIER 2400", "PROTOCOL: LAPM", "COMPRESSION: V.42BIS", "RINGING", the
// V.250 reports "+MCR: V32B", "+MRR: 2400", "+ER: LAPM", "+DR: V42B"); mw_unknown for anything
// else. The words whose numeric codes differ between chipsets (DELAYED is 13, 24 or 88) are read
// from their text only, and numbered above every code.
enum modemword {
  mw_unknown = -2,
  mw_progress = -1,
  mw_ok = 0,
  mw_connect = 1,
  mw_ring = 2,
  mw_nocarrier = 3,
  mw_error = 4,
  mw_nodialtone = 6,
  mw_busy = 7,
  mw_noanswer = 8,
  mw_delayed = 1001,        // the modem holds the number back after too many failed calls
  mw_blacklisted = 1002,    // the modem refuses the number for good (its blacklist)
  mw_blacklistfull = 1003,  // the modem's blacklist has no room: it dials nothing more
  mw_voice = 1004           // a person or a voice machine answered
};

// Reads one line (n characters; CR, LF and blanks around it ignored). l_rate gets the rate a
// connect names in bits per second: the number after CONNECT, whatever follows it ("/ARQ",
// "/V42", " EC"), or the rate of its numeric code (5 1200, 10 2400, 11 4800, 12 9600, 13 14400,
// 14 19200); 0 for a plain CONNECT or 1, which name none (300 on a modem that reports rates,
// any rate on one set not to), and 0 for every other word.
modemword readmodemword(const char* s, size_t n, int32_t& l_rate);
