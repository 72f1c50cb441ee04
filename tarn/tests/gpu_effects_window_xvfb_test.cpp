// A GPU window over a real X server on lavapipe whose tree asks for the
// renderer's effects: a frosted pane over stripes, an effect slot that
// wants a copy of what lies behind it, a blurred cache layer and text
// that blends by channel. Its window shows what the CPU painter draws of
// the same tree, and where the CPU draws no blur, the blur's analytic
// picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tarn-core/live.h"
#include "tarn-image/png/png.h"
#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn-text/context.h"
#include "tarn-text/subpixel_status.h"
#include "tarn/el/el.h"
#include "tarn/render/cpu_boot/first_frame_masks.h"
#include "tarn/render/cpu_boot/pool.h"
#include "tarn/render/effect_slot.h"
#include "tarn/render/layer_blur.h"
#include "tarn/render/layer_targets.h"
#include "tarn/render/renderer.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/child_window.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/testing/watched_host.h"
#include "tarn/window/event_loop.h"
#include "tarn/window/host/app_host.h"
#include "testing/gpu_picture.h"
#include "testing/png_compare.h"
#include "testing/xvfb.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;
using testing::WatchedHost;

constexpr float kEffectsWidth = 480.0f;
constexpr float kEffectsHeight = 300.0f;
// The blurred layers' sigmas, in device pixels: the glow's blurs at full
// size, the haze's through the reduced work texture.
constexpr float kGlowSigma = 2.0f;
constexpr float kHazeSigma = 8.0f;
constexpr std::uint32_t kSlotId = 7;
constexpr const char* kFirstWords = "Subpixel text 41";
constexpr const char* kWords = "Subpixel text 42 wavy";

LiveBinding blur_binding(const LiveRect& cell) {
  return LiveBinding{.cell = cell,
                     .spring_duration = std::nullopt,
                     .spring_bounce = std::nullopt,
                     .kind = LiveBinding::kBlur,
                     .fall_duration = std::nullopt,
                     .fall_bounce = std::nullopt,
                     .playback = std::make_shared<LivePlayback>(cell)};
}

// A white square in a cache layer blurred as far as `blur` says, in the
// middle of a black panel at (x, y).
El blurred_square(const std::string& name, float x, float y, const LiveRect& blur) {
  return El{}
      .key(name + "-panel")
      .absolute_at(x, y)
      .width(Dimension::points(96))
      .height(Dimension::points(96))
      .background(Color{0, 0, 0, 1})
      .child(El{}.key(name)
                 .absolute_at(32, 32)
                 .width(Dimension::points(32))
                 .height(Dimension::points(32))
                 .background(Color{1, 1, 1, 1})
                 .cache_layer()
                 .upsert_channel_entry(blur_binding(blur)));
}

// Which effects a frame of the scene holds: the window adds them one at a
// time, each frame drawn whole for the first reason its records give.
struct SceneEffects {
  bool layers = true;
  bool backdrop = true;
  bool slot = true;
};

// A steady cache layer, stripes under a frosted pane, a card holding an
// effect slot, two blurred squares, the glow as far as `glow_blur` says and the haze as far as
// `haze_blur`, and a line of text on the dark ground; without an effect,
// its element stands plain.
El effects_scene(const std::string& words, const LiveRect& glow_blur, const LiveRect& haze_blur,
                 SceneEffects effects = {}) {
  El stripes = El{}.key("stripes").absolute_at(16, 16).row();
  for (int i = 0; i < 8; ++i)
    stripes = std::move(stripes).child(
        El{}.key("stripe" + std::to_string(i))
            .width(Dimension::points(24))
            .height(Dimension::points(140))
            .background(Color{0.9f - 0.1f * float(i), 0.2f + 0.08f * float(i), 0.5f, 1.0f}));
  El frosted = El{}.key("frosted")
                   .absolute_at(40, 40)
                   .width(Dimension::points(160))
                   .height(Dimension::points(90))
                   .radius(12)
                   .background(Color{0.1f, 0.1f, 0.12f, 0.4f});
  if (effects.backdrop) frosted = std::move(frosted).backdrop_blur(20);
  El slot = El{}.key("slot")
                .absolute_at(16, 180)
                .width(Dimension::points(200))
                .height(Dimension::points(40))
                .radius(6)
                .background(Color{0.09f, 0.11f, 0.14f, 1.0f});
  if (effects.slot)
    slot = std::move(slot).effect(
        Effect{.value = 1, .params = {0.25f, 0.5f, 0.75f, 1.0f}, .flag = 1, .id = kSlotId});
  // A cache layer that never changes: frames that change nothing else of
  // it are drawn through their damage.
  El steady = El{}.key("steady")
                  .absolute_at(400, 16)
                  .width(Dimension::points(48))
                  .height(Dimension::points(48))
                  .background(Color{0.3f, 0.6f, 0.4f, 1.0f})
                  .cache_layer();
  El content = El{}.key("content")
                   .background(Color{0.05f, 0.06f, 0.08f, 1.0f})
                   .child(std::move(steady))
                   .child(std::move(stripes))
                   .child(std::move(frosted))
                   .child(std::move(slot));
  if (effects.layers)
    content = std::move(content)
                  .child(blurred_square("glow", 280, 16, glow_blur))
                  .child(blurred_square("haze", 280, 128, haze_blur));
  return kit_root(std::move(content).child(El{}.key("words").absolute_at(16, 240).child(
                      el::text_owned(words)
                          .text_style(el::TextStyle{.size = 16.0f})
                          .color(Color{0.9f, 0.9f, 0.92f, 1.0f}))),
                  {});
}

