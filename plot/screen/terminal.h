// The terminal while graphics are shown: no echo, keys one at a time, and
// always put back as it was, at the end of graphics, at exit or on a signal.
#pragma once

namespace gfx::terminal {

bool keys_begin();   // true when stdin is a terminal, now in key mode
void keys_end();     // back to line mode; keys typed ahead are dropped
void restore();      // back to line mode at once (error and exit paths)

}  // namespace gfx::terminal
