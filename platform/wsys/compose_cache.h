#pragma once

// Where libX11 keeps the compiled Compose table of the input method.
//
// Opening an input method compiles the locale's Compose file (half a
// megabyte of text for en_US.UTF-8, 9-14 ms), and SDL opens one before the
// first window exists. libX11 keeps the compiled table in $XCOMPOSECACHE,
// else in ~/.compose-cache, and maps it on later opens (0.3 ms), but only
// when that folder already exists and the process is not root's.

#include <filesystem>

namespace wsys {

// Points XCOMPOSECACHE at `folder`, made with mode 0700, unless the user
// set the variable or keeps ~/.compose-cache under `home`. Runs before any
// thread exists: the variable is set for the whole process and the programs
// it starts, which is harmless, as libX11 names a cached table after its
// Compose file and compiles it again when the file is newer.
void use_compose_cache(const std::filesystem::path& home, const std::filesystem::path& folder);

}  // namespace wsys
