#include "model_modem.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace sim {

namespace {

const struct {
  const char* name;
  dial d;
} dial_names[] = {{"connect", dial::connect},
                  {"busy", dial::busy},
                  {"no-carrier", dial::no_carrier},
                  {"no-dialtone", dial::no_dialtone},
                  {"no-answer", dial::no_answer},
                  {"silence", dial::silence},
                  {"connect1200", dial::connect1200},
                  {"delayed", dial::delayed},
                  {"blacklisted", dial::blacklisted},
                  {"blacklist-full", dial::blacklist_full},
                  {"ringing", dial::ringing},
                  {"voice", dial::voice},
                  {"error", dial::error}};

}  // namespace

const char* dial_name(dial d) {
  for (const auto& n : dial_names) {
    if (n.d == d) return n.name;
  }
  return "?";
}

bool dial_of(const std::string& s, dial* d) {
  for (const auto& n : dial_names) {
    if (s == n.name) {
      *d = n.d;
      return true;
    }
  }
  return false;
}
namespace {

// Result codes: numeric value and verbal text (the connect codes of the higher rates as most
// modems number them; DELAYED and the blacklist's as one family of chipsets does, others
// differ).
enum code {
  ok = 0,
  connect = 1,
  ring = 2,
  nocarrier = 3,
  error = 4,
  connect1200 = 5,
  nodialtone = 6,
  busy = 7,
  noanswer = 8,
  connect2400 = 10,
  connect4800 = 11,
  connect9600 = 12,
  voice = 29,
  delayed = 88,
  blacklisted = 89,
  blacklistfull = 90,
  ringing = 91
};

bool is_connect(int c) {
  return c == connect || c == connect1200 || c == connect2400 || c == connect4800 ||
         c == connect9600;
}

// The code a plain connect reports at the line's rate.
int connect_at(int baud) {
  switch (baud) {
    case 1200:
      return connect1200;
    case 2400:
      return connect2400;
    case 4800:
      return connect4800;
    case 9600:
      return connect9600;
  }
  return connect;
}

const char* verbal_text(int c) {
  switch (c) {
    case ok:
      return "OK";
    case connect:
      return "CONNECT";
    case nocarrier:
      return "NO CARRIER";
    case connect1200:
      return "CONNECT 1200";
    case connect2400:
      return "CONNECT 2400";
    case connect4800:
      return "CONNECT 4800";
    case connect9600:
      return "CONNECT 9600";
    case nodialtone:
      return "NO DIALTONE";
    case busy:
      return "BUSY";
    case noanswer:
      return "NO ANSWER";
    case ring:
      return "RING";
    case voice:
      return "VOICE";
    case delayed:
      return "DELAYED";
    case blacklisted:
      return "BLACKLISTED";
    case blacklistfull:
      return "BLACKLIST FULL";
    case ringing:
      return "RINGING";
  }
  return "ERROR";
}

int code_of(dial d, int baud) {
  switch (d) {
    case dial::connect:
      return connect_at(baud);
    case dial::busy:
      return busy;
    case dial::no_carrier:
      return nocarrier;
    case dial::no_dialtone:
      return nodialtone;
    case dial::no_answer:
      return noanswer;
    case dial::connect1200:
      return connect1200;
    case dial::delayed:
      return delayed;
    case dial::blacklisted:
      return blacklisted;
    case dial::blacklist_full:
      return blacklistfull;
    case dial::ringing:
      return connect_at(baud);
    case dial::voice:
      return voice;
    case dial::error:
      return error;
    case dial::silence:
      return -1;
  }
  return -1;
}

// The dial outcomes that the modem gives at once, refusing to dial.
bool refuses(dial d) {
  return d == dial::delayed || d == dial::blacklisted || d == dial::blacklist_full ||
         d == dial::error;
}

constexpr double ringing_every_s = 3.0;  // between the RINGING reports of a ringing dial
constexpr double report_every_s = 0.5;   // between the reports before a connect

}  // namespace

hayes_modem::hayes_modem(const modemopts& o) : o_(o), dtr_setting_(o.dtr_setting) {}

