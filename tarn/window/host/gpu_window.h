#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"
#include "platform/wsys/event_loop.h"
#include "tarn/render/damaged/span_cache.h"
#include "tarn/render/renderer.h"
#include "tarn/render/surface_alpha.h"
#include "tarn/runtime/frame/frame_signature.h"
#include "tarn/window/host/composition.h"
#include "tarn/window/host/damage.h"
#include "tarn/window/host/gpu_context.h"
#include "tarn/window/host/handover.h"
#include "tarn/window/host/surface_configuration.h"
#include "tarn/window/host/surface_ops.h"
#include "tarn/window/host/swap_chain_waiter.h"

namespace tarn {

class GlyphAtlas;
class Runtime;
namespace image {
struct AtlasPage;
}

// What the loop pixel check draws a damage frame whole into, and the two
// copies it compares.
struct LoopCheckTargets {
  LoopCheckTargets() = default;
  LoopCheckTargets(const LoopCheckTargets&) = delete;
  LoopCheckTargets& operator=(const LoopCheckTargets&) = delete;
  // Says how many frames it compared, when it compared any.
  ~LoopCheckTargets();
  gpu::Texture whole;
  gpu::Buffer kept_copy;
  gpu::Buffer whole_copy;
  std::uint32_t pitch = 0;
  std::uint64_t compared = 0;
  std::uint64_t differing = 0;
  // The rectangles of the frame copied and not yet compared.
  std::optional<std::vector<DamageRect>> pending;
};

// What a frame drawn through its damage redraws into the kept last frame:
// at most four rectangles, filled with the clear colour first (the
// renderer holds their fills), and per rectangle the record ranges to draw
// there (every record when none).
struct FrameDamage {
  std::vector<DamageRect> rects;
  std::vector<std::vector<InstanceRange>> ranges;
};

// The frame note of damage offered and not drawn yet.
inline constexpr std::string_view kDrawnByTheCompositor = "drawn by the compositor";

// The GPU side of a window that draws on the GPU: its context, its
// surface with the chosen configuration, and its renderer. It goes before
// the native window does.
struct GpuWindow {
  GpuWindow() = default;
  GpuWindow(const GpuWindow&) = delete;
  GpuWindow& operator=(const GpuWindow&) = delete;
  // Lets the device finish what it was given (a lost one: lets go of it),
  // so that nothing the frames submitted is left holding the device when
  // the window goes.
  ~GpuWindow();

  std::shared_ptr<GpuContext> context;
  std::unique_ptr<GpuSwapChainSurface> surface;
  ChosenSurfaceConfiguration chosen;
  bool configured = false;
  std::unique_ptr<Renderer> renderer;
  // A see-through window on a straight-alpha surface draws its frames
  // into this conversion's texture first.
  std::optional<AlphaConversion> alpha;
  std::uint64_t presents = 0;

