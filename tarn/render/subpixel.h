#pragma once

// Subpixel text on the window: the outline variant's subpixel fragment
// blends each colour channel by its own coverage through dual-source
// blending. Its pipeline is made once per target format when text asks for
// it, precompiled when it can be, else compiled on a thread of its own, so
// no frame waits for it; the outcome reaches the text system through the
// subpixel status byte.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/channel.h"
#include "base/result.h"
#include "platform/gpu/objects.h"
#include "platform/gpu/types.h"

namespace tarn {

struct SubpixelPipeline {
  gpu::ShaderModule vertex;
  gpu::ShaderModule fragment;
  gpu::RenderPipeline pipeline;
};

enum class SubpixelKind : std::uint8_t { Empty, Compiling, Ready, Failed };

struct SubpixelState {
  SubpixelKind kind = SubpixelKind::Empty;
  std::optional<SubpixelPipeline> ready;
  // Compiling: the thread's answer, an error text or the pipeline.
  std::optional<base::Receiver<base::Result<SubpixelPipeline>>> receiver;
};

// The "uber subpixel" description: colour as source + destination ×
// (1 − second source), alpha as premultiplied.
gpu::RenderPipelineDescriptor subpixel_pipeline_descriptor(const gpu::PipelineLayout& layout,
                                                           const gpu::ShaderModule& vertex,
                                                           const gpu::ShaderModule& fragment,
                                                           gpu::TextureFormat format);

// The pipeline from the variant's texts, built between a validation and an
// internal error scope; the error text otherwise. Any thread.
base::Result<SubpixelPipeline> compile_subpixel_pipeline(const gpu::Device& device,
                                                         std::string_view vertex_text,
                                                         std::string_view fragment_text,
                                                         const gpu::PipelineLayout& layout,
                                                         gpu::TextureFormat format);

// "tarn: subpixel text can't blend by channel here ({reason}); it draws
// grayscale".
void report_subpixel_unavailable(std::string_view reason);

}  // namespace tarn
