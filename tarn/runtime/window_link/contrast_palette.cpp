/*
 * Turns a contrast theme's name into a full palette by looking it up in a fixed table and parsing
 * the colour texts found there. Six parsed colours fill eight palette fields, so two of them are
 * used twice.
 */
#include "tarn/runtime/window_link/contrast_palette.h"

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

// Names must be in lower case, because the lookup lowers only the name it is given. The last two
// rows are one theme under two spellings and must stay equal.
constexpr std::array<ContrastTheme, 5> kThemes{{
    {"dusk", "#2d3236", "#ffffff", "#a1bfde", "#212d3b", "#a6a6a6", "#70ebde"},
    {"desert", "#fffaef", "#3d3d3d", "#903909", "#fff5e3", "#6d6d6d", "#1c5e75"},
    {"aquatic", "#202020", "#ffffff", "#8ee3f0", "#263b50", "#a6a6a6", "#75e9fc"},
    {"nightsky", "#000000", "#ffffff", "#d6b4fd", "#2b2b2b", "#a6a6a6", "#8080ff"},
    {"night-sky", "#000000", "#ffffff", "#d6b4fd", "#2b2b2b", "#a6a6a6", "#8080ff"},
}};

// Bytes outside A to Z pass unchanged, whatever the locale.
std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::array<Color, 6> contrast_palette_colors(const std::array<std::string_view, 6>& texts) {
  std::array<Color, 6> colors{};
  for (std::size_t i = 0; i < texts.size(); ++i)
    colors[i] = parse_hex_color(texts[i]).value_or(Color{0.0f, 0.0f, 0.0f, 1.0f});
  return colors;
}

std::optional<ContrastPalette> contrast_theme_named(std::string_view name) {
  const std::string lower = ascii_lower(name);
  for (const ContrastTheme& t : kThemes) {
    if (t.name != lower) continue;
    // The order of these texts fixes the indices below: `c[4]` is the inactive text and `c[5]` the
    // link, which goes last in the palette.
    const std::array<Color, 6> c = contrast_palette_colors(
        {t.background, t.text, t.selection, t.selection_text, t.inactive_text, t.link});
    // A forced theme repeats its background and text on buttons.
    return ContrastPalette{c[0], c[1], c[2], c[3], c[4], c[0], c[1], c[5]};
  }
  return std::nullopt;
}

}  // namespace tarn
