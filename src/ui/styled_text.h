#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "tarn/el/el.h"

namespace morvex {

// A text of the app's face in one size, weight and colour. `text` borrows
// its characters (a literal, or a string the view outlives); `owned_text`
// keeps its own.
inline tarn::El text(std::string_view s, float size, float weight, tarn::Color ink) {
  return tarn::el::text(s).text_style({0, size, weight}).color(ink);
}

inline tarn::El owned_text(std::string s, float size, float weight, tarn::Color ink) {
  return tarn::el::text_owned(std::move(s)).text_style({0, size, weight}).color(ink);
}

}  // namespace morvex
