// The real serial kit on a pseudo-terminal keeps the contract that the simulated one keeps too
// (tests/support/kitcontract.h).
#include "support/kitcontract.h"

#include <gtest/gtest.h>

#include "support/ptyfixture.h"

using RealKit = support::PtyPort;

TEST_F(RealKit, KeepsTheKitsContract) { support::kit_contract(); }
