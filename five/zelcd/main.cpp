// ZELCD: no major gene, or one major gene with polygenes, over P1, F1, P2,
// B1 and B2 (models C, C-1, D and D-1 to D-4).
#include "driver.h"
#include "models.h"

int main() {
  return zel::five::run({"\nP1: ", false, zel::zelcd::kBackcrossCapacity, zel::zelcd::EM});
}