bool hayes_modem::from_pc(usec t, uint8_t c, std::vector<timed_byte>& out) {
  if (!o_.present || (!dtr_ && dtr_setting_ != 0)) return false;
  if (online_ && !escaped_) return data_byte(t, c);
  if (pending_ == pending::dial) {  // any key abandons a dial, as on a real modem
    pending_ = pending::none;
    timer_at_ = never;
    result(t, nocarrier, out);
    return false;
  }
  if (echo_) out.push_back({tx_.send(t), c});
  if (c == '\r') {
    command(t, out);
    line_.clear();
  } else if (c == 8 && !line_.empty()) {
    line_.pop_back();
  } else if (c >= 32 && line_.size() < 64) {
    line_.push_back(static_cast<char>(std::toupper(c)));
  }
  return false;
}

// A byte in data mode goes to the far end; three escape characters, the first after the guard
// time of silence and each within it of the one before, start the guard time after them.
bool hayes_modem::data_byte(usec t, uint8_t c) {
  const usec guard = secs_us(guard_s);
  if (pending_ == pending::escape) {  // a byte within the closing guard time: no escape
    pending_ = pending::none;
    timer_at_ = never;
  }
  if (c == '+' && (pluses_ > 0 ? t - last_data_ <= guard : t - last_data_ >= guard)) {
    ++pluses_;
  } else {
    pluses_ = 0;
  }
  last_data_ = t;
  if (pluses_ == 3 && pending_ == pending::none) {
    pluses_ = 0;
    pending_ = pending::escape;
    timer_at_ = t + guard;
  }
  return true;
}

void hayes_modem::hang_up(usec t) {
  if (!offhook()) return;
  online_ = escaped_ = voice_ = false;
  pending_ = pending::none;
  timer_at_ = never;
  pluses_ = 0;
  hungup_ = true;
  onhook_at_ = t;
}

void hayes_modem::set_dtr(usec t, bool on) {
  dtr_ = on;
  if (on || dtr_setting_ == 0) return;
  if (dtr_setting_ == 1 && online_) {
    escaped_ = true;  // command mode, the carrier kept
  } else if (dtr_setting_ != 1) {
    hang_up(t);
  }
  line_.clear();
}

// Interprets one command line: E, V, Q take their digit, Z restores the factory settings, H0
// hangs up, D dials with the rest of the line as the number; other commands (also the extended
// ones after &, \ and %) are accepted and ignored.
void hayes_modem::command(usec t, std::vector<timed_byte>& out) {
  if (line_.size() < 2 || line_.compare(0, 2, "AT") != 0) return;
  bool dialling = false;
  for (size_t i = 2; i < line_.size() && !dialling; ++i) {
    const char k = line_[i];
    if (k == '&' || k == '\\' || k == '%') {  // an extended command (\N0, %C0): accepted
      if (k == '&' && i + 2 < line_.size() && line_[i + 1] == 'D' && line_[i + 2] >= '0' &&
          line_[i + 2] <= '2') {
        dtr_setting_ = line_[i + 2] - '0';  // &Dn: what DTR low does
        i += 2;
        continue;
      }
      ++i;
      continue;
    }
    int v = 0;
    if (i + 1 < line_.size() && std::isdigit(static_cast<unsigned char>(line_[i + 1]))) {
      v = line_[i + 1] - '0';
    }
    switch (k) {
      case 'E':
        echo_ = v != 0;
        break;
      case 'V':
        verbal_ = v != 0;
        break;
      case 'Q':
        quiet_ = v != 0;
        break;
      case 'Z':
        echo_ = verbal_ = true;
        quiet_ = false;
        dtr_setting_ = o_.dtr_setting;
        break;
      case 'D':
        dialling = !online_;  // no dial while a call stands
        break;
      case 'H':
        if (v == 0) hang_up(t);
        break;
      default:
        break;
    }
  }
  if (!dialling) {
    result(t + secs_us(ok_after_s), ok, out);
    return;
  }
  const size_t n = attempts_ < o_.outcomes.size() ? attempts_ : o_.outcomes.size() - 1;
  outcome_ = o_.outcomes.empty() ? dial::silence : o_.outcomes[n];
  ++attempts_;
  if (outcome_ == dial::silence) return;
  if (refuses(outcome_)) {
    result(t + secs_us(ok_after_s), code_of(outcome_, tx_.baud()), out);
    return;
  }
  pending_ = pending::dial;
  dial_due_ = timer_at_ = t + secs_us(o_.result_after_s);
  if (outcome_ == dial::ringing) timer_at_ = std::min(timer_at_, t + secs_us(ringing_every_s));
  reports_.clear();
  if (o_.reports && is_connect(code_of(outcome_, tx_.baud()))) {
    // as a modem finds them: one a second in the last seconds of the handshake
    reports_ = report_lines();
    const usec first = dial_due_ - secs_us(report_every_s) * static_cast<usec>(reports_.size());
    timer_at_ = std::max(t, first);
  }
}

