#pragma once

// Effect slots: a kind-12 record keeps a place in the record stream for an
// effect that the renderer's caller draws there through its hook, given a
// copy of what lies behind the slot when the record asks for one. The
// program's own frames pass no hook, and a slot draws nothing. Paint's
// own record of a pushed slot is `tarn::PushedEffectSlot`.

#include <array>
#include <cstdint>
#include <functional>

#include "platform/gpu/objects.h"
#include "platform/gpu/types.h"
#include "tarn-core/instance.h"

namespace tarn::render {

// When the hook is called: after the copy, with the pass ended and the
// encoder free (phase 0), or inside the resumed pass (phase 1).
enum class EffectPhase : std::uint8_t { Copied = 0, InPass = 1 };

struct EffectSlot {
  Vec4 uv;
  float value = 0.0f;  // params.w
  const Instance* record = nullptr;
  std::uint32_t index = 0;
  std::uint32_t id = 0;
  gpu::TextureFormat format = gpu::TextureFormat::Bgra8Unorm;
  // The target's place in the window, device pixels, and its size.
  std::array<float, 2> origin{};
  std::array<std::uint32_t, 2> size{};
  bool layer = false;
  bool srgb_blend = false;
  std::array<float, 2> stop_curve{};
  // The copy of what lies behind, when one was made for this slot.
  const gpu::TextureView* backdrop = nullptr;
};

struct EffectCall {
  EffectPhase phase = EffectPhase::InPass;
  gpu::CommandEncoder* encoder = nullptr;  // phase 0
  gpu::RenderPass* pass = nullptr;         // phase 1
};

using EffectHook = std::function<void(const EffectCall&, const EffectSlot&)>;

// The slot's id: border.x the low and border.y the high 16 bits, each
// converted saturating, NaN as 0.
[[nodiscard]] std::uint32_t effect_slot_id(const Instance& record);

}  // namespace tarn::render
