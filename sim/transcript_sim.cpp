// The transcript in the simulated world: every entry kept in the record with its virtual time,
// and the moments it would have been written out. Making an entry takes no virtual time, as a
// copy into memory takes next to none.
#include "ground/transcript.h"
#include "world_state.h"

void transcriptbegin(const char* c_text) { transcriptput(tkind::note, c_text); }

void transcriptput(tkind k, const char* c_text, int64_t l_at) {
  sim::world_state& w = sim::world();
  const double d_at = sim::us_secs(l_at < 0 ? w.now : l_at / sim::ns_per_us);
  w.rec.transcript.push_back({d_at, k, c_text});
}

int64_t transcriptnow() { return sim::world().now * sim::ns_per_us; }

void transcriptflush() {
  sim::world_state& w = sim::world();
  w.rec.transcript_flushes.push_back(sim::us_secs(w.now));
}
