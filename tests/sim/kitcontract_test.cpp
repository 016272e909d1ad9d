// The simulated serial kit keeps the contract of the real one (tests/support/kitcontract.h).
#include "support/kitcontract.h"

#include <gtest/gtest.h>

#include "world.h"

TEST(SimKit, KeepsTheKitsContract) {
  sim::runfn(sim::options{}, [] { support::kit_contract(); });
}
