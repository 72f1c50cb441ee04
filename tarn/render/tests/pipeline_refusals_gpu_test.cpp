/*
 * Makes chosen shader programs fail on purpose and checks both what the renderer prints and what
 * it still draws. A scoped object plants the faults, stderr is captured while the renderer builds
 * its pipelines, and the captured text is then split and matched against the expected lines.
 * Pictures are compared with the CPU renderer's, so a fallback that prints correctly but draws
 * wrongly also fails. The faults belong to the whole process, so they must be in place before the
 * pipelines are built and be removed afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn-text/subpixel_status.h"
#include "tarn/render/precompiled.h"
#include "tarn/render/renderer.h"
#include "tarn/render/tests/cpu_boot_scenes.h"
#include "tarn/render/tests/gpu_scenes.h"
#include "testing/gpu_picture.h"
#include "testing/shared_gpu.h"

// Every pipeline the renderer builds from a precompiled program or a text
// can be refused by the driver; each refusal prints its line once and the
// frame still draws, with what the line says is left out.
namespace tarn {
namespace {

using namespace cpu_boot_test;
using shaders::ShaderVariant;

// What the stand-in driver refuses for one scope: blob sets with one
// word changed, and stage texts that do not compile.
struct Fault {
  // Refusing a set alone leads to compiling its text; a stage listed in failing_texts as well
  // closes that second way too.
  std::vector<BlobSetName> refused_sets;
  std::vector<ShaderVariant> failing_texts;
};

// Plants its faults on construction and takes them back on destruction, also when a failed ASSERT
// leaves the scope early. Copying is ruled out because the first copy destroyed would clear the
// faults for the others.
class Faults {
 public:
  explicit Faults(Fault fault) : fault_(std::move(fault)) { plant(true); }
  ~Faults() { plant(false); }
  Faults(const Faults&) = delete;
  Faults& operator=(const Faults&) = delete;

 private:
  void plant(bool on) const {
    // None and `false` are written on the way out, not the earlier state, so two objects that name
    // the same set must not overlap in time.
    for (BlobSetName set : fault_.refused_sets)
      plant_blob_fault(set, on ? BlobFault::ChangedWord : BlobFault::None);
    for (ShaderVariant text : fault_.failing_texts)
      plant_failing_text(text, on);
  }
  Fault fault_;
};

// The printed lines, each checked by its start and its end: the device's
// own error text, which may run over several lines, stands between.
struct Line {
  std::string starts;
  std::string ends;
};

// Splits the captured text into messages and matches them one by one, in order. The number must
// match exactly, so an extra or repeated message fails as well.
void expect_lines(const std::string& printed, const std::vector<Line>& lines,
                  const std::string& name) {
  std::vector<std::string> got;
  for (std::size_t at = 0; at < printed.size();) {
    std::size_t end = printed.find("\ntarn: ", at);
    // A message ends only where a new one starts with "tarn: ", because device errors contain line
    // breaks. "tarn: a\nmore\ntarn: b\n" gives "tarn: a\nmore" and "tarn: b". The + 1 leaves the
    // line break with the earlier message, so the next search starts on the "t" and can't find the
    // same place again.
    end = end == std::string::npos ? printed.size() : end + 1;
    std::string line = printed.substr(at, end - at);
    if (line.ends_with('\n')) line.pop_back();
    got.push_back(std::move(line));
    at = end;
  }
  // Stops here on a different count, since the loop below indexes `got` by the expected lines.
  ASSERT_EQ(got.size(), lines.size()) << name << "\n" << printed;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(got[i].starts_with(lines[i].starts)) << name << "\n" << got[i];
    EXPECT_TRUE(got[i].ends_with(lines[i].ends)) << name << "\n" << got[i];
  }
}

Scene boxes_scene() {
  Scene scene = named("refusals", 96, 64);
  // Six boxes 10 wide and 14 apart, from x = 4 to x = 84, so all lie inside the 96 pixel frame
  // with gaps between them.
  for (int i = 0; i < 6; ++i)
    scene.instances.push_back(
        record(0.0f, {float(i) * 14 + 4, 8, 10, 40}, rgb(0.8f, 0.12f * i, 0.3f)));
  return scene;
}

// Draws the scene with both renderers and allows no pixel beyond the comparison's bound.
void expect_matches_cpu(const ::testing::SharedGpu& gpu, Renderer& renderer, Scene& scene,
                        const std::string& name) {
  Pictures pictures = draw_both(gpu, renderer, scene);
  const ::testing::PictureComparison comparison = ::testing::compare_gpu_picture(
      pictures.gpu, pictures.cpu, scene.width, scene.height, scene.instances);
  EXPECT_EQ(comparison.over_bound, 0u) << name << "\n" << comparison.report();
}

// Prepares empty frames until `done` holds, at most 60 s.
template <class Done>
bool prepare_until(const ::testing::SharedGpu& gpu, Renderer& renderer, GlyphAtlas& glyphs,
                   Done&& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // `done` is asked before the clock, so a condition that already holds prepares no frame. The
  // empty frames let the renderer take up work finished on other threads, and the short sleep
  // gives those threads time.
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    renderer.prepare_frame(gpu.device, gpu.queue, glyphs, {}, 16, 16, true);
    renderer.flush_uploads();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

struct PipelineRefusals : ::testing::Test {
  void SetUp() override {
    gpu = ::testing::shared_gpu();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can dereference
    // `gpu` without checking it.
    ASSERT_NE(gpu, nullptr);
  }
  const ::testing::SharedGpu* gpu = nullptr;
};

// The outline variant: a refused blob compiles its text; a text that does
// not compile either leaves glyphs to the atlas and the classic shader.
TEST_F(PipelineRefusals, TheOutlineVariantDegradesAsItsLinesSay) {
  struct Case {
    std::string name;
    Fault faults;
    bool disable_precompiled;
    std::vector<Line> lines;
    std::string reported;
  };
  // The first and third rows end in the same compiled variant, but only a refusal prints: turning
  // precompiled programs off is a choice, so that row expects no line.
  const Case cases[] = {
      {"a refused blob",
       {{BlobSetName::Uber}, {}},
       false,
       {{"tarn: the precompiled uber shader was refused (", "); compiling GLSL"}},
       "zephrel (compiled)"},
      {"a refused blob and a failing text",
       {{BlobSetName::Uber}, {ShaderVariant::ZephrelVertex}},
       false,
       {{"tarn: the precompiled uber shader was refused (", "); compiling GLSL"},
        {"tarn: glyphs can't draw from outlines here (", "); text draws from the atlas alone"}},
       "unavailable"},
      {"precompiled programs turned off", {}, true, {}, "zephrel (compiled)"},
  };
  for (const Case& c : cases) {
    // Must be set before the renderer is constructed below, as that is where the uber program is
    // chosen.
    if (c.disable_precompiled) ::setenv("TARN_DISABLE_DXBC", "1", 1);
    std::string printed;
    {
      // Declared ahead of the renderer, so the faults outlive it and hold for everything it
      // builds.
      const Faults faults(c.faults);
      ::testing::internal::CaptureStderr();
      Renderer renderer(gpu->device, gpu::TextureFormat::Bgra8Unorm);
      GlyphAtlas glyphs;
      // Waits for the list to be set, not to be filled: an empty list is the expected result here,
      // and it can be told apart from one that is not ready yet.
      ASSERT_TRUE(prepare_until(*gpu, renderer, glyphs, [&] { return renderer.pinned.list; }));
      printed = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(renderer.reported_uber_shader(), c.reported) << c.name;
      // Pinned kinds exist only beside the precompiled variant.
      EXPECT_TRUE(renderer.pinned.list->empty()) << c.name;
      Scene scene = boxes_scene();
      expect_matches_cpu(*gpu, renderer, scene, c.name);
      // Lets the GPU finish before the renderer and its resources are destroyed at the end of this
      // block.
      EXPECT_TRUE(::testing::wait_idle(gpu->device));
    }
    ::unsetenv("TARN_DISABLE_DXBC");
    expect_lines(printed, c.lines, c.name);
  }
}

// Subpixel text: a refused blob compiles the text on its thread; a text
// that does not compile leaves text grayscale and
// per-channel text not allowed.
TEST_F(PipelineRefusals, SubpixelTextDegradesAsItsLinesSay) {
  struct Case {
    std::string name;
    Fault faults;
    std::vector<Line> lines;
    // `settled` is the state of this renderer, while `status` is the value shared by the whole
    // process; both must agree on the outcome.
    SubpixelKind settled;
    SubpixelStatus status;
  };
  const Line refused{"tarn: the precompiled subpixel uber shader was refused (",
                     "); compiling GLSL"};
  const Case cases[] = {
      {"a refused blob",
       {{BlobSetName::SubpixelUber}, {}},
       {refused},
       SubpixelKind::Ready,
       SubpixelStatus::Allowed},
      {"a refused blob and a failing text",
       {{BlobSetName::SubpixelUber}, {ShaderVariant::ZephrelVertex}},
       {refused, {"tarn: subpixel text can't blend by channel here (", "); it draws grayscale"}},
       SubpixelKind::Failed,
       SubpixelStatus::NotAllowed},
  };
  Renderer renderer(gpu->device, gpu::TextureFormat::Bgra8Unorm);
  GlyphAtlas glyphs;
  glyphs.subpixel_asked = true;
  for (const Case& c : cases) {
    // One renderer serves both rows, so its subpixel state and the shared status go back to the
    // start; otherwise the second row would find the first row's Ready and end its wait at once.
    renderer.subpixel = {};
    gpu_subpixel_status().store(SubpixelStatus::NotYetKnown);
    std::string printed;
    {
      const Faults faults(c.faults);
      ::testing::internal::CaptureStderr();
      ASSERT_TRUE(prepare_until(*gpu, renderer, glyphs, [&] {
        // Either outcome ends the wait, so a wrong one shows up in the checks below and not as a
        // timeout after 60 s.
        return renderer.subpixel.kind == SubpixelKind::Ready ||
               renderer.subpixel.kind == SubpixelKind::Failed;
      })) << c.name;
      printed = ::testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(renderer.subpixel.kind, c.settled) << c.name;
    EXPECT_EQ(gpu_subpixel_status().load(), c.status) << c.name;
    expect_lines(printed, c.lines, c.name);
    Scene scene = boxes_scene();
    expect_matches_cpu(*gpu, renderer, scene, c.name);
  }
  // The status outlives this test, so it is put back for whichever test runs next in the process.
  gpu_subpixel_status().store(SubpixelStatus::NotYetKnown);
  EXPECT_TRUE(::testing::wait_idle(gpu->device));
}

// Opens a layer whose blur strength is in params.z; the record of kind 9 closes it. With 0 the
// same layer is drawn without blur, which gives the reference picture.
Instance scope_opening(float sigma) {
  Instance opening = record(8.0f, {0, 0, 0, 0}, rgb(0, 0, 0, 1));
  opening.params.z = sigma;
  return opening;
}

// A refused gaussian set: one line, and blurred layers draw their content
// unblurred.
TEST_F(PipelineRefusals, ARefusedGaussianSetDrawsBlurredLayersUnblurred) {
  Renderer renderer(gpu->device, gpu::TextureFormat::Bgra8Unorm);
  const Instance red = record(0.0f, {10, 10, 50, 30}, rgb(0.8f, 0.1f, 0.1f));
  const Instance end = record(9.0f, {0, 0, 0, 0}, rgb(0, 0, 0, 0));
  Scene blurred = named("refused blur", 96, 64);
  blurred.instances = {scope_opening(6.0f), red, end};
  Scene unblurred = blurred;
  unblurred.instances[0] = scope_opening(0.0f);
  std::string printed;
  std::vector<std::uint8_t> drawn;
  {
    // The blob and the fragment text fail together, so no gaussian pipeline can be made by either
    // way.
    const Faults faults({{BlobSetName::LayerGaussian}, {ShaderVariant::GaussianFragment}});
    ::testing::internal::CaptureStderr();
    // Two frames show that the failure is remembered: a second attempt would print its lines again
    // and break the count. `drawn` keeps the second frame.
    for (int frame = 0; frame < 2; ++frame)
      drawn = draw_gpu(*gpu, renderer, blurred.instances, blurred.width, blurred.height, kClear);
    printed = ::testing::internal::GetCapturedStderr();
  }
  expect_lines(printed,
               {{"tarn: the precompiled layer gaussian shader was refused (", "); compiling GLSL"},
                {"tarn: a pipeline the GPU refused (", "); layers draw unblurred"}},
               "gaussian");
  const Pictures reference = draw_both(*gpu, renderer, unblurred);
  // The frame drawn with the blur refused is held against the CPU's picture of the same layer at
  // strength 0.
  const ::testing::PictureComparison comparison = ::testing::compare_gpu_picture(
      drawn, reference.cpu, blurred.width, blurred.height, unblurred.instances);
  EXPECT_EQ(comparison.over_bound, 0u) << comparison.report();
  EXPECT_TRUE(::testing::wait_idle(gpu->device));
}

// The backdrop blur's pyramid and composite fall back to their texts and
// still match the CPU's frosted picture.
TEST_F(PipelineRefusals, RefusedBackdropProgramsCompileTheirTexts) {
  struct Case {
    std::string name;
    Fault fault;
    Line line;
  };
  const Case cases[] = {
      {"a refused pyramid",
       {{BlobSetName::BackdropBlur}, {}},
       {"tarn: the precompiled backdrop blur shader was refused (", "); compiling GLSL"}},
      {"a refused composite",
       {{BlobSetName::BackdropBlurComposite}, {}},
       {"tarn: the precompiled backdrop blur composite shader was refused (", "); compiling GLSL"}},
  };
  for (const Case& c : cases) {
    // A new renderer for each row, so that its backdrop programs are built while this row's fault
    // is planted.
    Renderer renderer(gpu->device, gpu::TextureFormat::Bgra8Unorm);
    Scene scene = named("refused backdrop", 128, 96);
    // Stripes 8 wide and 16 apart put sharp edges behind the frosted box, where a missing or wrong
    // blur changes many pixels.
    for (int i = 0; i < 8; ++i)
      scene.instances.push_back(
          record(0.0f, {float(i) * 16, 0, 8, 96}, rgb(0.9f - 0.1f * i, 0.2f + 0.08f * i, 0.5f)));
    Instance frosted = record(13.0f, {24, 20, 72, 52}, rgb(0, 0, 0, 0.9f));
    frosted.params.x = 20.0f;
    scene.instances.push_back(frosted);
    std::string printed;
    {
      const Faults faults({c.fault});
      ::testing::internal::CaptureStderr();
      // Runs inside the capture because the backdrop programs are built while drawing, not in the
      // renderer's constructor.
      expect_matches_cpu(*gpu, renderer, scene, c.name);
      printed = ::testing::internal::GetCapturedStderr();
    }
    expect_lines(printed, {c.line}, c.name);
    EXPECT_TRUE(::testing::wait_idle(gpu->device));
  }
}

}  // namespace
}  // namespace tarn
