#pragma once

// The plain screen frame the screens still in their least form use.

#include <string>
#include <string_view>

#include "tarn/el/el.h"

namespace morvex {

struct AppPalette;

// A view's heading, keyed "title".
tarn::El view_title(const AppPalette& palette, std::string_view text);

// A screen's view: a column keyed `key` with its title first.
tarn::El screen_column(const AppPalette& palette, std::string key, std::string_view title);

}  // namespace morvex
