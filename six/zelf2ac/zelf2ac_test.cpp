#include <gtest/gtest.h>
TEST(Zelf2ac, Builds) {}
