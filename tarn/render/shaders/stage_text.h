#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/gpu/types.h"

// The shader texts the build embeds: each stage's whole GLSL text, the
// SPIR-V the build compiled from it, and the BLAKE3 digest of the text
// (CRLF pairs read as LF) that SPIR-V was built from.
namespace tarn::shaders {

enum class ShaderVariant : std::uint8_t {
  ClassicVertex,
  ClassicFragment,
  // The outline variant, and its subpixel fragment with dual-source output.
  ZephrelVertex,
  ZephrelFragment,
  SubpixelFragment,
  GaussianVertex,
  GaussianFragment,
  BackdropVertex,
  BackdropDown,
  BackdropUp,
  BackdropCompositeVertex,
  BackdropCompositeFragment,
  VideoVertex,
  VideoFragment,
  // The layer Gaussian's fragment with its constants fixed, in the order
  // of its pipelines: (mode, additive) (0, no), (0, yes), (2, no), (2, yes),
  // (3, no).
  GaussianFragment0,
  GaussianFragment1,
  GaussianFragment2,
  GaussianFragment3,
  GaussianFragment4,
  // The outline variant's fragment drawing one kind only, kinds 0 to 2.
  PinnedFragment0,
  PinnedFragment1,
  PinnedFragment2,
  // The conversion of a premultiplied frame into a straight-alpha surface.
  StraightAlphaVertex,
  StraightAlphaFragment,
};

struct StageText {
  std::string_view label;
  // The entry name the stage text stands for ("vs", "fs").
  std::string_view entry_point;
  gpu::ShaderStage stage = gpu::ShaderStage::Vertex;
  std::string_view text;
  std::span<const std::uint32_t> spirv;
  std::string_view digest;
};

// The product's stages, in the order of ShaderVariant.
std::span<const StageText> stage_texts();

inline const StageText& stage_text(ShaderVariant variant) {
  return stage_texts()[static_cast<std::size_t>(variant)];
}

}  // namespace tarn::shaders