void hayes_modem::on_timer(usec t, std::vector<timed_byte>& out) {
  const pending p = pending_;
  pending_ = pending::none;
  timer_at_ = never;
  if (p == pending::escape) {
    escaped_ = true;
    result(t, ok, out);
  } else if (p == pending::dial && t < dial_due_) {  // RINGING or a report on the way
    pending_ = pending::dial;
    if (!reports_.empty()) {
      text_line(t, reports_.front(), out);
      reports_.erase(reports_.begin());
      timer_at_ = reports_.empty() ? dial_due_ : std::min(dial_due_, t + secs_us(report_every_s));
    } else {
      result(t, ringing, out);
      timer_at_ = std::min(dial_due_, t + secs_us(ringing_every_s));
    }
  } else if (p == pending::dial) {
    const int c = code_of(outcome_, tx_.baud());
    if (is_connect(c) && !o_.connect_reply.empty()) {
      connect_words(t, out);
    } else {
      result(t, c, out);
    }
    if (is_connect(c)) {
      online_ = true;
      connected_at_ = t;
    }
    voice_ = c == voice;
  } else if (p == pending::nocarrier) {
    online_ = false;
    result(t, nocarrier, out);
  }
}

void hayes_modem::carrier_lost(usec t) {
  if (!online_) return;
  escaped_ = false;
  pending_ = pending::nocarrier;
  timer_at_ = t + secs_us(nocarrier_after_s);
}

void hayes_modem::passed_through(usec t) {
  if (t > tx_.free_at()) tx_.begin_run(t);
}

// Sends a result code framed as a modem frames it: verbal CR LF text CR LF, numeric digit CR.
void hayes_modem::result(usec t, int code, std::vector<timed_byte>& out) {
  if (quiet_ || code < 0) return;
  std::string s =
      verbal_ ? std::string("\r\n") + verbal_text(code) + "\r\n" : std::to_string(code) + "\r";
  for (char ch : s) out.push_back({tx_.send(t), static_cast<uint8_t>(ch)});
}

// One text line framed as a result: verbal CR LF text CR LF, numeric text CR.
void hayes_modem::text_line(usec t, const std::string& text, std::vector<timed_byte>& out) {
  if (quiet_) return;
  const std::string s = verbal_ ? "\r\n" + text + "\r\n" : text + "\r";
  for (char ch : s) out.push_back({tx_.send(t), static_cast<uint8_t>(ch)});
}

// The reports before a connect at the line's rate: the V.250 ones and, in words, those of W1.
std::vector<std::string> hayes_modem::report_lines() const {
  const std::string rate = std::to_string(tx_.baud());
  std::vector<std::string> r{"+MCR: V32B", "+MRR: " + rate, "+ER: LAPM", "+DR: V42B"};
  if (verbal_) r.insert(r.end(), {"CARRIER " + rate, "PROTOCOL: LAPM", "COMPRESSION: V42BIS"});
  return r;
}

// The scripted connect words, framed as the other results.
void hayes_modem::connect_words(usec t, std::vector<timed_byte>& out) {
  if (quiet_) return;
  const std::string s = verbal_ ? "\r\n" + o_.connect_reply + "\r\n" : o_.connect_reply + "\r";
  for (char ch : s) out.push_back({tx_.send(t), static_cast<uint8_t>(ch)});
}

}  // namespace sim
