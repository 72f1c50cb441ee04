// The tests' own blob set, made by the build's shader rule as the
// product's is: an owner takes its programs through the gate and the digest
// check, and its refusal or a stale digest sends it to the GLSL, which
// draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gpu/descriptors.h"
#include "tarn/render/precompiled.h"
#include "tarn/render/shaders/stage_text.h"
#include "tarn/render/shaders/text_digest.h"
#include "tarn/render/tests/test_stage_texts.h"
#include "testing/scoped_env.h"
#include "testing/shared_gpu.h"

namespace tarn {
namespace {

PrecompiledShader program(const shaders::StageText& stage) {
  return {stage.spirv, stage.entry_point, stage.stage, stage.text, stage.digest};
}

// Damaged swaps in the fragment whose SPIR-V has one word changed under the same text and digest,
// so the digest check cannot catch it. Stale keeps the good SPIR-V and its digest but changes the
// text, which that check does catch.
enum class TestSet : std::uint8_t { Whole, Damaged, Stale };

// The fragment as it stands after an edit its SPIR-V was not rebuilt
// for: it draws another colour.
constexpr std::string_view kFlatColour = "vec4(0.25, 0.5, 0.75, 1.0)";
// Red and blue change places, so the pixel drawn tells which text was compiled.
constexpr std::string_view kEditedColour = "vec4(0.75, 0.5, 0.25, 1.0)";

std::string edited_text() {
  std::string text(shaders::test_stage_texts()[1].text);
  // The flat colour must appear in the fragment's text exactly as spelled above. If it does not,
  // find returns npos and replace throws std::out_of_range, so a change to the shader's colour has
  // to be made here too.
  text.replace(text.find(kFlatColour), kFlatColour.size(), kEditedColour);
  return text;
}

BlobSet test_set(TestSet which, const std::string& edited) {
  const std::span<const shaders::StageText> rows = shaders::test_stage_texts();
  // Row 0 is the vertex stage, row 1 the fragment and row 2 its damaged copy. The vertex program
  // is sound in each set, so what goes wrong comes from the fragment.
  BlobSet set{rows[0].label, {program(rows[0]), program(rows[which == TestSet::Damaged ? 2 : 1])},
              true};
  // The digest stays that of the text the SPIR-V was built from; replacing it as well would hide
  // the mismatch.
  if (which == TestSet::Stale) set.shaders[1].text = edited;
  return set;
}

// Compiles the text held in the set, not the one in the embedded row, which is why a stale set
// draws the edited colour on this path.
gpu::ShaderModule text_module(const gpu::Device& device, const BlobSet& set, std::size_t i) {
  const PrecompiledShader& shader = set.shaders[i];
  return device.create_shader_module({std::string(set.label), shader.stage,
                                      std::string(shader.entry_point),
                                      gpu::GlslSource{std::string(shader.text)}});
}

gpu::RenderPipelineDescriptor flat_descriptor(const gpu::PipelineLayout& layout,
                                              const gpu::ShaderModule& vertex,
                                              const gpu::ShaderModule& fragment) {
  gpu::RenderPipelineDescriptor descriptor;
  descriptor.label = "test flat";
  descriptor.layout = layout;
  descriptor.vertex.module = vertex;
  descriptor.fragment.module = fragment;
  // The format must be that of the texture drawn_pixel makes, since a pipeline can only draw in a
  // pass whose attachment has the same format.
  descriptor.targets = {{gpu::TextureFormat::Rgba8Unorm, std::nullopt, 0xF}};
  descriptor.topology = gpu::PrimitiveTopology::TriangleList;
  return descriptor;
}

// An owner as the renderer's are written: the precompiled programs when
// the gate and the digests let it, else its texts compiled now.
struct Built {
  gpu::RenderPipeline pipeline;
  // Both paths can draw the same colour, so the pixel alone cannot tell which one built the
  // pipeline.
  bool precompiled = false;
};

// There are two chances to turn back: precompiled_modules may return nothing, and so may
// build_precompiled_pipeline once the modules exist. Either empty result falls through to the GLSL
// at the end, so a caller gets a pipeline on each path and reads from the flag which one it was.
Built build_flat(const gpu::Device& device, const BlobSet& set) {
  // The list of bind group layouts is empty because the flat programs are drawn with no resources
  // bound.
  const gpu::PipelineLayout layout = device.create_pipeline_layout({"test flat", {}});
  if (const std::optional<std::vector<gpu::ShaderModule>> modules =
          precompiled_modules(device, set)) {
    if (std::optional<gpu::RenderPipeline> pipeline = build_precompiled_pipeline(
            device, flat_descriptor(layout, (*modules)[0], (*modules)[1]), set.label,
            kCompilingGlsl))
      return {std::move(*pipeline), true};
  }
  return {device.create_render_pipeline(flat_descriptor(layout, text_module(device, set, 0),
                                                        text_module(device, set, 1))),
          false};
}

// The pipeline's one triangle over a 4 × 4 target: the first pixel's bytes.
std::vector<int> drawn_pixel(const ::testing::SharedGpu& gpu, const gpu::RenderPipeline& pipeline) {
  // The target is cleared to transparent black, so a triangle that misses the first pixel leaves
  // 0, 0, 0, 0. That differs from both expected colours, whose alpha is 255.
  const gpu::Texture target = gpu.device.create_texture(
      {"test flat target", 4, 4, gpu::TextureFormat::Rgba8Unorm,
       gpu::TextureUsageBit::RenderAttachment | gpu::TextureUsageBit::CopySrc});
  gpu::CommandEncoder encoder = gpu.device.create_command_encoder("test flat");
  gpu::RenderPass pass = encoder.begin_render_pass(
      {"test flat", {gpu::ColorAttachment{target.create_view(), gpu::LoadOp::Clear, {0, 0, 0, 0}}}});
  pass.set_pipeline(pipeline);
  // No vertex buffer is bound, so the vertex stage has to place the three corners by itself.
  pass.draw(3, 1);
  pass.end();
  gpu.queue.submit(encoder.finish());
  const std::vector<std::byte> pixels = ::testing::read_texture(gpu, target);
  // A read-back that is too short gives an empty vector, which the caller's size check reports,
  // instead of an index past the end.
  if (pixels.size() < 4) return {};
  return {std::to_integer<int>(pixels[0]), std::to_integer<int>(pixels[1]),
          std::to_integer<int>(pixels[2]), std::to_integer<int>(pixels[3])};
}

TEST(PrecompiledGpuTestSet, TheRuleEmbedsEachStageWithTheDigestOfItsText) {
  const std::span<const shaders::StageText> rows = shaders::test_stage_texts();
  // The indexing below relies on three rows, so a wrong count has to stop the test here.
  ASSERT_EQ(rows.size(), 3u);
  for (const shaders::StageText& row : rows) {
    EXPECT_EQ(row.label, "test flat");
    EXPECT_EQ(shaders::text_digest(row.text), row.digest) << row.entry_point;
    EXPECT_FALSE(row.spirv.empty());
  }
  EXPECT_EQ(rows[0].stage, gpu::ShaderStage::Vertex);
  // GLSL wants the version directive ahead of other code, so a define the rule adds has to come
  // after it.
  EXPECT_TRUE(rows[0].text.starts_with("#version 450\n"));
  EXPECT_NE(rows[1].text.find("#define TARN_FRAGMENT 1\n"), std::string_view::npos);
  // The damaged row holds the same text and digest; only its program
  // differs, in one word.
  EXPECT_EQ(rows[2].text, rows[1].text);
  // An equal digest lets the damaged row through the digest check, so only its program can be the
  // cause of a refusal.
  EXPECT_EQ(rows[2].digest, rows[1].digest);
  ASSERT_EQ(rows[2].spirv.size(), rows[1].spirv.size());
  std::size_t changed = 0;
  for (std::size_t i = 0; i < rows[1].spirv.size(); ++i)
    changed += rows[1].spirv[i] != rows[2].spirv[i] ? 1 : 0;
  // With no word changed, the damaged set would be the whole set under another name and its
  // refusal could not be tested.
  EXPECT_EQ(changed, 1u);
}

// Each path an owner can take, on the set the rule made: the colour it
// draws, whether the precompiled programs drew it, and the one line
// printed, if any.
TEST(PrecompiledGpuTestSet, EachPathPrintsItsLineAndDraws) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  const gpu::Adapter adapter = ::testing::lavapipe_adapter();
  // Clears one bit and keeps the adapter's others, so the second device is asked for the same
  // features less the precompiled programs.
  const gpu::Features without(
      adapter.features().bits & ~static_cast<std::uint32_t>(gpu::FeatureBit::PrecompiledShaders),
      0);
  auto plain = adapter.request_device({"no precompiled programs", without, std::nullopt});
  ASSERT_TRUE(plain.has_value());
  ::testing::fail_on_uncaptured_errors(*plain);
  // The second device is paired with its own queue, because a pipeline built on one device cannot
  // be drawn on another.
  const ::testing::SharedGpu without_feature{adapter, *plain, plain->queue()};

