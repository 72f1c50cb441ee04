#pragma once

// The init callback: the application state of a normal run or of the demo
// mode (a tooling run without "--live").

#include <cstdint>
#include <string>

#include "src/app/app_state.h"
#include "src/clips.h"

namespace morvex {

// Reads the process arguments, the autostart entry and whether FFmpeg is
// present; starts the recorder worker outside the demo mode and the FFmpeg
// fetcher when FFmpeg is missing in a normal, shown run.
AppState app_init();

// A clip without a file, `hours` old, of `size` bytes.
ClipEntry demo_clip_entry(std::string title, std::int64_t hours, std::uint64_t size);

}  // namespace morvex
