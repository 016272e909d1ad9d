// The one place where the call's time source is chosen: a new service adds its line here.
#pragma once
#include <memory>

#include "timesource/timesource.h"

// The service of a call as the choice made it: the call's instance, or refused when the
// program knows no service of that name.
struct madeservice {
  std::unique_ptr<service> svc;  // null when refused
  int refused() const { return svc == nullptr; }
};

// A new instance of the service named c_name (the settings' c_service), for one
// call: nothing of an earlier call is in it.
madeservice makeservice(const char* c_name);

// The source of that name, or null when the program knows none.
const timesource* findsource(const char* c_name);

// The names of the known sources, for a message: "unit, acts".
const char* sourcenames();
