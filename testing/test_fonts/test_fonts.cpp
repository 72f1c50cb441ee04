// Linked into every test binary that links the test support: fontconfig is
// pointed at the tests' private font folder before main, so a test that
// shapes, measures or draws text reads the project's fonts whatever else the
// machine has installed, even where it never asks for them itself.
#include "testing/font_folder.h"

namespace {

[[maybe_unused]] const auto kFontFolder = testing::use_private_font_folder();

}  // namespace
