// ZELB2: two major genes over P1, F1, P2, B1 and B2, the extra backcross
// classes carrying an estimated share r (models B-2 and B-2-1 to B-2-6).
#include "design.h"
#include "driver.h"
#include "models.h"

int main() {
  return zel::five::run({"\nP1: ", true, zel::five::kBackcrossCapacity, zel::zelb2::EM});
}
