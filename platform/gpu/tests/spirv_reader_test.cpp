/*
 * Checks the SPIR-V reader from both sides: hand-written broken word streams must be refused, and
 * a module compiled from GLSL must give back the interface its source declares. The second test
 * needs the shared device to compile the shader; the first works on plain words.
 */
#include "platform/gpu/spirv_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gpu/tests/draw_fixture.h"

namespace gpu {
namespace {

TEST(SpirvReader, RefusesMalformedModules) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> words;
  };
  // An instruction's first word holds its length in words in the upper half. The fourth case
  // claims 4 words where 2 remain, the fifth uses id 9 under a bound of 8, and the last fills its
  // name with four nonzero bytes and no terminating zero.
  const std::vector<Case> cases = {
      {"empty", {}},
      {"wrong magic", {0x12345678, 0x10000, 0, 8, 0}},
      {"a zero word count", {0x07230203, 0x10000, 0, 8, 0, 0x00000000}},
      {"an instruction past the end", {0x07230203, 0x10000, 0, 8, 0, (4u << 16) | 71, 1}},
      {"an id beyond the bound", {0x07230203, 0x10000, 0, 8, 0, (3u << 16) | 71, 9, 2}},
      {"an unended entry point name",
       {0x07230203, 0x10000, 0, 8, 0, (4u << 16) | 15, 0, 1, 0x41414141}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(read_spirv_interface(c.words).has_value()) << c.name;
  }
}

TEST(SpirvReader, ReadsTheEntryBindingsLocationsAndConstantsOfACompiledModule) {
  const auto* gpu = ::testing::shared_gpu();
  ASSERT_NE(gpu, nullptr);
  // The set, binding and constant numbers have gaps, so a reader that counted declarations instead
  // of reading the numbers would fail. main uses every declared input, leaving none to be dropped
  // as unused.
  const char* text = R"(#version 450
#extension GL_EXT_samplerless_texture_functions : require
layout(constant_id = 7) const float kSeven = 7.0;
layout(set = 0, binding = 0) uniform Globals { vec4 g; };
layout(set = 0, binding = 1) uniform texture2D atlas;
layout(set = 1, binding = 4) uniform utexture2D outlines;
layout(location = 0) flat in vec4 colour;
layout(location = 0) out vec4 result;
void main() {
  result = colour * g * texelFetch(atlas, ivec2(0), 0).r * float(texelFetch(outlines, ivec2(0), 0).r) * kSeven;
}
)";
  ShaderModule module =
      testing_fixture::glsl_module(gpu->device, ShaderStage::Fragment, text, "fs");
  ASSERT_TRUE(module.valid());
  auto interface = read_spirv_interface(module.spirv());
  ASSERT_TRUE(interface.has_value()) << interface.error();
  ASSERT_EQ(interface->entry_points.size(), 1u);
  EXPECT_EQ(interface->entry_points[0].model, SpirvModel::Fragment);
  // The name comes from the module's own words, where GLSL's entry point is main, not from the
  // "fs" passed above.
  EXPECT_EQ(interface->entry_points[0].name, "main");
  auto kind_at = [&](std::uint32_t set, std::uint32_t binding) {
    for (const SpirvBinding& b : interface->bindings) {
      if (b.set == set && b.binding == binding) return b.kind;
    }
    // No expected kind is Other, so a missing binding fails its check.
    return ResourceKind::Other;
  };
  // With the three lookups below, this rules out extra or repeated bindings.
  EXPECT_EQ(interface->bindings.size(), 3u);
  EXPECT_EQ(kind_at(0, 0), ResourceKind::UniformBuffer);
  EXPECT_EQ(kind_at(0, 1), ResourceKind::FloatTexture);
  EXPECT_EQ(kind_at(1, 4), ResourceKind::UintTexture);
  // Input and output both use location 0, so the two lists must be kept apart.
  EXPECT_EQ(interface->input_locations, std::vector<std::uint32_t>{0});
  EXPECT_EQ(interface->output_locations, std::vector<std::uint32_t>{0});
  EXPECT_EQ(interface->spec_ids, std::vector<std::uint32_t>{7});
}

}  // namespace
}  // namespace gpu
