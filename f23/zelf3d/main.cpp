// ZELF3D: one major gene with a polygenic background over P1, F1, P2, F2
// and the F2:3 family means (models D and D-1 to D-4); no summary block.
#include "driver.h"
#include "models.h"

int main() { return zel::f23::run({false, zel::zelf3d::EM}); }
