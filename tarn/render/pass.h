#pragma once

#include <cstdint>
#include <optional>

#include "platform/gpu/objects.h"
#include "platform/gpu/types.h"

namespace tarn {

class Renderer;

enum class PassState : std::uint8_t {
  // The frame pass began the pass and ends it.
  Owned,
  // Draws into a caller's pass.
  Borrowed,
  // A split ended the pass and began none.
  Ended,
};

struct ScissorRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const ScissorRect&, const ScissorRect&) = default;
};

// The render pass open on one target, with the scissor in-place layers set.
struct FramePass {
  PassState state = PassState::Borrowed;
  gpu::RenderPass pass;
  // The scissor last set by an in-place layer's clip, before the base clip.
  std::optional<ScissorRect> scissor;
  // Borrowed only: every scissor set on the pass stays inside it.
  std::optional<ScissorRect> base_clip;
  std::uint32_t target_width = 0;
  std::uint32_t target_height = 0;
  // Where an Owned pass is recorded and what it draws into, so that a
  // backdrop can end it, copy its target and begin it again.
  gpu::CommandEncoder* encoder = nullptr;
  gpu::Texture target;
  gpu::TextureView target_view;

  FramePass(PassState s, gpu::RenderPass p, std::uint32_t width, std::uint32_t height)
      : state(s), pass(std::move(p)), target_width(width), target_height(height) {}
  FramePass(const FramePass&) = delete;
  FramePass& operator=(const FramePass&) = delete;
  ~FramePass();
  // Sets `rect` on the pass, inside the base clip.
  void set_scissor(const ScissorRect& rect);
};

// Where a pass's target lies in the window, device pixels: a layer's
// region while it renders or is claimed, the frame's whole size, or
// nothing.
struct TargetPlace {
  float x = 0.0f;
  float y = 0.0f;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
TargetPlace target_place(const Renderer& renderer, std::optional<std::uint32_t> layer);

// Draws [start, end) of the prepared frame, following its layer scopes,
// into `pass`; `layer` names the layer target the pass draws into. A scope
// that starts inside the range must end inside it ("draw_range must not
// split a layer scope").
void encode_range(Renderer& renderer, FramePass& pass, gpu::TextureFormat format,
                  std::uint32_t start, std::uint32_t end, std::optional<std::uint32_t> layer);

}  // namespace tarn
