#pragma once

// A window's composition of its swap chain and its videos' layers. X11 has
// no DirectComposition: a GPU window presents straight to its X window,
// its tree holds nothing, and no video shows on a layer of its own, so
// every video is drawn inside the window's frame.

#include <span>
#include <vector>

#include "platform/gpu/objects.h"
#include "platform/wsys/native_window.h"
#include "tarn-core/instance.h"

namespace tarn {

struct GpuWindow;

// A window's composition tree: none of its visuals exist on X11.
struct CompositionTree {};

// Made on the start thread for the hand-over; on X11 it always succeeds.
[[nodiscard]] CompositionTree create_composition_tree(const wsys::NativeWindow& window);

// The hand-over's commit: the first present of the held hand-over frame,
// which shows it in place of the CPU's frame.
[[nodiscard]] gpu::SurfaceStatus commit_composition(const CompositionTree& tree,
                                                    GpuWindow& window);

// The videos of a frame that show on layers (their surfaces), and whether
// one waits for its layer's surface.
struct VideoLayerSync {
  std::vector<const void*> layered;
  bool placing = false;
};

// Which of the frame's videos show on layers: none without a tree's
// visuals, and none waits for one.
[[nodiscard]] VideoLayerSync sync_video_layers(const CompositionTree* tree,
                                               std::span<const SurfacePlacement> placements);

// Ends the window's video layers before its surface goes: there are none.
void drop_video_layers(const CompositionTree* tree);

}  // namespace tarn
