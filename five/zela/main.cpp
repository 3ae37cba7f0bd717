// ZELA: one major gene over P1, F1, P2, B1 and B2 (models ).
#include "design.h"
#include "driver.h"
#include "models.h"

int main() {
  return zel::five::run({"P1: ", true, zel::five::kBackcrossCapacity, zel::zela::EM});
}
