/*
 * Works on the flights start_flight builds: drops those with no destination left, samples their
 * progress, and maps their kept Instances from one placement to another. Progress runs from 0 to 1
 * by either of two clocks. The remap takes placements and clip in points but Instances in device
 * pixels, so it converts on the way in and out.
 */
#include "tarn/runtime/paint/text_flights.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "tarn-core/instance_views.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

constexpr double kCrossFade = 0.15;
constexpr float kMinWidth = 0.01f;
constexpr float kHalfMax = 65504.0f;

// Whether the node or one of its ancestors plays its exit.
bool leaving(const RetainedTree& tree, const MotionState& motion, std::uint32_t index) {
  for (std::optional<std::uint32_t> i = index; i; i = tree.nodes[*i].parent) {
    if (node_exits_itself(motion, tree.nodes[*i].node_id)) return true;
  }
  return false;
}

bool lands(const TextFlight& flight, const RetainedTree& tree, const MotionState& motion) {
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
    const RetainedNode& n = tree.nodes[i];
    const std::optional<std::string_view> key =
        n.key ? std::optional<std::string_view>(*n.key) : std::nullopt;
    // A key path may match several nodes, so a match that is leaving doesn't end the search: a
    // later one can still hold the flight.
    if (key_path_matches(flight.destination_path, n.path, key) && !leaving(tree, motion, i))
      return true;
  }
  return false;
}

}  // namespace

void retain_live_flights(std::vector<TextFlight>& flights, const RetainedTree& tree,
                         const MotionState& motion) {
  std::erase_if(flights, [&](const TextFlight& f) { return !lands(f, tree, motion); });
}

float text_flight_progress(const TextFlight& flight, double time, bool linear) {
  if (linear) {
    return static_cast<float>(std::clamp((time - flight.start_time) / kCrossFade, 0.0, 1.0));
  }
  // The track holds the offset from the goal, starting at -goal, so the sum starts at 0; the clamp
  // cuts any overshoot.
  return std::clamp(flight.goal + flight.progress.sample(time)[0], 0.0f, 1.0f);
}

Instance remap_instance(const Instance& r, FlightPlacement from, FlightPlacement to,
                        float device_scale, float opacity, const Vec4& clip,
                        const std::array<float, 4>& fade_widths) {
  const float k = to.width / std::max(from.width, kMinWidth);
  const float a = device_scale;
  // With device_scale 2, from {x 10, width 100} and to {x 50, width 200}, k is 2 and device x 40
  // becomes 20 points, then 70, then 140 in device pixels.
  const auto x = [&](float v) { return ((v / a - from.x) * k + to.x) * a; };
  const auto y = [&](float v) { return ((v / a - from.y) * k + to.y) * a; };
  Instance out = r;
  if (kind_of(r) == InstanceKind::Glyph && GlyphView{r}.from_outline()) {
    out.radii.w = r.radii.w * k;
    out.radii.x = x(r.radii.x);
    out.radii.y = y(r.radii.y);
  } else {
    // Keeps the unscaled size here, since out.rect below takes the scaled one.
    out.uv.z = r.rect.z;
    out.uv.w = r.rect.w;
  }
  out.rect = Vec4{x(r.rect.x), y(r.rect.y), r.rect.z * k, r.rect.w * k};
  out.fill = Vec4{r.fill.x * opacity, r.fill.y * opacity, r.fill.z * opacity, r.fill.w * opacity};
  out.clip = Vec4{clip.x * a, clip.y * a, clip.z * a, clip.w * a};
  ClipFade fade;
  // Widths stay within the finite range of a half float.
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
      if (kind_of(r) != InstanceKind::Glyph) continue;
      const float page = GlyphView{r}.atlas_page();
      if (page >= 0.0f) pages.push_back(static_cast<std::uint32_t>(page));
    }
  }
  std::ranges::sort(pages);
  // unique drops only neighbouring duplicates, so the sort must come first.
  pages.erase(std::ranges::unique(pages).begin(), pages.end());
  return pages;
}

}  // namespace tarn
