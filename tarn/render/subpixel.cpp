/*
 * Drives subpixel text from the first request to a usable pipeline, as a state that goes from
 * Empty to Ready or Failed, through Compiling when a thread does the work. prepare_subpixel is the
 * entry point: it starts the build, polls for the answer and then decides whether this frame may
 * draw with the result. Precompiled modules settle inside the starting call, while GLSL text goes
 * to a detached thread that answers once through a channel. That thread works on its own
 * arguments, and the Renderer's methods alone change the state and the status byte. No method here
 * leaves Ready or Failed again.
 */
#include "tarn/render/subpixel.h"

#include <cstdio>
#include <string>
#include <thread>

#include "base/thread_name.h"
#include "platform/gpu/descriptors.h"
#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn-text/subpixel_status.h"
#include "tarn/render/classic_pipeline.h"
#include "tarn/render/gpu_errors.h"
#include "tarn/render/precompiled.h"
#include "tarn/render/renderer.h"
#include "tarn/render/shaders/stage_text.h"

namespace tarn {
namespace {

using shaders::ShaderVariant;

// Everything comes by value, because the thread is detached and may outlive the call that started
// it, and even the state that waits for its answer.
void subpixel_thread(base::Sender<base::Result<SubpixelPipeline>> sender, gpu::Device device,
                     gpu::PipelineLayout layout, gpu::TextureFormat format) {
  base::set_thread_name("tarn-subpixel-shader");
  // A receiver that is gone, after a format change, drops the answer here.
  (void)sender.send(compile_subpixel_pipeline(device, stage_glsl(ShaderVariant::ZephrelVertex),
                                              stage_glsl(ShaderVariant::SubpixelFragment), layout,
                                              format));
}

}  // namespace

gpu::RenderPipelineDescriptor subpixel_pipeline_descriptor(const gpu::PipelineLayout& layout,
                                                           const gpu::ShaderModule& vertex,
                                                           const gpu::ShaderModule& fragment,
                                                           gpu::TextureFormat format) {
  gpu::RenderPipelineDescriptor descriptor;
  descriptor.label = "uber subpixel";
  descriptor.layout = layout;
  descriptor.vertex.module = vertex;
  descriptor.buffers = {uber_instance_layout()};
  descriptor.fragment.module = fragment;
  // The second source holds one coverage per channel, so each channel keeps its own share of the
  // destination. With first source 0.4, second source 0.5 and destination 0.6, the channel becomes
  // 0.4 + 0.6 × (1 − 0.5) = 0.7. The source factor is One, so the first source must already be
  // multiplied by coverage.
  const gpu::BlendComponent colour{gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrc1,
                                   gpu::BlendOperation::Add};
  // Alpha needs one value rather than three, so it uses the first source's alpha: 0.5 over 0.8
  // gives 0.5 + 0.8 × 0.5 = 0.9.
  const gpu::BlendComponent alpha{gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha,
                                  gpu::BlendOperation::Add};
  descriptor.targets = {{format, gpu::BlendState{colour, alpha}, 0xF}};
  descriptor.topology = gpu::PrimitiveTopology::TriangleStrip;
  return descriptor;
}

base::Result<SubpixelPipeline> compile_subpixel_pipeline(const gpu::Device& device,
                                                         std::string_view vertex_text,
                                                         std::string_view fragment_text,
                                                         const gpu::PipelineLayout& layout,
                                                         gpu::TextureFormat format) {
  SubpixelPipeline made;
  // The three creations share one capture, so a failure in a module or in the pipeline ends up in
  // the same error. The lambda fills made by reference, and made is returned only after the error
  // is known to be absent, so a caller never gets a half-built pipeline.
  const std::optional<gpu::Error> error = capture_pipeline_errors(device, [&] {
    made.vertex = device.create_shader_module(
        {"uber", gpu::ShaderStage::Vertex, "vs", gpu::GlslSource{std::string(vertex_text)}});
    made.fragment = device.create_shader_module(
        {"uber", gpu::ShaderStage::Fragment, "fs", gpu::GlslSource{std::string(fragment_text)}});
    made.pipeline = device.create_render_pipeline(
        subpixel_pipeline_descriptor(layout, made.vertex, made.fragment, format));
  });
  if (error) return base::err(gpu_error_text(*error));
  return made;
}

void report_subpixel_unavailable(std::string_view reason) {
  // A string_view need not end in a NUL, so the length goes along as the precision of %.*s, which
  // printf takes as an int.
  std::fprintf(stderr,
               "tarn: subpixel text can't blend by channel here (%.*s); it draws grayscale\n",
               static_cast<int>(reason.size()), reason.data());
}

// Attempted once per format, while text asks for it and the outline
// variant draws: dual-source blending, then the precompiled build, then
// the text on its thread.
void Renderer::start_subpixel_pipeline(const gpu::Device& gpu_device) {
  // Leaves Empty for Failed, so prepare_subpixel does not start again and the message is not
  // repeated each frame.
  auto fail = [&](std::string_view reason) {
    report_subpixel_unavailable(reason);
    gpu_subpixel_status().store(SubpixelStatus::NotAllowed);
    subpixel.kind = SubpixelKind::Failed;
  };
  // Tested before any module is made, since the blend factor OneMinusSrc1 exists only with this
  // feature.
  if (!gpu_device.features().has(gpu::FeatureBit::DualSourceBlending)) {
    fail("the device has no dual-source blending");
    return;
  }
  // The modules come as vertex, then fragment. If they are absent, or the pipeline can't be built
  // from them, control falls through to the text below and the state is still Empty.
  if (std::optional<std::vector<gpu::ShaderModule>> modules =
          precompiled_modules(gpu_device, BlobSetName::SubpixelUber)) {
    SubpixelPipeline made;
    made.vertex = (*modules)[0];
    made.fragment = (*modules)[1];
    if (std::optional<gpu::RenderPipeline> pipeline = build_precompiled_pipeline(
            gpu_device,
            subpixel_pipeline_descriptor(pipelines.layout, made.vertex, made.fragment, format),
            "subpixel uber", kCompilingGlsl)) {
      made.pipeline = std::move(*pipeline);
      settle_subpixel_pipeline(std::move(made));
      return;
    }
  }
  auto [sender, receiver] = base::channel<base::Result<SubpixelPipeline>>();
  // std::thread throws system_error when the system can't start a thread. That is treated like any
  // failed compile, so text goes on in grayscale instead of the exception leaving the frame.
  try {
    std::thread(subpixel_thread, std::move(sender), gpu_device, pipelines.layout, format).detach();
  } catch (const std::system_error&) {
    fail("its compile ended without a pipeline");
    return;
  }
  // Set only once the thread runs, and before the kind, so Compiling implies a receiver that
  // poll_subpixel_pipeline can dereference.
  subpixel.receiver = std::move(receiver);
  subpixel.kind = SubpixelKind::Compiling;
}

void Renderer::poll_subpixel_pipeline() {
  base::RecvError error = base::RecvError::Empty;
  // Doesn't wait: three outcomes are told apart by the answer and the error. No answer with Empty
  // means the thread is still at work, and the next prepare_subpixel asks again. No answer with
  // another error means that none will come. Otherwise the answer holds a pipeline or an error
  // text.
  std::optional<base::Result<SubpixelPipeline>> answer = subpixel.receiver->try_recv(error);
  if (!answer && error == base::RecvError::Empty) return;
  subpixel.receiver.reset();
  if (!answer || !answer->has_value()) {
    report_subpixel_unavailable(answer ? answer->error() : "its compile ended without a pipeline");
    gpu_subpixel_status().store(SubpixelStatus::NotAllowed);
    subpixel.kind = SubpixelKind::Failed;
    return;
  }
  settle_subpixel_pipeline(std::move(**answer));
}

void Renderer::settle_subpixel_pipeline(SubpixelPipeline made) {
  // The pipeline is in place before the kind says Ready, and the status is stored before the waker
  // runs, so the frame it wakes finds all three settled.
  subpixel.ready = std::move(made);
  subpixel.kind = SubpixelKind::Ready;
  gpu_subpixel_status().store(SubpixelStatus::Allowed);
  // The text settles on per-channel masks in the frame this wakes.
  if (pipelines.waker && *pipelines.waker) (*pipelines.waker)();
}

void Renderer::prepare_subpixel(const gpu::Device& gpu_device, const GlyphAtlas& glyphs) {
  // Only Empty starts a build, which makes this a single attempt. It also waits for the outline
  // variant to be Ready, however long text has been asking.
  if (glyphs.subpixel_asked && subpixel.kind == SubpixelKind::Empty &&
      pipelines.zephrel.kind == ZephrelKind::Ready)
    start_subpixel_pipeline(gpu_device);
  // Runs even when text no longer asks, so a started compile is still settled. It comes before the
  // flag below, so an answer that arrives now counts for this frame.
  if (subpixel.kind == SubpixelKind::Compiling) poll_subpixel_pipeline();
  // A ready pipeline is not enough: the atlas must also hold subpixel masks, so the frames between
  // the pipeline settling and the masks changing keep this false.
  upload.subpixel_this_frame =
      glyphs.subpixel_asked && glyphs.subpixel_masks && subpixel.kind == SubpixelKind::Ready;
}

}  // namespace tarn
