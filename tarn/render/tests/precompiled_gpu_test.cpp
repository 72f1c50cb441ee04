// Precompiled programs: the gate, the digest check, and each owner taking
// its fallback when its blob set is stale or refused, while frames still
// draw.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "tarn/render/precompiled.h"
#include "tarn/render/renderer.h"
#include "tarn/render/shaders/text_digest.h"
#include "tarn/render/tests/cpu_boot_scenes.h"
#include "tarn/render/tests/gpu_scenes.h"
#include "tarn/render/tests/test_stage_texts.h"
#include "testing/gpu_picture.h"
#include "testing/scoped_env.h"
#include "testing/shared_gpu.h"

namespace tarn {
namespace {

using namespace cpu_boot_test;

// The digest the build's rule stored for the tests' own fragment, against
// that text as it might stand at run time.
TEST(PrecompiledDigest, CrLfPairsMatchAndALoneCarriageReturnGivesOneLine) {
  const shaders::StageText& stage = shaders::test_stage_texts()[1];
  const std::string lf(stage.text);
  const std::string digest(stage.digest);
  // Replaces the first match or all of them. After a replacement the search goes on behind the
  // inserted text: when "\n" becomes "\r\n", a search from `at` would find the new "\n" again and
  // never end.
  const auto replaced = [&lf](std::string_view from, std::string_view to, bool all) {
    std::string text = lf;
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = all ? text.find(from, at + to.size()) : std::string::npos)
      text.replace(at, from.size(), to);
    return text;
  };
  struct Case {
    std::string name;
    std::string source;
    bool matches;
  };
  // Only complete CR LF pairs count as the same text. The lone CR takes the place of the first
  // line break, and the last row changes a single letter, so both must give another digest.
  const Case cases[] = {
      {"the text itself", lf, true},
      {"CR LF pairs", replaced("\n", "\r\n", true), true},
      {"a lone CR", replaced("\n", "\r", false), false},
      {"one changed word", replaced("out_colour", "out_color", false), false},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(wgsl_digest_matches(c.source, digest, "layer gaussian"), c.matches) << c.name;
    const std::string printed = ::testing::internal::GetCapturedStderr();
    if (c.matches) {
      EXPECT_EQ(printed, "") << c.name;
    } else {
      // The whole message is compared, with the stored digest, the one computed from the changed
      // source, and the command that rebuilds the programs.
      EXPECT_EQ(printed,
                "tarn: the precompiled SPIR-V layer gaussian shader was built from other "
                "GLSL (blake3 " +
                    digest + ", now " + shaders::text_digest(c.source) +
                    "); compiling GLSL. Rebuild it with `cmake --build <build folder> "
                    "--target tarn_render_shaders`\n")
          << c.name;
    }
  }
}

// The table's programs were built from the texts this program holds, and
// each set lists its vertex program first.
TEST(PrecompiledDigest, EveryEmbeddedProgramMatchesItsText) {
  for (BlobSetName name : {BlobSetName::Uber, BlobSetName::SubpixelUber, BlobSetName::PinnedUber0,
                           BlobSetName::PinnedUber1, BlobSetName::PinnedUber2,
                           BlobSetName::LayerGaussian, BlobSetName::BackdropBlur,
                           BlobSetName::BackdropBlurComposite, BlobSetName::StraightAlpha}) {
    const BlobSet set = blob_set(name);
    // Must stop the test on a short list, because front() below needs at least one entry.
    ASSERT_GE(set.shaders.size(), 2u) << set.label;
    EXPECT_EQ(set.shaders.front().stage, gpu::ShaderStage::Vertex) << set.label;
    for (const PrecompiledShader& shader : set.shaders) {
      // Fails when a shader text was edited without rebuilding its program, which would otherwise
      // draw by the old text.
      EXPECT_EQ(shaders::text_digest(shader.text), shader.digest) << set.label;
      EXPECT_FALSE(shader.spirv.empty()) << set.label;
    }
  }
  EXPECT_EQ(blob_set(BlobSetName::LayerGaussian).shaders.size(), 6u);
  // The flag differs between sets: it is on for the composite and off for the uber program, so the
  // two can't be treated alike. The renderer test at the end plants a stale digest on the
  // composite, and a changed word on the uber set.
  EXPECT_TRUE(blob_set(BlobSetName::BackdropBlurComposite).digest_compared);
  EXPECT_FALSE(blob_set(BlobSetName::Uber).digest_compared);
}

TEST(PrecompiledGate, OnlyTheFourSpellingsTurnPrecompiledProgramsOff) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  // Without this feature the gate stays shut whatever the variable says, as the next test shows,
  // and the rows that expect `true` could not pass.
  ASSERT_TRUE(gpu->device.features().has(gpu::FeatureBit::PrecompiledShaders));
  struct Case {
    std::optional<std::string> value;
    bool available;
  };
  // The match is by exact spelling: "TRUE" turns the programs off, but "True" does not. An empty
  // value behaves like an unset one.
  const Case cases[] = {{"1", false},    {"yes", false}, {"true", false},
                        {"TRUE", false}, {"True", true}, {"on", true},
                        {"0", true},     {"", true},     {std::nullopt, true}};
  for (const Case& c : cases) {
    ::testing::ScopedEnv env("TARN_DISABLE_DXBC", c.value);
    EXPECT_EQ(dxbc_available(gpu->device), c.available) << c.value.value_or("(unset)");
  }
}

