// A six-generation program without models, for the tests of data entry and
// the driver: built once as ZELF2AC runs (first label "P1: " and the summary
// block, SUMMARY=1) and once as ZELF2B and ZELF2D run.
#include "driver.h"

namespace {
void no_models(float) {}
}  // namespace

int main() {
  return zel::six::run({SUMMARY ? "P1: " : "\nP1: ", SUMMARY != 0, no_models});
}
