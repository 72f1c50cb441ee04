#pragma once

// The records a scene step hands on: each node's frame record and the
// changes the step recorded, which the runtime reads and the motion trace
// writes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "tarn-motion/ids.h"
#include "tarn-motion/value.h"

namespace tarn {

// The phase a frame record reports; `Absent` only answers queries.
enum class PresencePhase : std::uint8_t { Entering = 0, Present = 1, Exiting = 2, Absent = 3 };

// What paint reads of every node, from `x` on, closes the record, so that
// the scene's node holds it in one line with the flag that says whether
// the node has a record. The fields paint reads in pairs stay side by side.
struct FrameRecord {
  FrameRecord() noexcept;

  PresencePhase phase = PresencePhase::Present;
  bool active = true;
  std::optional<NodeId> parent;
  NodeId owner = 0;
  std::uint32_t phase_epoch = 0;
  float presence_level = 1;
  Vec2 pivot;
  std::array<float, 4> mask{};     // insets: left, top, right, bottom
  std::array<float, 4> feather{};  // same order
  std::array<float, 4> fill{};
  float x = 0, y = 0, width = 0, height = 0;
  float opacity = 1;
  float scale_x = 1, scale_y = 1;
  float rotation = 0;
  float blur = 0;
  std::uint32_t flags = 0;
  std::array<float, 4> radii{};
};
// Defaulted apart from its declaration, so that the record a scene node
// builds in place for every node it mounts is built from the initialisers
// without first zeroing it whole.
inline FrameRecord::FrameRecord() noexcept = default;
// Where paint's fields start, which the scene places its node's record by.
inline constexpr std::size_t kFrameRecordPaintFields = 96;
static_assert(offsetof(FrameRecord, x) == kFrameRecordPaintFields &&
              sizeof(FrameRecord) == kFrameRecordPaintFields + 14 * sizeof(float));

namespace frame_flag {
inline constexpr std::uint32_t kChanged = 1;
inline constexpr std::uint32_t kParentChanged = 2;
inline constexpr std::uint32_t kMasked = 8;
inline constexpr std::uint32_t kBlurred = 16;
}  // namespace frame_flag

struct ChangeRecord {
  NodeId id = 0;
  std::uint32_t bits = 0;
  float duration = 0;
};

}  // namespace tarn
