/*
 * Builds the small square badges for a champion and for a running program, together with the
 * letters and colours they use without a picture. Both start from the same centred square, then
 * take one of two paths: an image a cache can supply, or one or two letters over a flat fill. The
 * caches are asked on each build, so a picture that turns up later replaces the letters at the
 * next one. Nothing is kept here between calls: caches and running programs come from the state,
 * the scale from the palette.
 */
#include "src/screens/state_badges.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/utf8.h"
#include "src/app/app_state.h"
#include "src/app/lists.h"
#include "src/palette.h"
#include "src/portraits.h"
#include "src/process.h"
#include "tarn-image/image_cache.h"
#include "tarn-image/image_key.h"

namespace morvex {
namespace {

using tarn::CrossAlign;
using tarn::Dimension;
using tarn::El;
using tarn::MainAlign;

El square(std::string key, float size, float radius) {
  return El{}
      .key(std::move(key))
      .width(Dimension::points(size))
      .height(Dimension::points(size))
      .radius(radius)
      .align_items(CrossAlign::Center)
      .justify_content(MainAlign::Center);
}

}  // namespace

std::uint32_t fnv1a_32(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  for (char c : bytes) {
    // Without the cast a negative char would be sign-extended, and each non-ASCII byte would flip
    // the upper 24 bits too. The product wraps modulo 2^32, as the hash requires.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

BadgeColors badge_colors(const AppPalette& palette, const std::optional<std::string>& champion) {
  if (!champion || champion->empty())
    return {palette[Swatch::control], palette[Swatch::text_muted]};
  // A whole degree from 0 to 359, in radians: "a" hashes to 3826002220, which gives 340 degrees.
  double h = static_cast<double>(fnv1a_32(*champion) % 360) * std::numbers::pi / 180.0;
  auto a = static_cast<float>(std::cos(h));
  auto b = static_cast<float>(std::sin(h));
  // Lightness and chroma are fixed and only the hue varies, so the light ink stands out from the
  // dark fill about equally for each name.
  return {tarn::oklab_to_linear_srgb(0.36f, 0.075f * a, 0.075f * b),
          tarn::oklab_to_linear_srgb(0.94f, 0.02f * a, 0.02f * b)};
}

std::string badge_initials(std::string_view champion) {
  std::string initials = collect_chars(champion, 2);
  return initials.empty() ? "?" : initials;
}

std::string process_initial(std::string_view process) {
  if (process.empty()) return "?";
  base::Utf8Char c = base::decode_utf8(process, 0);
  std::string first(process.substr(0, c.length));
  // Only a single-byte a to z is raised, so "obs" gives "O" while a first letter of several bytes
  // is kept whole and unchanged.
  if (first.size() == 1 && first[0] >= 'a' && first[0] <= 'z') first[0] -= 'a' - 'A';
  return first;
}

std::optional<tarn::CachedImage> portrait_image(const AppState& state,
                                                const std::optional<std::string>& champion,
                                                float size, float scale) {
  if (!champion || !state.portraits) return std::nullopt;
  return state.portraits->lookup(*champion, size, scale);
}

El portrait_badge(const AppState& state, const AppPalette& palette,
                  const std::optional<std::string>& champion, float size) {
  BadgeColors colors = badge_colors(palette, champion);
  // The corner is 14 % of the side but at least 2: a side of 40 gives 5.6, a side of 10 gives 2
  // instead of 1.4.
  const float radius = std::max(0.14f * size, 2.0f);
  El badge = square("portrait", size, radius)
                 .background(colors.fill)
                 .border(palette.hairline, with_alpha(colors.light, 0.18f))
                 .decorative();
  if (std::optional<tarn::CachedImage> portrait =
          portrait_image(state, champion, size, palette.scale)) {
    return std::move(badge).child(El{}.key("portrait-image")
                                      .width(Dimension::percent(1.0f))
                                      .height(Dimension::percent(1.0f))
                                      .radius(radius)
                                      .image(std::move(portrait->image)));
  }
  std::string initials = champion ? badge_initials(*champion) : "?";
  return std::move(badge).child(tarn::el::text_owned(std::move(initials))
                                    .key("initials")
                                    .text_style({0, 0.33f * size, 600.0f})
                                    .color(colors.light));
}

// The program's own icon, from its desktop entry and the icon theme, once
// the image cache has found and decoded it; its initial until then and when
// it has none. The badge holds the image either way, so that the cache
// keeps its answer instead of looking again every frame.
El process_icon(const AppState& state, const AppPalette& palette, std::string_view process,
                float size) {
  El badge = square("process-icon", size, std::max(0.22f * size, 2.0f)).decorative();
  bool shown = false;
  // The name is lowered before the search, so an entry whose key holds ASCII capitals would not be
  // found.
  const auto hit = state.running_processes.find(lowercase_ascii(process));
  if (hit != state.running_processes.end() && hit->second.path && state.image_cache) {
    tarn::LiveImage icon =
        tarn::load_app_icon_image(*state.image_cache, *hit->second.path, size, palette.scale).image;
    // Read before the move below, which may empty the icon. A width of zero means there is no
    // picture to show yet.
    shown = icon.pixel_size().first > 0;
    badge = std::move(badge).image(std::move(icon));
  }
  if (shown) return badge;
  return std::move(badge)
      .background(palette[Swatch::control])
      .child(tarn::el::text_owned(process_initial(process))
                 .key("initial")
                 .text_style({0, 0.52f * size, 400.0f})
                 .color(palette[Swatch::text_muted]));
}

}  // namespace morvex
