#include "tarn/runtime/paint/text_flights.h"

#include <algorithm>
#include <cmath>

namespace tarn {
namespace {

constexpr double kCrossFade = 0.15;
constexpr float kMinWidth = 0.01f;
constexpr float kHalfMax = 65504.0f;

float glyph_kind() {
  return static_cast<float>(InstanceKind::Glyph);
}

}  // namespace

float text_flight_progress(const TextFlight& flight, double time, bool linear) {
  if (linear) {
    return static_cast<float>(std::clamp((time - flight.start_time) / kCrossFade, 0.0, 1.0));
  }
  return std::clamp(flight.goal + flight.progress.sample(time)[0], 0.0f, 1.0f);
}

Instance remap_instance(const Instance& r, FlightPlacement from, FlightPlacement to,
                        float device_scale, float opacity, const Vec4& clip,
                        const std::array<float, 4>& fade_widths) {
  const float k = to.width / std::max(from.width, kMinWidth);
  const float a = device_scale;
  const auto x = [&](float v) { return ((v / a - from.x) * k + to.x) * a; };
  const auto y = [&](float v) { return ((v / a - from.y) * k + to.y) * a; };
  Instance out = r;
  if (r.params.y == glyph_kind() && r.radii.w > 0.0f) {
    out.radii.w = r.radii.w * k;
    out.radii.x = x(r.radii.x);
    out.radii.y = y(r.radii.y);
  } else {
    out.uv.z = r.rect.z;
    out.uv.w = r.rect.w;
  }
  out.rect = Vec4{x(r.rect.x), y(r.rect.y), r.rect.z * k, r.rect.w * k};
  out.fill = Vec4{r.fill.x * opacity, r.fill.y * opacity, r.fill.z * opacity, r.fill.w * opacity};
  out.clip = Vec4{clip.x * a, clip.y * a, clip.z * a, clip.w * a};
  ClipFade fade;
  for (std::size_t i = 0; i < 4; ++i)
    fade.widths[i] = std::clamp(fade_widths[i] * a, -kHalfMax, kHalfMax);
  fade.starts = {out.clip.x, out.clip.y, out.clip.z, out.clip.w};
  out.fade = pack_clip_fade(fade, out.clip);
  return out;
}

std::vector<std::uint32_t> text_flight_pages(const std::vector<TextFlight>& flights) {
  std::vector<std::uint32_t> pages;
  for (const TextFlight& flight : flights) {
    for (const Instance& r : flight.source_instances) {
      if (r.params.y == glyph_kind() && r.params.z >= 0.0f) {
        pages.push_back(static_cast<std::uint32_t>(r.params.z));
      }
    }
  }
  std::ranges::sort(pages);
  pages.erase(std::ranges::unique(pages).begin(), pages.end());
  return pages;
}

}  // namespace tarn
