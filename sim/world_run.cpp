// Virtual time, the line's event processing, and the scenario runners run() and runfn().
#include <algorithm>
#include <cmath>

#include "driver/driver.h"
#include "driver/parse.h"
#include "ground/settings.h"
#include "world_state.h"

namespace sim {
world_state* g_world = nullptr;

namespace {

void make_world(world_state& w, const options& o) {
  w.o = o;
  w.rec.seed = o.seed;
  w.rec.state = o.state;
  w.rng.seed(o.seed);
  w.cost = std::max<usec>(0, std::llround(o.call_cost_us));
  w.limit = o.limit_s > 0 ? secs_us(o.limit_s) : never;
  w.device_gone = o.device_gone_s >= 0 ? secs_us(o.device_gone_s) : never;
  w.signal_at = o.signal_s >= 0 ? secs_us(o.signal_s) : never;
  line_config lc;
  lc.far = o.far;
  lc.modem = o.modem;
  lc.svc = o.svc;
  lc.unit = o.unit;
  lc.acts = o.acts;
  lc.euro = o.euro;
  lc.baud = o.baud;
  lc.direct_waits_for_open = true;
  w.pc_tx = serializer(o.baud);
  w.rec.baud = o.baud;
  lc.line_delay_ms = o.line_delay_ms;
  lc.line_jitter_ms = o.line_jitter_ms;
  lc.delay_up_ms = o.delay_up_ms;
  lc.delay_down_ms = o.delay_down_ms;
  lc.delay_step_ms = o.delay_step_ms;
  lc.delay_step_at_s = o.delay_step_at_s;
  w.rxpath = rx_path(o.rx, o.baud);
  lc.epoch_at_zero = o.start_epoch;
  w.far = std::make_unique<line_model>(lc, w.rng);

  // Scripted strings arrive whole at their times, or paced back to back at the line's rate.
  auto script = o.script;
  std::stable_sort(script.begin(), script.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  serializer tx(o.baud);
  for (const auto& [at, s] : script) {
    for (char ch : s) {
      const usec t = o.script_paced ? tx.send(secs_us(at)) : secs_us(at);
      w.script.push_back({t, static_cast<uint8_t>(ch)});
    }
  }
  for (const auto& [at, k] : o.keys) w.keys.push_back({secs_us(at), k});
  for (const auto& [at, len] : o.stops) w.stops.push_back({secs_us(at), secs_us(at + len)});
  std::sort(w.stops.begin(), w.stops.end());
  for (const auto& [at, by] : o.clock_steps) w.clock_steps.push_back({secs_us(at), by});
  std::stable_sort(w.clock_steps.begin(), w.clock_steps.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::stable_sort(w.keys.begin(), w.keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  // PC clock: true start plus its error; whole days apart from the seconds for precision.
  const double pc = o.start_epoch + o.pc_error_s;
  const double day = std::floor(pc / ul_secsperday);
  w.pc_day = static_cast<int64_t>(day);
  w.pc_sod = pc - day * ul_secsperday;
  w.pc_correction_ppm = o.pc_correction_ppm;
  w.pc_rate = 1.0 + (o.pc_drift_ppm - o.pc_correction_ppm) * 1e-6;
}

// PC minus (far end's clock + the settings' l_advancesecs), with whole seconds taken apart for
// precision; a far end that keeps UTC is compared with the PC's own UTC reading, whatever its zone.
double true_error(const world_state& w) {
  int64_t pd;
  double ps;
  const bool utc = w.o.svc != service::unit;
  if (utc) {
    pc_utc_now(&pd, &ps);
  } else {
    pc_now(&pd, &ps);
  }
  int64_t us;
  double uf;
  w.far->service().clock_at(w.now, &us, &uf);
  const int64_t whole = pd * ul_secsperday - us - (utc ? 0 : thesettings().l_advancesecs);
  return static_cast<double>(whole) + ps - uf;
}

void finish(world_state& w) {
  w.rec.end_s = us_secs(w.now);
  w.rec.rate_ppm = w.pc_correction_ppm;
  const usec c = w.far->connected_at(), d = w.far->dropped_at();
  w.rec.connect_s = c < 0 ? -1.0 : us_secs(c);
  w.rec.drop_s = d < 0 ? -1.0 : us_secs(d);
  w.rec.offhook = w.far->offhook();
  const usec h = w.far->onhook_at();
  w.rec.onhook_s = h < 0 ? -1.0 : us_secs(h);
  w.rec.true_error_s = true_error(w);
}

record in_world(const options& o, const std::function<void(world_state&)>& body) {
  world_state w;
  make_world(w, o);
  world_state* outer = g_world;
  g_world = &w;
  resetsettings();
  transcript_reset();
  try {
    body(w);
  } catch (const world_exit& e) {
    w.rec.exitcode = e.code;
  } catch (const world_limit&) {
    w.rec.limit_hit = true;
  } catch (...) {
    g_world = outer;
    throw;
  }
  finish(w);
  g_world = outer;
  return std::move(w.rec);
}

// argv for the program: copies of the arguments, then a null pointer.
struct argvec {
  std::vector<std::string> store;
  std::vector<char*> ptrs;
  explicit argvec(const std::vector<std::string>& a) : store(a) {
    for (std::string& s : store) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(store.size()); }
};

// A character handed over by the port reaches the receive buffer, stamped with the hand-over,
// or is lost when 50 wait; either way it is recorded. Once the port's device is gone nothing
// arrives.
void take(world_state& w, const handed_byte& b) {
  if (b.at >= w.device_gone) return;
  const bool lost = w.rx.size() >= rx_capacity;
  if (lost) {
    ++w.rec.rx_lost;
  } else {
    w.rx.push_back({b.at, b.c});
  }
  w.rec.received.push_back(
      {us_secs(b.arrived), pc_ticks_at(b.arrived), static_cast<char>(b.c), lost, us_secs(b.at)});
}

// The port hands over what is due by t.
void hand_over(world_state& w, usec t) {
  w.handed.clear();
  w.rxpath.advance(t, w.handed);
  for (const handed_byte& b : w.handed) take(w, b);
}

// A character's stop bit ends at the port's pin: what was due before goes first.
void receive(world_state& w, const timed_byte& b) {
  hand_over(w, b.at);
  w.rxpath.arrive(b.at, b.c);
  hand_over(w, b.at);
}

}  // namespace

world_state& idle_world() {
  static world_state idle;
  if (!idle.far) make_world(idle, options{});
  return idle;
}

void sync() {
  world_state& w = world();
  if (w.now < w.next_due) return;
  for (;;) {
    const usec tx = w.tx_flight.empty() ? never : w.tx_flight.front().at;
    const usec sc = w.script_next < w.script.size() ? w.script[w.script_next].at : never;
    const usec fe = w.far->next_time();
    const usec rp = w.rxpath.next_time();
    const usec first = std::min({tx, sc, fe, rp});
    if (first > w.now) {
      w.next_due = first;
      return;
    }
    if (first == rp) {
      hand_over(w, rp);
    } else if (first == sc) {
      receive(w, w.script[w.script_next++]);
    } else if (first == tx && tx < fe) {
      w.far->from_pc(tx, w.tx_flight.front().c);
      w.tx_flight.pop_front();
    } else {
      w.arrivals.clear();
      w.far->advance(fe, w.arrivals);
    }
    for (const timed_byte& b : w.arrivals) receive(w, b);
    w.arrivals.clear();
  }
}

void pass(usec us) {
  world_state& w = world();
  if (us > w.limit - w.now) {  // a long wait ends the run at the limit, not at its own end
    w.now = w.limit == never ? never : w.limit + 1;
    throw world_limit{};
  }
  if (us > w.signal_at - w.now) {  // the signal comes first: the exit guard, then exit 1
    w.now = w.signal_at;
    w.signal_at = never;
    sync();
    exit_guard(w);
    throw world_exit{1};
  }
  w.now += us;
  while (w.stop_next < w.stops.size() && w.stops[w.stop_next].first <= w.now) {
    const usec end = w.stops[w.stop_next++].second;
    if (w.now >= end) continue;
    w.now = end;
    sync();
    for (timed_byte& b : w.rx) b.at = std::max(b.at, end);
  }
  // someone else steps the PC clock: it moves, and no write of the program is recorded
  while (w.clock_step_next < w.clock_steps.size() &&
         w.clock_steps[w.clock_step_next].first <= w.now) {
    w.pc_sod += w.clock_steps[w.clock_step_next++].second;
  }
  sync();
}

void call() { pass(world().cost); }

record run(const options& o, const std::vector<std::string>& args) {
  return in_world(o, [&](world_state&) {
    argvec a(args);
    zavmain(a.argc(), a.ptrs.data());
  });
}

record runfn(const options& o, const std::function<void()>& body,
             const std::vector<std::string>& args) {
  return in_world(o, [&](world_state&) {
    if (!args.empty()) {
      argvec a(args);
      parse(a.argc(), a.ptrs.data());
    }
    body();
  });
}

double now_s() { return us_secs(world().now); }

double pcticks_exact() { return pc_ticks_at(world().now); }

}  // namespace sim
