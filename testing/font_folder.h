#pragma once

#include <filesystem>

namespace testing {

// Points fontconfig at a private configuration that lists only Debian's
// DejaVu, Noto and Inter folders (with its cache beside it), never the
// machine's own, and fixes the default language to English. Call before
// the first fontconfig use in the process; later calls change nothing.
// Returns the configuration's folder.
std::filesystem::path use_private_font_folder();

}  // namespace testing