// The frames' notes as the effects come in: new words drawn through their
// damage past the steady cache layer, then the blurred layers, the frosted pane and the slot, each frame drawn
// whole for the first reason its records give.
const std::vector<std::string> kExpectedNotes = {"", "layer", "backdrop blur", "effect"};

// The child's application: a GPU-first window whose renderer gets an
// effect hook that records its calls and draws nothing, as the program's
// own draws nothing. Its scene starts plain and takes one effect more each
// time the window stands still; then it says "drawn" when every effect was
// drawn by the GPU, else what is missing.
struct EffectsSession {
  int out = -1;
  std::string words = kFirstWords;
  LiveRect glow_blur = LiveRect::make(kGlowSigma, 0, 0, 0);
  LiveRect haze_blur = LiveRect::make(kHazeSigma, 0, 0, 0);
  bool hooked = false;
  SceneEffects effects{.layers = false, .backdrop = false, .slot = false};
  // The notes of the frames that changed the scene, one a change.
  std::vector<std::string> notes;
  // The new words' frame redrew only its damage, with a layer in the list.
  bool damage_through_layer = false;
  std::uint64_t damage_frames = 0;
  bool changed = false;
  bool all_in = false;
  bool copied_slot = false;
  bool drew_slot = false;
  std::string said;

  void say(const std::string& text) {
    said = text;
    const std::string line = text + "\n";
    (void)!write(out, line.data(), line.size());
  }

  std::unique_ptr<WindowHost> build(WindowBuildContext& context) {
    auto hooks = std::make_unique<testing::ScriptedHooks>(StatesView::of(*this));
    hooks->held_runtime = std::make_unique<Runtime>(kEffectsWidth, kEffectsHeight, 1.0f, 1,
                                                    TextContext::create({}, "Inter", "Inter"));
    // Per-channel text once the renderer can blend it.
    (void)hooks->held_runtime->texts.text->set_text_render_mode(TextRenderMode::PerChannel);
    hooks->on_view = [this] { return effects_scene(words, glow_blur, haze_blur, effects); };
    WindowSpec spec;
    spec.title = "tarn effects window";
    spec.size = {kEffectsWidth, kEffectsHeight};
    spec.min_size = LogicalPair{200.0f, 100.0f};
    spec.keep_alive_when_closed = true;
    auto watched = std::make_unique<WatchedHost>(
        open_window(std::move(spec), std::move(hooks), context.sender, context.slot));
    watched->after_turn = [this, host = watched->host.get()](wsys::EventLoop& loop) {
      turn(*host, loop);
    };
    return watched;
  }

  void record(const render::EffectCall& call, const render::EffectSlot& slot) {
    if (slot.id != kSlotId) return;
    if (call.phase == render::EffectPhase::Copied && slot.backdrop != nullptr) copied_slot = true;
    if (call.phase == render::EffectPhase::InPass && call.pass != nullptr) drew_slot = true;
  }

