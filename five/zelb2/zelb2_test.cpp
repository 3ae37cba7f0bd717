#include <gtest/gtest.h>
TEST(Zelb2, Builds) {}
