// The call log in the simulated world: kept in the record, stamped with the world's true time.
#include <cmath>
#include <cstdio>

#include "ground/calllog.h"
#include "world_state.h"

void logappend(const char* header, const char* line) {
  sim::call();
  sim::record& r = sim::world().rec;
  if (r.log.empty()) r.log = header;
  r.log += line;
}

void logstamp(char* c_buf, size_t u_size) {
  sim::call();
  const sim::world_state& w = sim::world();
  const double t = w.o.start_epoch + sim::us_secs(w.now);
  const int64_t secs = static_cast<int64_t>(std::floor(t));
  const int64_t day = sim::floordiv(secs, 86400);
  const int64_t sod = secs - day * 86400;
  const sim::civil c = sim::civil_from_days(day);
  std::snprintf(c_buf, u_size, "%04lld-%02u-%02u %02lld:%02lld:%02lld",
                static_cast<long long>(c.year), c.month, c.day, static_cast<long long>(sod / 3600),
                static_cast<long long>(sod / 60 % 60), static_cast<long long>(sod % 60));
}