// A device made without the precompiled-shader feature compiles every
// text, computing no digest and printing nothing.
TEST(PrecompiledGate, ADeviceWithoutTheFeatureCompilesSilently) {
  const gpu::Adapter adapter = ::testing::lavapipe_adapter();
  ASSERT_NE(adapter.state(), nullptr);
  // Clears the one feature bit and keeps the adapter's others: bits 0110 with a feature bit of
  // 0100 leave 0010. The device therefore differs from a full one in this feature alone.
  const gpu::Features without(
      adapter.features().bits & ~static_cast<std::uint32_t>(gpu::FeatureBit::PrecompiledShaders),
      0);
  auto device = adapter.request_device({"no precompiled programs", without, std::nullopt});
  ASSERT_TRUE(device.has_value());
  ::testing::fail_on_uncaptured_errors(*device);
  EXPECT_FALSE(dxbc_available(*device));
  // A stale digest would print a line if it were ever compared, so the empty stderr below shows
  // that the check is not reached on this device.
  plant_blob_fault(BlobSetName::LayerGaussian, BlobFault::StaleDigest);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(precompiled_modules(*device, BlobSetName::LayerGaussian).has_value());
  // Still yields usable pipelines, built from the texts; the loop below checks each variant.
  const GaussianSet set = create_gaussian_set(*device);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The checks since planting are EXPECTs, which don't leave the test, so this line is reached
  // even when one of them fails.
  plant_blob_fault(BlobSetName::LayerGaussian, BlobFault::None);
  for (const gpu::RenderPipeline& variant : set.variants)
    EXPECT_TRUE(variant.valid());
  EXPECT_TRUE(::testing::wait_idle(*device));
}

struct Planted {
  BlobSetName name;
  BlobFault fault;
};

// Plants faults for its life.
struct PlantedFaults {
  // The parameter has the member's name and is moved from, so the loop must go through
  // `this->faults`; the bare name would walk the emptied parameter.
  explicit PlantedFaults(std::vector<Planted> faults) : faults(std::move(faults)) {
    for (const Planted& planted : this->faults)
      plant_blob_fault(planted.name, planted.fault);
  }
  ~PlantedFaults() {
    for (const Planted& planted : faults)
      plant_blob_fault(planted.name, BlobFault::None);
  }
  // Readable from outside so that the test can lift the faults before this object ends; the
  // destructor then merely sets None a second time.
  std::vector<Planted> faults;
};

// Cuts the text at each line break and drops the breaks. A tail without one is left out: "a\nb\n"
// gives two lines, "a\nb" only "a".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

bool starts_with(const std::string& line, std::string_view head) {
  // compare limits itself to the characters present, so a line shorter than `head` gives a nonzero
  // result and no exception.
  return line.compare(0, head.size(), head) == 0;
}