  // What the window has not yet drawn on the GPU; empty once it all is.
  std::string missing(const GpuWindow& gpu, Runtime& runtime) const {
    const Renderer& renderer = *gpu.renderer;
    std::string left;
    if (gpu.chosen.configuration.format != gpu::TextureFormat::Bgra8Unorm)
      left += " a Bgra8Unorm surface";
    if (renderer.subpixel.kind != SubpixelKind::Ready || !renderer.upload.subpixel_this_frame ||
        runtime.texts.text->effective_render_mode() != TextRenderMode::PerChannel)
      left += " per-channel text";
    if (!renderer.backdrop || !renderer.backdrop->pyramid) left += " the backdrop pyramid";
    if (!copied_slot || !drew_slot) left += " the effect slot's two calls";
    if (renderer.pipelines.layer_slots[2] != LayerSlotState::Ready || !blurred(runtime, kGlowSigma))
      left += " the blurred glow";
    if (!blurred(runtime, kHazeSigma) || !reduced_blur(renderer, kHazeSigma))
      left += " the haze blurred through its reduced texture";
    if (runtime.paint.pass.layer_registry.size() != 3) left += " the three kept cache layers";
    if (!damage_through_layer) left += " a damage frame through the steady layer";
    if (notes != kExpectedNotes) {
      left += " the frame notes";
      for (const std::string& note : notes)
        left += " \"" + note + "\"";
    }
    return left;
  }

  static bool blurred(Runtime& runtime, float sigma) {
    return std::ranges::any_of(runtime.paint.display_list.instances, [sigma](const Instance& r) {
      return kind_of(r) == InstanceKind::Layer && r.params.z == sigma;
    });
  }

  // A layer target of the renderer's last frame blurred by `sigma` on the
  // reduced path.
  static bool reduced_blur(const Renderer& renderer, float sigma) {
    const auto reduced = [sigma](const LayerTarget& target) {
      return target.blur && target.blur->mode == LayerBlurMode::Reduced &&
             target.blur->sigma == sigma && target.blur->reduced.valid();
    };
    return std::ranges::any_of(renderer.layers.kept, reduced) ||
           std::ranges::any_of(renderer.layers.slots, [&](const std::optional<LayerTarget>& t) {
             return t && reduced(*t);
           });
  }

  // The next change of the scene; false once every effect is in.
  bool add_next_change() {
    if (!changed) {
      words = kWords;
      changed = true;
    } else if (!effects.layers) {
      effects.layers = true;
    } else if (!effects.backdrop) {
      effects.backdrop = true;
    } else if (!effects.slot) {
      effects.slot = true;
    } else {
      return false;
    }
    return true;
  }

  void turn(AppHost& host, wsys::EventLoop& loop) {
    GpuWindow* gpu = host.gpu_window();
    if (gpu == nullptr) return;
    if (!hooked) {
      gpu->renderer->effect_hook = [this](const render::EffectCall& call,
                                          const render::EffectSlot& slot) { record(call, slot); };
      hooked = true;
    }
    if (gpu->presents == 0 || !testing::window_settled(host)) return;
    Runtime& runtime = *host.hooks().runtime_mut();
    // New words once the text blends by channel, then one effect more a
    // settled frame.
    if (!changed && gpu->renderer->subpixel.kind != SubpixelKind::Ready) return;
    if (!all_in) {
      if (changed && notes.empty()) {
        damage_through_layer =
            gpu->damage_frames > damage_frames &&
            std::ranges::any_of(runtime.paint.display_list.instances,
                                [](const Instance& r) { return kind_of(r) == InstanceKind::Layer; });
      }
      if (changed) notes.emplace_back(gpu->frame_note);
      damage_frames = gpu->damage_frames;
      if (add_next_change()) {
        runtime.commit.dirty = 1;
        host.request_window_redraw(loop);
        return;
      }
      all_in = true;
    }
    const std::string left = missing(*gpu, runtime);
    const std::string line = left.empty() ? "drawn" : "waiting for" + left;
    if (line != said) say(line);
  }
};

pid_t start_effects_window_child(const ::testing::Xvfb& server, EffectsSession& session) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child != 0) return child;
  testing::use_gpu_child_environment(server.display());
  struct Decl final : WindowDecl {
    explicit Decl(EffectsSession& s) : session(s) {}
    std::string key() const override { return "main"; }
    std::unique_ptr<WindowHost> build_host(DevOptions, WindowBuildContext& context) override {
      return session.build(context);
    }
    EffectsSession& session;
  };
  const auto result = run_event_loop(
      [&](const MonitorList&) {
        std::vector<std::unique_ptr<WindowDecl>> decls;
        decls.push_back(std::make_unique<Decl>(session));
        return decls;
      },
      {}, [] {});
  _exit(result ? 0 : 3);
}

struct CpuEffectsPicture {
  RgbaImage picture;
  std::vector<Instance> records;
};

