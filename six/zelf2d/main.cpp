// ZELF2D: one major gene with a polygenic background over P1, F1, P2, B1,
// B2 and F2 (models D and D-1 to D-4).
#include "driver.h"
#include "models.h"

int main() { return zel::six::run({"\nP1: ", false, zel::zelf2d::EM}); }
