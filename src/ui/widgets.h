#pragma once

// The plain screen frame the screens still in their least form use.

#include <string>
#include <string_view>

#include "tarn/el/el.h"

namespace morvex {

struct AppPalette;

// A view's heading, keyed "title".
tarn::El view_title(const AppPalette& palette, std::string_view text);

}  // namespace morvex
