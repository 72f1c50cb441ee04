// The pinned pipelines: built on a thread of their own at below-normal
// priority while frames draw with the general pipeline, handed over
// through a channel at the head of a later frame.

#include <thread>

#include "base/thread_name.h"
#include "base/thread_priority.h"
#include "tarn/render/classic_pipeline.h"
#include "tarn/render/precompiled.h"
#include "tarn/render/renderer.h"

namespace tarn {
namespace {

constexpr std::uint32_t kPinnedKinds = 3;

// Pinned programs exist only precompiled: where those may not be used
// every kind is left to the general pipeline, silently.
std::optional<gpu::RenderPipeline> build_pinned_uber_pipeline(const gpu::Device& device,
                                                              std::uint32_t kind,
                                                              const gpu::PipelineLayout& layout,
                                                              gpu::TextureFormat format) {
  if (kind >= kPinnedKinds) return std::nullopt;
  const std::optional<std::vector<gpu::ShaderModule>> modules =
      precompiled_modules(device, pinned_blob_set(kind));
  if (!modules) return std::nullopt;
  return build_precompiled_pipeline(
      device, uber_pipeline_descriptor(layout, (*modules)[0], (*modules)[1], format),
      "pinned uber", kGeneralShaderDraws);
}

void pinned_pipelines_thread(base::Sender<PinnedList> sender, gpu::Device device,
                             gpu::PipelineLayout layout, gpu::TextureFormat format) {
  base::set_thread_name("tarn-pinned-pipelines");
  (void)base::lower_thread_priority();
  // A receiver that is gone drops the list here, on this thread.
  (void)sender.send(build_pinned_list(device, layout, format));
}

}  // namespace

PinnedList build_pinned_list(const gpu::Device& device, const gpu::PipelineLayout& layout,
                             gpu::TextureFormat format) {
  PinnedList list(kPinnedKinds);
  bool any = false;
  for (std::uint32_t kind = 0; kind < kPinnedKinds; ++kind) {
    if (std::optional<gpu::RenderPipeline> built =
            build_pinned_uber_pipeline(device, kind, layout, format)) {
      list[kind] = std::move(*built);
      any = true;
    }
  }
  return any ? list : PinnedList{};
}

// Pinned programs exist only beside the outline variant's precompiled
// pipeline: with any other main pipeline the format gets the empty list at
// once and no thread starts.
void Renderer::spawn_pinned_pipelines() {
  pinned.list.reset();
  pinned.receiver.reset();
  if (pipelines.zephrel.kind != ZephrelKind::Ready || pipelines.zephrel.compiled) {
    pinned.list = PinnedList{};
    return;
  }
  auto [sender, receiver] = base::channel<PinnedList>();
  try {
    std::thread(pinned_pipelines_thread, std::move(sender), device, pipelines.layout, format)
        .detach();
  } catch (const std::system_error&) {
    pinned.list = PinnedList{};
    return;
  }
  pinned.receiver = std::move(receiver);
  pinned.requested = format;
}

void Renderer::take_pinned_pipelines(const gpu::Device&) {
  if (!pinned.receiver) {
    if (!pinned.list) spawn_pinned_pipelines();
    return;
  }
  base::RecvError error = base::RecvError::Empty;
  std::optional<PinnedList> list = pinned.receiver->try_recv(error);
  if (!list && error == base::RecvError::Empty) return;
  pinned.receiver.reset();
  if (!list) {
    // The thread ended without a list.
    pinned.list = PinnedList{};
  } else if (pinned.requested == format) {
    pinned.list = std::move(*list);
  }
}

}  // namespace tarn
