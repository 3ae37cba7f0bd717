// ZELF2AC: one major gene or none over P1, F1, P2, B1, B2 and F2 (models
// C and C-1).
#include "driver.h"
#include "models.h"

int main() { return zel::six::run({"P1: ", true, zel::zelf2ac::EM}); }
