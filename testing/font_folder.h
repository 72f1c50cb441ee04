#pragma once

#include <filesystem>

namespace testing {

// Points fontconfig at a private configuration whose one font folder holds
// the files of the font packages the project installs (DejaVu, Noto, Inter;
// with its cache beside it), never the machine's other fonts, and fixes the
// default language to English. Call before
// the first fontconfig use in the process; later calls change nothing.
// Returns the configuration's folder.
std::filesystem::path use_private_font_folder();

}  // namespace testing
