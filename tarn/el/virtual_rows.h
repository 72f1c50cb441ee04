#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tarn/states/states.h"

namespace tarn {

struct El;

// How a list's rows grow and shrink; a virtual stack needs one. Paint fades
// a moving row's edge over at most `max_fade` points, cuts the rows'
// content at their animated edges when `clip_rows`, and with
// `unclip_ramping` leaves a row uncut while its height ramps up.
struct GrowthSpec {
  float max_fade = 16.0f;
  bool clip_rows = true;
  bool unclip_ramping = false;
};

// How a row of a growth list moves to a new height: with a spring of its
// own (capped at `limit` points per second for Capped), or, for None, with
// the list's motion.
enum class RowSpringKind : std::int32_t { Spring = 0, Capped = 1, None = 2 };
struct RowSpring {
  RowSpringKind kind = RowSpringKind::Spring;
  float limit = 0.0f;
  float duration = 0.3f;
  float bounce = 0.0f;
  friend bool operator==(const RowSpring&, const RowSpring&) = default;
};

// Makes a virtual stack's rows from a row count: the row's element and its key.
struct RowBuilder {
  std::uint64_t count = 0;
  std::function<El(std::uint64_t)> build;
  std::function<std::string(std::uint64_t)> key;
  // The keys of an index never change while the builder is the same one.
  bool stable_keys = false;
  StateTypeId identity;  // the builder's type
};

// The list declarations of an element.
struct ListSpec {
  bool virtualize = false;
  std::optional<GrowthSpec> growth;
  std::optional<RowBuilder> rows;
  // Set on a row of a growth list.
  std::optional<RowSpring> row_spring;
};

}  // namespace tarn