  // The frame presented last, which a frame that redraws only what changed
  // draws over and copies into the swap chain's texture.
  gpu::Texture last_frame;
  bool last_frame_valid = false;
  window_damage::DamageState damage;
  FrameDamage frame_damage;
  SpanCache spans;
  // Why the latest frame was drawn whole, if it was; empty when it was
  // drawn through the last frame.
  std::string_view frame_note;
  std::vector<DamageRect> last_damage;
  std::uint64_t damage_frames = 0;
  std::unique_ptr<LoopCheckTargets> loop_check;
  // What the last settled present showed; a frame that would show the
  // same is not drawn.
  std::optional<FrameSignature> present_record;
  // Holds the next frame back while the last one's work is in flight.
  SwapChainWaiter waiter;
  // Made for a window the GPU took over from the CPU.
  std::optional<CompositionTree> composition;
};

// The window's composition tree, if it has one.
[[nodiscard]] inline const CompositionTree* composition_of(const GpuWindow& window) {
  return window.composition ? &*window.composition : nullptr;
}

// Context, surface, configuration and renderer for the window at `size`
// (each side at least 1); the failure says why the window cannot draw on
// the GPU.
base::Result<std::unique_ptr<GpuWindow>> make_gpu_window(wsys::EventLoop& loop, wsys::WindowId id,
                                                         wsys::PhysicalSize size, bool srgb_blend);
// The same for a window named by its display and XID: any thread; with
// `video_needs_gpu` a software device may stand in (gpu_for_window).
base::Result<std::unique_ptr<GpuWindow>> make_gpu_window(const wsys::NativeWindow& native,
                                                         wsys::PhysicalSize size, bool srgb_blend,
                                                         bool video_needs_gpu = false);

// The surface as the present record knows it.
[[nodiscard]] SurfaceConfig present_surface_config(const GpuWindow& window);

// The format the window's frames are drawn in: the surface's plain twin
// when it offers one as a view.
[[nodiscard]] gpu::TextureFormat window_view_format(const GpuWindow& window);

// Whether the window's frames are drawn as the runtime's blend asks:
// sRGB values blended as they stand want a plain target.
[[nodiscard]] bool blend_matches(const GpuWindow& window, bool srgb_blend);

// Brings the renderer up to date for the window's surface after it was
// made or reconfigured: its pipeline for the view's format (which says how
// it blends) and the straight-alpha conversion the view needs.
void apply_surface_blend(GpuWindow& window);

// Switches the surface and the renderer to the runtime's blend: the
// configuration the surface offers for it, reconfigured when its format or
// view formats differ, and the renderer's pipeline for the new view. False
// when the surface offers none or refuses it (printed); the surface is then
// not configured.
bool reconfigure_for_blend(GpuWindow& window, bool srgb_blend);

// Keeps the swap chain at the window's size; true when it changed. A
// configuration the surface refuses is printed, and no texture is taken
// until one succeeds.
bool resize_surface(GpuWindow& window, std::uint32_t width, std::uint32_t height);
// The same at any size: a surface the driver found outdated is made again.
void configure_gpu_surface(GpuWindow& window, std::uint32_t width, std::uint32_t height);

// What a whole GPU frame draws.
struct GpuFrameInput {
  std::span<const Instance> instances;
  std::span<const SurfacePlacement> surfaces;
  GlyphAtlas* atlas = nullptr;
  std::span<image::AtlasPage> image_pages;
  std::array<float, 4> clear_colour{0, 0, 0, 1};
  // Paint's set of the cache layers the renderer keeps, which each
  // prepared frame refills.
  LayerCacheRegistry* layer_registry = nullptr;
  // The records a cycle frame updated in place, ascending; absent when the
  // runtime built the frame.
  std::optional<std::span<const std::uint32_t>> changed;
};

// The runtime's latest display list with its atlases and clear colour, as
// every GPU frame of the window draws it; valid while the runtime is held.
[[nodiscard]] GpuFrameInput gpu_frame_input(Runtime& runtime,
                                            std::span<image::AtlasPage> image_pages);

// Records the whole frame into `encoder`, drawn into `texture`, which has
// the window's view format.
void encode_window_frame(GpuWindow& window, const GpuFrameInput& input, const gpu::Texture& texture,
                         gpu::CommandEncoder& encoder);

// The swap chain's next texture; an unusable surface is marked not
// configured.
[[nodiscard]] AcquireResult acquire_window_texture(GpuWindow& window, SurfaceStats& stats,
                                                   Instant now);

// A frame of the window on its way to the screen: the swap chain's
// texture, the encoder its work goes into, the damage decided for it (none
// for a whole frame), and the rectangles the present names once it was
// drawn through the kept last frame (none: the whole texture).
struct WindowFrame {
  gpu::Texture texture;
  gpu::CommandEncoder encoder;
  std::optional<std::vector<DamageRect>> present_damage;
  std::vector<gpu::Surface::DirtyRect> dirty;
};

// Keeps the last frame's texture for the window's size and format (a new
// one holds no frame yet) and records the frame's damage for the drawing:
// the first four rectangles, their fills written for the renderer, no
// ranges yet.
void record_frame_damage(GpuWindow& window, std::span<const DamageRect> rects,
                         const std::array<float, 4>& fill_colour);

// The frame for the acquired texture: the picture atlas uploaded, its
// encoder, and its damage: on the loop-only route the rectangles of the
// records a cycle changed, with the ranges of the runs that reach each,
// else the classification against the recorded frame; none with the
// reason noted when the frame must be drawn whole.
[[nodiscard]] WindowFrame begin_window_frame(GpuWindow& window, const GpuFrameInput& input,
                                             gpu::Texture texture);

// Draws the frame: through the kept last frame where damage was recorded
// (only the damage once that texture holds a frame), else whole.
void draw_frame(GpuWindow& window, const GpuFrameInput& input, WindowFrame& frame);

// Submits the frame's work and presents it, arming the waiter; false when
// the device was lost with it.
bool submit_and_present(GpuWindow& window, WindowFrame frame);

// A hand-over frame submitted to the GPU: the flag its completion sets,
// and the copy the drift count reads when one was asked for and the
// surface's textures may be copied from.
struct HandOverDrawn {
  std::shared_ptr<std::atomic<bool>> done;
  std::optional<HandOverReadback> readback;
};
using HandOverDraw = std::variant<HandOverDrawn, AcquireFailure>;

// Draws the whole frame into the surface's texture and submits it without
// presenting: on X11 whatever is presented is shown, and the CPU's frame
// stays until the commit.
HandOverDraw draw_hand_over_frame(GpuWindow& window, const GpuFrameInput& input, bool read_back,
                                  SurfaceStats& stats, Instant now);

// After a present: the waiter waits on the work submitted for the frame,
// on the swap chain of the surface's configuration.
void arm_swap_chain_wait(GpuWindow& window);
// Whether the next frame must wait for the last one's work; a wait it
// registers runs `wake` once that work ended, at most 100 ms later.
[[nodiscard]] bool poll_swap_chain_wait(GpuWindow& window, const WaitWake& wake);

// The commit of a hand-over: the texture the hand-over frames drew into
// goes to the screen.
gpu::SurfaceStatus present_held_frame(GpuWindow& window);

}  // namespace tarn
