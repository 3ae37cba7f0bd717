#include <gtest/gtest.h>
#include "run_program.h"
namespace zel::testing { namespace {
TEST(Zelf3ac, Runs) {}
} }
