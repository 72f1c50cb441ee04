/*
 * Fulfils the composition interface without keeping any state: only the commit does work,
 * presenting the window's held frame and passing on the status.
 */
#include "tarn/window/host/composition.h"

#include "tarn/window/host/gpu_window.h"

namespace tarn {

CompositionTree create_composition_tree(const wsys::NativeWindow&) {
  return {};
}

gpu::SurfaceStatus commit_composition(const CompositionTree&, GpuWindow& window) {
  return present_held_frame(window);
}

VideoLayerSync sync_video_layers(const CompositionTree*, std::span<const SurfacePlacement>) {
  return {};
}

void drop_video_layers(const CompositionTree*) {}

}  // namespace tarn
