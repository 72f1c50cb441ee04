#pragma once

namespace tarn {

class Runtime;

// Moves what the live bindings drive to their cells' values: opacity, fill
// and frame, each with its binding's springs and its cell's write mode. Runs
// every frame, so a changed cell shows without a rebuild. Answers whether a
// held value still has to fall, which keeps frames coming.
bool play_live_bindings(Runtime& rt, double now);

}  // namespace tarn
