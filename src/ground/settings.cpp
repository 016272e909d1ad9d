// The run's one settings value, with its start-up values until the driver installs the parse's.
#include "ground/settings.h"

namespace {

// Written only through putsettings() and resetsettings(); everyone else reads thesettings().
settings g_settings;

}  // namespace

const settings& thesettings() { return g_settings; }

void putsettings(const settings& s) { g_settings = s; }

void resetsettings() { g_settings = settings{}; }
