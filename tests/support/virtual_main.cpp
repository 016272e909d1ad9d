// The main of the tests in virtual time. They need the processor but no timeliness, so they run
// at a lower priority and leave it at once to the tests in real time that ctest runs beside
// them (a call over a pseudo-terminal at 300 baud, a delay's period).
#include <gtest/gtest.h>
#include <unistd.h>

int main(int argc, char** argv) {
  [[maybe_unused]] const int niceness = nice(10);  // a failure changes only the neighbours' pace
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
