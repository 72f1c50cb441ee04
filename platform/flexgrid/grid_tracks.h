#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/flexgrid/geometry.h"
#include "platform/flexgrid/style.h"

// The grid track sizing algorithm of one axis (CSS Grid Layout 1 §11.3 to
// §11.8), over tracks whose sizing functions are already resolved.
namespace flexgrid::grid {

struct GridTrack {
  // Percentages are resolved: `min` is points, auto, min-content or
  // max-content; `max` may also be fr or fit-content in points.
  TrackSize sizing;
  float base_size = 0.0f;
  float growth_limit = 0.0f;
  // §11.5.1: a growth limit that was infinite before the intrinsic
  // maximums step may still grow past its new value.
  bool infinitely_growable = false;
  // An empty auto-fit repetition (§7.2.3.2): no size and no gutters.
  bool collapsed = false;
  float offset = 0.0f;

  [[nodiscard]] bool is_flexible() const { return sizing.max.kind() == Length::Fr; }
  [[nodiscard]] float flex_factor() const { return is_flexible() ? sizing.max.value() : 0.0f; }
  [[nodiscard]] bool has_intrinsic_min() const { return !sizing.min.has_value(); }
  [[nodiscard]] bool has_intrinsic_max() const {
    return !sizing.max.has_value() || sizing.max.kind() == Length::FitContentPoints;
  }
  [[nodiscard]] bool has_max_content_max() const {
    Length::Kind k = sizing.max.kind();
    return k == Length::Auto || k == Length::MaxContent || k == Length::FitContentPoints;
  }
  [[nodiscard]] std::optional<float> fit_content_limit() const {
    if (sizing.max.kind() != Length::FitContentPoints) return std::nullopt;
    return sizing.max.value();
  }
  [[nodiscard]] std::optional<float> fixed_length_max() const {
    if (sizing.max.kind() != Length::Points) return std::nullopt;
    return sizing.max.value();
  }
  // The limit of a max sizing function: a length or a fit-content()
  // argument.
  [[nodiscard]] std::optional<float> fixed_max() const {
    if (std::optional<float> length = fixed_length_max()) return length;
    return fit_content_limit();
  }
};

// A track's sizing functions with percentages of `basis` resolved; without
// a basis a percentage acts as auto (§7.2.1).
[[nodiscard]] TrackSize resolve_track_size(TrackSize t, std::optional<float> basis);

// What the algorithm needs of a grid item along the axis: its outer sizes
// (margin box) under each constraint and the parts of its minimum
// contribution (§6.6).
struct TrackItem {
  Line<int> span;
  float min_content = 0.0f;
  float max_content = 0.0f;
  // The outer size at a min-width/min-height other than auto.
  std::optional<float> specified_minimum;
  // The content-based minimum: the specified size suggestion, else the
  // min-content size, within the max size.
  float content_minimum = 0.0f;
  // The outer size at a zero minimum: margins, padding and border.
  float zero_minimum = 0.0f;
  bool scroll_container = false;
  // A preferred size that is a length, independent of the grid area: the
  // minimum contribution is then the min-content contribution.
  bool fixed_preferred_size = false;
};

// Whether an item spanning `span` takes part in the intrinsic pass.
[[nodiscard]] bool needs_contributions(const std::vector<GridTrack>& tracks, Line<int> span);

// The available grid space of the axis (§11.1).
struct TrackSpace {
  enum Kind : std::uint8_t { Definite, Indefinite, MinContent, MaxContent };
  Kind kind = Indefinite;
  float value = 0.0f;  // Definite only
  // The container's inner min and max sizes, which an fr sized by content
  // keeps within (§11.7).
  std::optional<float> min;
  std::optional<float> max;
};

struct TrackSizing {
  TrackSpace space;
  float gap = 0.0f;
  // justify-content or align-content: only normal and stretch stretch auto
  // tracks (§11.8).
  ContentAlign distribution = ContentAlign::Normal;
};

// Sets every track's base size; the tracks' sizes are their base sizes.
void size_tracks(std::vector<GridTrack>& tracks, const std::vector<TrackItem>& items,
                 const TrackSizing& sizing);

// The sum of the base sizes and the gaps between the tracks that are not
// collapsed.
[[nodiscard]] float tracks_size(const std::vector<GridTrack>& tracks, float gap);

}  // namespace flexgrid::grid
