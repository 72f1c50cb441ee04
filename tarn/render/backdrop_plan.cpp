/*
 * Turns a record's blur width into a level count and a blend share, then widens its rect, aligns
 * the corner to the coarsest grid and sizes the window, in that order because the later steps need
 * the level count and the widened region.
 */
#include "tarn/render/backdrop_plan.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarn {
namespace {

// The blur width each pyramid level reaches, in device pixels.
constexpr std::array<float, 7> kReach{1.58f, 4.53f, 9.62f, 19.51f, 39.15f, 78.36f, 156.2f};

std::uint32_t window_side(float far, float origin) {
  const float texels = std::ceil((far - origin) / 2.0f);
  // Written as a negation so that NaN also gives 64.
  if (!(texels > 0.0f)) return 64;
  const float steps = std::ceil(texels / 64.0f) * 64.0f;
  // As a float the literal rounds to 2^32, so whatever gets past this test fits the cast, which
  // would otherwise be undefined.
  if (steps >= 4294967232.0f) return 4294967232u;
  return std::max(static_cast<std::uint32_t>(steps), 64u);
}

}  // namespace

std::array<std::uint32_t, 2> backdrop_window_extent(const Vec4& region, const Point& origin) {
  return {window_side(region.z, origin.x), window_side(region.w, origin.y)};
}

std::optional<BackdropPlan> plan_backdrop_blur(const Instance& r, std::uint32_t width,
                                               std::uint32_t height) {
  const float g = std::clamp(r.params.x, 1.58f, 156.2f);
  std::uint32_t levels = 6;
  for (std::uint32_t n = 1; n <= 6; ++n) {
    if (kReach[n] >= g) {
      levels = n;
      break;
    }
  }
  const float lo = kReach[levels - 1] * kReach[levels - 1];
  const float hi = kReach[levels] * kReach[levels];
  BackdropPlan plan;
  plan.levels = levels;
  // Blends by squared width: 30 picks level 4 and gives (900 - 380.6) / (1532.7 - 380.6) = 0.45.
  plan.crossfade = std::clamp((g * g - lo) / (hi - lo), 0.0f, 1.0f);
  const float grow = 3.0f * std::min(kReach[levels], r.params.x) + 2.0f;
  plan.region = Vec4{std::max(r.rect.x - grow, 0.0f), std::max(r.rect.y - grow, 0.0f),
                     std::min(r.rect.x + r.rect.z + grow, float(width)),
                     std::min(r.rect.y + r.rect.w + grow, float(height))};
  if (!(plan.region.x < plan.region.z && plan.region.y < plan.region.w)) return std::nullopt;
  // A level k texel spans 2^(k + 1) pixels; with 4 levels a region starting at 100 gets origin 96.
  const float step = float(1u << (levels + 1));
  plan.origin = {step * std::floor(plan.region.x / step), step * std::floor(plan.region.y / step)};
  const std::array<std::uint32_t, 2> extent = backdrop_window_extent(plan.region, plan.origin);
  plan.width = extent[0];
  plan.height = extent[1];
  return plan;
}

}  // namespace tarn
