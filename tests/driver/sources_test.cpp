// The one place that picks the call's service: each known name makes a fresh instance of its
// table, and a name it does not know is refused, never replaced by another service.
#include "driver/sources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Sources, AKnownNameMakesAFreshInstanceAndAnUnknownOneIsRefused) {
  for (const char* c_name : {"unit", "acts", "euro"}) {
    SCOPED_TRACE(c_name);
    const madeservice a = makeservice(c_name), b = makeservice(c_name);
    ASSERT_FALSE(a.refused());
    ASSERT_FALSE(b.refused());
    EXPECT_EQ(std::string(a.svc->table().c_name), c_name);
    EXPECT_EQ(&a.svc->table(), findsource(c_name));
    EXPECT_NE(a.svc.get(), b.svc.get());  // two calls share nothing
  }
  for (const char* c_name : {"", "nosuch", "UNIT", "unit "}) {
    SCOPED_TRACE(std::string("[") + c_name + "]");
    EXPECT_TRUE(makeservice(c_name).refused());
  }
}

}  // namespace
