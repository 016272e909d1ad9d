#include <gtest/gtest.h>
TEST(PlaceholderPosix, Builds) { SUCCEED(); }