  // 0.25 × 255 is 63.75, stored as 64; 0.5 gives 127.5, stored as 128; 0.75 gives 191.25, stored
  // as 191. The edited fragment gives the same values with red and blue exchanged.
  const std::vector<int> flat = {64, 128, 191, 255};
  const std::vector<int> edited = {191, 128, 64, 255};
  const std::string edited_stage = edited_text();
  // Stops at the bracket, so the reason that follows is left unchecked.
  const std::string refused = "tarn: the precompiled test flat shader was refused (";
  const std::string stale = "tarn: the precompiled SPIR-V test flat shader was built from other "
                            "GLSL (blake3 " +
                            std::string(shaders::test_stage_texts()[1].digest) + ", now " +
                            shaders::text_digest(edited_stage) + "); compiling GLSL.";
  struct Case {
    const char* what;
    TestSet set;
    std::optional<std::string> disable;
    bool feature;
    bool precompiled;
    std::vector<int> colour;
    std::string line;
  };
  // Of the values tried, 1, yes, true and TRUE turn the precompiled programs off, while True, on,
  // 0 and the empty string do not, so the match is on exact spellings. The last three rows expect
  // silence for damaged and edited sets: with the feature absent or the programs disabled, neither
  // a refusal nor a stale digest may be reported.
  const Case cases[] = {
      {"the whole set", TestSet::Whole, std::nullopt, true, true, flat, ""},
      {"TARN_DISABLE_DXBC=1", TestSet::Whole, "1", true, false, flat, ""},
      {"TARN_DISABLE_DXBC=yes", TestSet::Whole, "yes", true, false, flat, ""},
      {"TARN_DISABLE_DXBC=true", TestSet::Whole, "true", true, false, flat, ""},
      {"TARN_DISABLE_DXBC=TRUE", TestSet::Whole, "TRUE", true, false, flat, ""},
      {"TARN_DISABLE_DXBC=True", TestSet::Whole, "True", true, true, flat, ""},
      {"TARN_DISABLE_DXBC=on", TestSet::Whole, "on", true, true, flat, ""},
      {"TARN_DISABLE_DXBC=0", TestSet::Whole, "0", true, true, flat, ""},
      {"TARN_DISABLE_DXBC empty", TestSet::Whole, "", true, true, flat, ""},
      {"a damaged program", TestSet::Damaged, std::nullopt, true, false, flat, refused},
      {"an edited text", TestSet::Stale, std::nullopt, true, false, edited, stale},
      {"no feature, damaged", TestSet::Damaged, std::nullopt, false, false, flat, ""},
      {"no feature, edited", TestSet::Stale, std::nullopt, false, false, edited, ""},
      {"disabled, damaged", TestSet::Damaged, "1", true, false, flat, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The variable changes from row to row within one process, so a gate that kept its first
    // reading would fail later rows.
    const ::testing::ScopedEnv env("TARN_DISABLE_DXBC", c.disable);
    const ::testing::SharedGpu& on = c.feature ? *gpu : without_feature;
    ::testing::internal::CaptureStderr();
    // Only the build runs under the capture, so the line compared is one printed while the
    // programs are taken, not while they draw.
    const Built built = build_flat(on.device, test_set(c.set, edited_stage));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(built.precompiled, c.precompiled);
    if (c.line.empty()) {
      EXPECT_EQ(printed, "");
    } else {
      EXPECT_TRUE(printed.starts_with(c.line)) << printed;
      // One newline means one line for the whole set, not one for each of its two stages.
      EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    }
    ASSERT_TRUE(built.pipeline.valid());
    const std::vector<int> got = drawn_pixel(on, built.pipeline);
    ASSERT_EQ(got.size(), 4u);
    // 127.5 lies halfway between two bytes and may be rounded to either, so one step is allowed.
    for (std::size_t k = 0; k < 4; ++k)
      EXPECT_LE(std::abs(got[k] - c.colour[k]), 1) << "channel " << k << ": " << got[k];
  }
  EXPECT_TRUE(::testing::wait_idle(*plain));
  EXPECT_TRUE(::testing::wait_idle(gpu->device));
}

}  // namespace
}  // namespace tarn
