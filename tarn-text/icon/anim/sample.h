#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tarn-text/icon/anim/doc.h"

// Sampling of SMIL animations at a document time; every sample also says
// when its value will next change.
namespace tarn::icon {

enum class AnimActivity : uint8_t { Changing = 0, SteadyUntil = 1, Finished = 2 };

struct AnimSample {
  bool present = false;
  AnimValue value;
  AnimActivity activity = AnimActivity::Finished;
  double next_change = 0;
};

enum class SlotMode : uint8_t { Replace = 0, Add = 1, Unset = 2 };

struct TransformEntry {
  Matrix matrix;
  bool additive = false;
};

struct AnimatedTarget {
  std::vector<TransformEntry> transforms;
  std::array<float, 17> slot_values{};
  std::array<SlotMode, 17> slot_modes = filled_unset();
  bool dirty = false;

  static constexpr std::array<SlotMode, 17> filled_unset() {
    std::array<SlotMode, 17> m{};
    m.fill(SlotMode::Unset);
    return m;
  }
  // The document value v combined with slot k.
  float effective(int k, float v) const {
    switch (slot_modes[static_cast<size_t>(k)]) {
      case SlotMode::Replace:
        return slot_values[static_cast<size_t>(k)];
      case SlotMode::Add:
        return v + slot_values[static_cast<size_t>(k)];
      case SlotMode::Unset:
        return v;
    }
    return v;
  }
  bool is_set(int k) const { return slot_modes[static_cast<size_t>(k)] != SlotMode::Unset; }
};

// Slot numbers of the animated numeric attributes (AnimAttr − 5).
namespace slot {
inline constexpr int R = 0, Cx = 1, Cy = 2, Rx = 3, Ry = 4, X = 5, Y = 6, Width = 7, Height = 8,
                     X1 = 9, Y1 = 10, X2 = 11, Y2 = 12, Opacity = 13, FillOpacity = 14,
                     StrokeOpacity = 15, StrokeWidth = 16;
}

struct FrameActivity {
  AnimActivity activity = AnimActivity::Finished;
  double next_change = 0;
};

// Resizes the target table to n records; new records hold no transforms,
// no animated slot and a clear flag.
void resize_anim_table(std::vector<AnimatedTarget>& table, size_t n);

AnimSample sample_animation(const IconAnimation& anim, double t, double now);
float key_spline_progress(float x1, float y1, float x2, float y2, float p);
AnimValue lerp_anim_values(const AnimValue& a, const AnimValue& b, float p);
Matrix anim_transform_matrix(AnimAttr kind, const AnimValue& value);
std::optional<Matrix> compose_target_transform(const Matrix& base, const AnimatedTarget& target);

// Samples every animation and folds their activities, without applying.
FrameActivity fold_activity(const AnimatedIconDoc& doc, double t, double now);
// Resets the table, samples every animation and applies the present samples.
FrameActivity evaluate_animations(const AnimatedIconDoc& doc, double t, double now,
                                  std::vector<AnimatedTarget>& targets);

}  // namespace tarn::icon