// The CPU painter's picture of the tree with the layers unblurred, the
// only part it cannot draw: its text blends by channel as on a window
// whose renderer reported per-channel blending, from masks queued for
// fills as the GPU renderer's window queues them and filled by the CPU.
CpuEffectsPicture cpu_effects_picture() {
  gpu_subpixel_status().store(SubpixelStatus::Allowed);
  const LiveRect unblurred = LiveRect::make(0, 0, 0, 0);
  StatesView none;
  testing::ScriptedHooks hooks(none);
  std::string words = kFirstWords;
  hooks.on_view = [&] { return effects_scene(words, unblurred, unblurred); };
  testing::SceneRun run(hooks, {.width = kEffectsWidth,
                                .height = kEffectsHeight,
                                .theme = testing::SceneTheme::Dark,
                                .per_channel_text = true});
  Runtime& runtime = run.runtime();
  GlyphAtlas& atlas = runtime.texts.text->atlas;
  atlas.gpu_fill_state = GpuFillState::GpuFills;
  EXPECT_EQ(runtime.texts.text->set_text_render_mode(TextRenderMode::PerChannel),
            TextRenderMode::PerChannel);
  // The window's words change before its effects come in.
  words = kWords;
  runtime.commit.dirty = 1;
  (void)run.settle(20);
  {
    PaintPool pool(2);
    fill_first_frame_masks(atlas, pool);
  }
  return {run.picture(), runtime.paint.display_list.instances};
}

// How far red and blue part in the rows from `top` down, where only text
// lies on the ground: per-channel text shows colour fringes.
int widest_fringe(const RgbaImage& p, std::uint32_t top) {
  int widest = 0;
  for (std::size_t i = std::size_t{top} * p.width * 4; i < p.pixels.size(); i += 4)
    widest = std::max(widest, std::abs(int(p.pixels[i]) - int(p.pixels[i + 2])));
  return widest;
}

// The share of pixel [i, i + 1) that a unit step over [a, b) blurred by
// sigma covers.
double blurred_step(double a, double b, double i, double sigma) {
  const double c = i + 0.5;
  const double s = sigma * std::sqrt(2.0);
  return 0.5 * (std::erf((b - c) / s) - std::erf((a - c) / s));
}

struct Box {
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

bool contains(const Box& b, std::uint32_t x, std::uint32_t y) {
  return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
}

// The pixels of `p` within `within` that are exactly `rgb`, as a box.
Box box_of(const RgbaImage& p, const Box& within, std::array<std::uint8_t, 3> rgb) {
  Box b{p.width, p.height, 0, 0};
  for (std::uint32_t y = within.y0; y < std::min(within.y1, p.height); ++y)
    for (std::uint32_t x = within.x0; x < std::min(within.x1, p.width); ++x) {
      const std::uint8_t* px = &p.pixels[(std::size_t{y} * p.width + x) * 4];
      if (px[0] != rgb[0] || px[1] != rgb[1] || px[2] != rgb[2]) continue;
      b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x + 1), std::max(b.y1, y + 1)};
    }
  return b;
}

struct BlurCheck {
  double largest = 0.0;
  double sum_ratio = 0.0;
};

// A white square blurred by `sigma` over a black panel that reaches 32
// pixels beyond it, and how far its grab may stray from the analytic blur.
struct BlurredSquare {
  const char* name;
  float sigma;
  double bound;
  Box square;
  Box panel;
};

// The grab's red channel over the black panel against the white square
// blurred analytically.
BlurCheck check_blur(const RgbaImage& grab, const BlurredSquare& b) {
  const Box& square = b.square;
  double largest = 0.0, sum = 0.0, expected = 0.0;
  for (std::uint32_t y = b.panel.y0; y < b.panel.y1; ++y)
    for (std::uint32_t x = b.panel.x0; x < b.panel.x1; ++x) {
      const double want = 255.0 * blurred_step(square.x0, square.x1, x, b.sigma) *
                          blurred_step(square.y0, square.y1, y, b.sigma);
      const double got = grab.pixels[(std::size_t{y} * grab.width + x) * 4];
      largest = std::max(largest, std::fabs(got - want));
      sum += got;
      expected += want;
    }
  return {largest, sum / expected};
}

std::string keep_picture(const RgbaImage& picture, const std::string& name) {
  std::error_code error;
  std::filesystem::create_directories(::testing::png_failure_folder(), error);
  const std::filesystem::path path = ::testing::png_failure_folder() / name;
  (void)write_png_file(picture, path);
  return path.string();
}

