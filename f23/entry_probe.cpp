// An F2:3 program without models, for the tests of data entry and the
// driver: built once as ZELF3AC runs (with the summary block, SUMMARY=1)
// and once as ZELF3D runs. In place of the models it shows the family size
// the models would use.
#include "console.h"
#include "design.h"
#include "driver.h"

namespace {
void show_family_size(float) { zel::con() << "n=" << zel::f23::G.n << "\n"; }
}  // namespace

int main() { return zel::f23::run({SUMMARY != 0, show_family_size}); }
