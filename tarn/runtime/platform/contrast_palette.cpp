/*
 * Turns a theme name into a palette by a linear search of a fixed table. The name is folded to
 * lower case first, and the hex texts are parsed only for the row that matches. A name outside the
 * table gives no palette.
 */
#include "tarn/runtime/platform/contrast_palette.h"

#include <array>
#include <string>

namespace tarn {
namespace {

struct ContrastTheme {
  std::string_view name;
  std::string_view background;
  std::string_view text;
  std::string_view selection;
  std::string_view selection_text;
  std::string_view inactive_text;
  std::string_view link;
};

// Names here must be in lower case: the lookup folds only the caller's text, so a capital in this
// table would never match.
constexpr std::array<ContrastTheme, 5> kThemes{{
    {"dusk", "#2d3236", "#ffffff", "#a1bfde", "#212d3b", "#a6a6a6", "#70ebde"},
    {"desert", "#fffaef", "#3d3d3d", "#903909", "#fff5e3", "#6d6d6d", "#1c5e75"},
    {"aquatic", "#202020", "#ffffff", "#8ee3f0", "#263b50", "#a6a6a6", "#75e9fc"},
    {"nightsky", "#000000", "#ffffff", "#d6b4fd", "#2b2b2b", "#a6a6a6", "#8080ff"},
    {"night-sky", "#000000", "#ffffff", "#d6b4fd", "#2b2b2b", "#a6a6a6", "#8080ff"},
}};

// A text the colour parser refuses is opaque black.
Color theme_color(std::string_view hex) {
  return parse_hex_color(hex).value_or(Color{0.0f, 0.0f, 0.0f, 1.0f});
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::optional<ContrastPalette> contrast_theme_named(std::string_view name) {
  const std::string lower = ascii_lower(name);
  for (const ContrastTheme& t : kThemes) {
    // The whole name has to match: "Dusk" folds to "dusk" and is found, while "dusk" with a
    // trailing space is not.
    if (t.name != lower) continue;
    // A forced theme repeats its background and text on buttons.
    return ContrastPalette{theme_color(t.background),    theme_color(t.text),
                           theme_color(t.selection),     theme_color(t.selection_text),
                           theme_color(t.inactive_text), theme_color(t.background),
                           theme_color(t.text),          theme_color(t.link)};
  }
  return std::nullopt;
}

}  // namespace tarn