// The window shows the frosted pane, the effect slot and the per-channel
// text as the CPU painter draws them (each pixel within its kinds' bound),
// and the blurred cache layers as the analytic Gaussians of their squares,
// the glow's (full size) within 2/255 and the haze's (reduced) within
// 4/255, each sum within 0.5 %; the renderer drew each of them: its
// backdrop pyramid, the hook's two calls with the slot's copy, the layer
// blur set with both layers kept and the haze's reduced work texture, and
// the subpixel pipeline. On the way the effects came in one at a time: new
// words drawn through their damage past a steady cache layer, then a frame drawn whole for "layer",
// one for "backdrop blur" and one for "effect".
TEST(GpuEffectsWindowOnX, ShowsBackdropEffectSlotBlurredLayerAndSubpixelText) {
  auto server = ::testing::Xvfb::start(
      {.width = 800, .height = 600, .resources = std::nullopt, .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  EffectsSession session;
  session.out = report[1];
  const pid_t child = start_effects_window_child(**server, session);
  ASSERT_GE(child, 0);
  close(report[1]);
  std::string line;
  for (int i = 0; i < 20 && line != "drawn"; ++i) {
    const std::string next = testing::read_child_line(report[0], 120s);
    if (next.empty()) break;
    line = next;
  }
  ASSERT_EQ(line, "drawn");

  const CpuEffectsPicture cpu = cpu_effects_picture();
  EXPECT_GT(widest_fringe(cpu.picture, 230), 64);
  // The glow's panel lies above the haze's, both above the text.
  std::vector<BlurredSquare> blurs = {
      {"glow", kGlowSigma, 2.0, {}, {0, 0, cpu.picture.width, 120}},
      {"haze", kHazeSigma, 4.0, {}, {0, 120, cpu.picture.width, 230}}};
  for (BlurredSquare& b : blurs) {
    const Box square = box_of(cpu.picture, b.panel, {255, 255, 255});
    ASSERT_EQ(square.x1 - square.x0, 32u) << b.name;
    ASSERT_EQ(square.y1 - square.y0, 32u) << b.name;
    b = {b.name,
         b.sigma,
         b.bound,
         square,
         {square.x0 - 32, square.y0 - 32, square.x1 + 32, square.y1 + 32}};
  }
  auto window = (*server)->find_window("tarn effects window");
  ASSERT_TRUE(window) << window.error();
  RgbaImage grab;
  ::testing::PictureComparison comparison;
  std::vector<BlurCheck> checks(blurs.size());
  const auto blurs_hold = [&] {
    for (std::size_t i = 0; i < blurs.size(); ++i)
      if (checks[i].largest > blurs[i].bound || std::fabs(checks[i].sum_ratio - 1.0) > 0.005)
        return false;
    return true;
  };
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto grabbed = (*server)->grab(*window);
    ASSERT_TRUE(grabbed) << grabbed.error();
    ASSERT_EQ(grabbed->width, cpu.picture.width);
    ASSERT_EQ(grabbed->height, cpu.picture.height);
    grab = *grabbed;
    for (std::size_t i = 0; i < blurs.size(); ++i)
      checks[i] = check_blur(grab, blurs[i]);
    // Beyond the panels the CPU's picture stands; the panels are the blurs'.
    RgbaImage rest = grab;
    for (std::uint32_t y = 0; y < rest.height; ++y)
      for (std::uint32_t x = 0; x < rest.width; ++x) {
        const std::size_t at = (std::size_t{y} * rest.width + x) * 4;
        const bool in_panel = std::ranges::any_of(
            blurs, [&](const BlurredSquare& b) { return contains(b.panel, x, y); });
        for (std::size_t c = 0; c < 3 && in_panel; ++c)
          rest.pixels[at + c] = cpu.picture.pixels[at + c];
        rest.pixels[at + 3] = cpu.picture.pixels[at + 3];
      }
    comparison = ::testing::compare_gpu_picture(rest.pixels, cpu.picture.pixels, rest.width,
                                                rest.height, cpu.records);
    if (comparison.over_bound == 0 && blurs_hold()) break;
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(comparison.over_bound, 0u)
      << comparison.report() << "\nthe window: " << keep_picture(grab, "effects-window.png")
      << "\nthe CPU: " << keep_picture(cpu.picture, "effects-window-cpu.png");
  for (std::size_t i = 0; i < blurs.size(); ++i) {
    EXPECT_LE(checks[i].largest, blurs[i].bound)
        << blurs[i].name << ", the window: " << keep_picture(grab, "effects-window.png");
    EXPECT_NEAR(checks[i].sum_ratio, 1.0, 0.005) << blurs[i].name;
  }

  (*server)->send_close(*window);
  EXPECT_EQ(testing::wait_child_exit(child), 0);
  close(report[0]);
}

}  // namespace
}  // namespace tarn
