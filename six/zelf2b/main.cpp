// ZELF2B: two major genes over P1, F1, P2, B1, B2 and F2 (models B-1-1 to
// B-1-6).
#include "driver.h"
#include "models.h"

int main() { return zel::six::run({"\nP1: ", false, zel::zelf2b::EM}); }