// A renderer whose every precompiled set is refused or stale prints one
// line for each as its set is built, compiles the texts instead, and draws
// the same frames: shapes as the CPU does, a blurred layer and a backdrop
// blur as a renderer on the precompiled programs does.
TEST(PrecompiledGpu, RefusedAndStaleProgramsEachPrintTheirLineAndTheTextsDraw) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  // Planted before the renderer exists, since its constructor already tries the uber set. The two
  // kinds of fault are mixed so that both messages, refused and built from other GLSL, are seen in
  // one run.
  const PlantedFaults planted({{BlobSetName::Uber, BlobFault::ChangedWord},
                               {BlobSetName::LayerGaussian, BlobFault::StaleDigest},
                               {BlobSetName::BackdropBlur, BlobFault::ChangedWord},
                               {BlobSetName::BackdropBlurComposite, BlobFault::StaleDigest}});
  ::testing::internal::CaptureStderr();
  Renderer renderer(gpu->device, gpu::TextureFormat::Bgra8Unorm);
  const std::vector<std::string> at_start = lines_of(::testing::internal::GetCapturedStderr());
  // Only the uber set is built at the start. The other three are built when a frame first needs
  // them, so their lines must not appear yet.
  ASSERT_EQ(at_start.size(), 1u);
  EXPECT_TRUE(starts_with(at_start[0], "tarn: the precompiled uber shader was refused ("))
      << at_start[0];
  EXPECT_TRUE(at_start[0].ends_with("); compiling GLSL")) << at_start[0];
  EXPECT_EQ(renderer.reported_uber_shader(), "zephrel (compiled)");

  Scene shapes = named("shapes", 96, 64);
  shapes.instances = {record(0.0f, {4, 4, 60, 40}, rgb(0.8f, 0.1f, 0.1f)),
                      record(1.0f, {30, 20, 50, 30}, rgb(0.1f, 0.2f, 0.9f, 0.8f))};
  shapes.instances[1].radii = {6, 6, 6, 6};
  shapes.instances[1].params.z = 4.0f;
  // Plain shapes come first and contain neither a blurred layer nor a backdrop, so they test the
  // compiled uber shader alone against the CPU.
  const std::vector<std::uint8_t> drawn =
      draw_gpu(*gpu, renderer, shapes.instances, shapes.width, shapes.height, kClear);
  CpuBootRenderer cpu_renderer(1);
  Frame cpu(shapes.width, shapes.height);
  ASSERT_TRUE(paint_cpu_frame(cpu_renderer, shapes.input(), cpu.target()).has_value());
  const ::testing::PictureComparison shape_comparison = ::testing::compare_gpu_picture(
      drawn, cpu.pixels, shapes.width, shapes.height, shapes.instances);
  EXPECT_EQ(shape_comparison.over_bound, 0u) << shape_comparison.report();

  Instance blurred = record(8.0f, {0, 0, 0, 0}, rgb(0, 0, 0, 1));
  blurred.params.z = 5.0f;
  // The blurred layer holds one white box between its opening and closing records. The bars and
  // the frosted box come after it, so the one frame needs the gaussian set as well as both
  // backdrop sets.
  std::vector<Instance> effects = {blurred, record(0.0f, {24, 24, 48, 32}, rgb(1, 1, 1)),
                                   record(9.0f, {0, 0, 0, 0}, rgb(0, 0, 0, 0))};
  for (int i = 0; i < 6; ++i)
    effects.push_back(record(0.0f, {float(i) * 20, 64, 10, 64}, rgb(0.9f - 0.1f * i, 0.3f, 0.5f)));
  // Covers y 70 to 110, inside the bars' 64 to 128, so the backdrop it blurs has edges in it.
  Instance frosted = record(13.0f, {20, 70, 80, 40}, rgb(0, 0, 0, 0.9f));
  frosted.radii = {8, 8, 8, 8};
  frosted.params.x = 20.0f;
  effects.push_back(frosted);
  ::testing::internal::CaptureStderr();
  const std::vector<std::uint8_t> from_texts = draw_gpu(*gpu, renderer, effects, 128, 128, kClear);
  const std::vector<std::string> at_effects = lines_of(::testing::internal::GetCapturedStderr());
  // One line for each remaining set, in the order the frame needs them: layer gaussian, backdrop
  // blur, composite. The indexed checks below rely on this count.
  ASSERT_EQ(at_effects.size(), 3u) << ::testing::PrintToString(at_effects);
  EXPECT_TRUE(starts_with(at_effects[0],
                          "tarn: the precompiled SPIR-V layer gaussian shader was built from other "
                          "GLSL (blake3 " +
                              shaders::text_digest("") + ", now "))
      << at_effects[0];
  EXPECT_TRUE(
      starts_with(at_effects[1], "tarn: the precompiled backdrop blur shader was refused ("))
      << at_effects[1];
  EXPECT_TRUE(at_effects[1].ends_with("); compiling GLSL")) << at_effects[1];
  EXPECT_TRUE(starts_with(at_effects[2],
                          "tarn: the precompiled SPIR-V backdrop blur composite "
                          "shader was built from other GLSL"))
      << at_effects[2];
  for (const std::string& line : at_start)
    std::cout << line << "\n";
  for (const std::string& line : at_effects)
    std::cout << line << "\n";
  ASSERT_TRUE(renderer.pipelines.gaussian.has_value());
  ASSERT_TRUE(renderer.backdrop.has_value());
  // Confirms through the renderer's state, and not only the printed line, that the composite came
  // from its text.
  EXPECT_FALSE(renderer.backdrop->composite_precompiled);

  // The same frame from the precompiled programs, on a renderer of its own.
  for (const Planted& p : planted.faults)
    plant_blob_fault(p.name, BlobFault::None);
  ::testing::internal::CaptureStderr();
  // Constructed after the faults are lifted, because sets are chosen as they are built; the first
  // renderer would keep its compiled ones.
  Renderer reference(gpu->device, gpu::TextureFormat::Bgra8Unorm);
  const std::vector<std::uint8_t> precompiled =
      draw_gpu(*gpu, reference, effects, 128, 128, kClear);
  // Silence here means that no set fell back, so this picture really comes from the precompiled
  // programs and is a valid reference.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(reference.reported_uber_shader(), "zephrel (precompiled)");
  ASSERT_TRUE(reference.backdrop.has_value());
  EXPECT_TRUE(reference.backdrop->composite_precompiled);
  // The loop indexes both pictures by the first one's size, so unequal sizes must end the test
  // here.
  ASSERT_EQ(from_texts.size(), precompiled.size());
  int largest = 0;
  for (std::size_t i = 0; i < from_texts.size(); ++i)
    largest = std::max(largest, std::abs(int(from_texts[i]) - int(precompiled[i])));
  // Each channel of each pixel may differ by at most one step of 255, which leaves room for
  // rounding between the two builds of a shader but not for a different blur.
  EXPECT_LE(largest, 1);
  EXPECT_TRUE(::testing::wait_idle(gpu->device));
}

}  // namespace
}  // namespace tarn
