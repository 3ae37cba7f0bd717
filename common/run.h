// The frame of every analysis program's run: zel.txt checked before data
// entry, then the design's body; a run that stops on bad input says why.
#pragma once

#include <functional>

namespace zel {

// Runs `body` after checking that zel.txt can be appended to. The exit
// status: 0 after a completed run, 1 when it stops (RunStop) on bad input or
// an unwritable zel.txt, its message on the console.
int run_design(const std::function<void()>& body);

}  // namespace zel
