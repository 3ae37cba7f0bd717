// ZELB1: two major genes over P1, F1, P2, B1 and B2 (models B-1 and B-1-1
// to B-1-6).
#include "design.h"
#include "driver.h"
#include "models.h"

int main() {
  return zel::five::run({"\nP1: ", true, zel::five::kBackcrossCapacity, zel::zelb1::EM});
}
