// ZELF3AC: one major gene and no major gene over P1, F1, P2, F2 and the
// F2:3 family means (models, C and C-1).
#include "driver.h"
#include "models.h"

int main() { return zel::f23::run({true, zel::zelf3ac::EM}); }
