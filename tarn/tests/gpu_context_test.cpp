/*
 * Checks the choices made around a GPU context: which limits are requested from an adapter, which
 * adapter may replace a failed one, and when a context is shared, kept or replaced. The first two
 * tests are tables over plain values and need no driver. The last two run on a real Vulkan driver,
 * skip when no adapter is listed, and set their environment before asking for the instance. They
 * share process-wide state, the instance and the current GPU, so the window test clears the
 * current GPU at its end.
 */
#include "tarn/window/host/gpu_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tarn-core/trace.h"
#include "tarn/render/surface_capabilities.h"
#include "testing/scoped_env.h"
#include "testing/xvfb.h"

namespace tarn {
namespace {

// The tier is all or nothing: one short limit lowers the others too, even those the adapter offers
// in full. With four colour attachments, the adapter still offers 16 inter-stage variables, yet 15
// are requested.
TEST(GpuContextLimits, AnyShortLimitGivesTheLowTier) {
  struct Case {
    const char* what;
    std::uint32_t inter_stage, colour_attachments, workgroup_storage;
    bool low;
  };
  // Each low row falls short in a single limit, so no other limit can explain its result. 15 and
  // 16383 lie just one below the full tier's values, which pins the comparison at its edge.
  const Case cases[] = {
      {"full", 16, 8, 16384, false},
      {"four colour attachments", 16, 4, 16384, true},
      {"fifteen inter-stage variables", 15, 8, 16384, true},
      {"small workgroup storage", 16, 8, 16383, true},
  };
  for (const Case& c : cases) {
    gpu::Limits adapter;
    adapter.max_inter_stage_shader_variables = c.inter_stage;
    adapter.max_color_attachments = c.colour_attachments;
    adapter.max_compute_workgroup_storage_size = c.workgroup_storage;
    adapter.max_texture_dimension_2d = 16384;
    adapter.min_uniform_buffer_offset_alignment = 64;
    const gpu::Limits got = requested_limits(adapter);
    EXPECT_EQ(got.max_storage_buffers_per_shader_stage, c.low ? 4u : 8u) << c.what;
    EXPECT_EQ(got.max_uniform_buffer_binding_size, c.low ? 16384u : 65536u) << c.what;
    EXPECT_EQ(got.max_inter_stage_shader_variables, c.low ? 15u : 16u) << c.what;
    EXPECT_EQ(got.max_color_attachments, c.low ? 4u : 8u) << c.what;
    // The low tier has its own figure: an adapter offering 16383 is asked for 16352, not for what
    // it has.
    EXPECT_EQ(got.max_compute_workgroup_storage_size, c.low ? 16352u : 16384u) << c.what;
    EXPECT_EQ(got.max_texture_dimension_2d, 16384u) << "the adapter's own";
    EXPECT_EQ(got.min_uniform_buffer_offset_alignment, 64u) << "the adapter's own";
    // These two are the same in both tiers, and the test sets neither on the adapter.
    EXPECT_EQ(got.max_texture_array_layers, 256u);
    EXPECT_EQ(got.max_bind_groups, 4u);
  }
}

gpu::AdapterInfo context_adapter(const char* name, gpu::DeviceType type) {
  gpu::AdapterInfo info;
  info.name = name;
  info.device_type = type;
  return info;
}

TEST(GpuContextFallback, TheSoftwareAdapterStandsInOnlyForAnother) {
  const auto discrete = context_adapter("Radeon RX", gpu::DeviceType::DiscreteGpu);
  const auto integrated = context_adapter("Intel UHD", gpu::DeviceType::IntegratedGpu);
  const auto cpu = context_adapter("llvmpipe", gpu::DeviceType::Cpu);
  const auto other_cpu = context_adapter("swiftshader", gpu::DeviceType::Cpu);
  struct Case {
    const char* what;
    gpu::AdapterInfo failed;
    ListedAdapter candidate;
    bool accepted;
  };
  // The flag beside each candidate says whether it can present. The last two rows differ in what
  // failed: a software adapter is refused in place of a GPU even though it presents, but accepted
  // in place of another software adapter.
  const Case cases[] = {
      {"another GPU", discrete, {integrated, true}, true},
      {"the failed adapter itself", discrete, {discrete, true}, false},
      {"a GPU that cannot present", discrete, {integrated, false}, false},
      {"the software adapter for a GPU", discrete, {cpu, true}, false},
      {"a software adapter for another", cpu, {other_cpu, true}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(accept_fallback_adapter(c.failed, c.candidate), c.accepted) << c.what;
  }
}

std::size_t marks_named(std::string_view name) {
  const auto marks = trace_marks_snapshot();
  return static_cast<std::size_t>(
      std::ranges::count_if(marks, [&](const TraceMark& mark) { return mark.name == name; }));
}

TEST(GpuContextOnTheDriver, TwoContextsShareOneInstanceAndALostDeviceIsNotAlive) {
  const ::testing::ScopedEnv adapter("TARN_GPU_ADAPTER", "llvmpipe");
  const ::testing::ScopedEnv threads("LP_NUM_THREADS", "2");
  // lavapipe would keep its compiled shaders in the test's HOME.
  const ::testing::ScopedEnv cache("MESA_SHADER_CACHE_DISABLE", "true");
  const gpu::Instance& instance = gpu_instance();
  if (instance.enumerate_adapters().empty()) GTEST_SKIP() << "no Vulkan driver";
  auto first = GpuContext::make(instance, {}, {});
  ASSERT_TRUE(first) << first.error();
  auto second = GpuContext::make(gpu_instance(), {}, {});
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(&gpu_instance(), &instance);
  EXPECT_EQ(marks_named("gpu.instance"), 1u);
  // Two contexts exist by now, with separate devices as the end of this test shows, so this mark
  // does not count devices.
  EXPECT_EQ(marks_named("gpu.device"), 1u);
  EXPECT_EQ((*first)->adapter.info().device_type, gpu::DeviceType::Cpu);
  // Reads as an implication: if the adapter has dual-source blending, the device must have it
  // enabled; an adapter without it passes.
  EXPECT_TRUE((*first)->device.features().has(gpu::FeatureBit::DualSourceBlending) ||
              !(*first)->adapter.features().has(gpu::FeatureBit::DualSourceBlending));
  EXPECT_TRUE(is_alive(**first));
  (*first)->device.destroy();
  EXPECT_FALSE(is_alive(**first));
  EXPECT_TRUE(is_alive(**second));
}

// A window's new surface is drawn with the current GPU while its device
// lives and serves the surface, and a lost one gives way to a new device.
// Xvfb offers lavapipe opaque and inherited alpha: inherited is the
// surface's see-through mode.
TEST(GpuContextOnTheDriver, ANewSurfaceKeepsTheCurrentGpuUntilItsDeviceIsLost) {
  const ::testing::ScopedEnv adapter("TARN_GPU_ADAPTER", "llvmpipe");
  const ::testing::ScopedEnv threads("LP_NUM_THREADS", "2");
  const ::testing::ScopedEnv cache("MESA_SHADER_CACHE_DISABLE", "true");
  if (gpu_instance().enumerate_adapters().empty()) GTEST_SKIP() << "no Vulkan driver";
  auto server = ::testing::Xvfb::start();
  ASSERT_TRUE(server) << server.error();
  const wsys::NativeWindow native{(*server)->display(), (*server)->map_cover(0, 0, 64, 32)};
  prepare_gpu_connection(native.display);

  auto first = gpu_for_window(native, {});
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(current_gpu(), first->context);
  const GpuContext& context = *first->context;
  EXPECT_EQ(surface_capabilities(first->surface, context.adapter),
            gpu::CompositeAlphaMode::Inherit);
  EXPECT_TRUE(adapter_presents_to_surface(context.adapter, context.device, first->surface,
                                          gpu::FeatureBit::DualSourceBlending, true));
  // A default-made surface is refused even with no feature or transparency asked for.
  EXPECT_FALSE(
      adapter_presents_to_surface(context.adapter, context.device, gpu::Surface(), {}, false));
  // The starting choice already offers a see-through mode, so the search must come back with the
  // same adapter, compared here by name.
  EXPECT_EQ(find_transparent_adapter(gpu_instance(), first->surface,
                                     AdapterChoice{context.adapter, AdapterReason::LowestPower})
                .info()
                .name,
            context.adapter.info().name);

  // This second owner keeps the context alive once the result is cleared, so its address cannot be
  // reused and the pointer comparisons below stay meaningful. Clearing the result lets go of the
  // old surface before another is made for the same native window.
  const std::shared_ptr<GpuContext> kept = first->context;
  first.value() = {};
  auto again = gpu_for_window(native, {});
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->context, kept) << "the current GPU draws the new surface";

  again.value() = {};
  // The context itself is still held here, so it is the lost device, not a vanished context, that
  // forces the replacement.
  kept->device.destroy();
  auto replaced = gpu_for_window(native, {});
  ASSERT_TRUE(replaced) << replaced.error();
  EXPECT_NE(replaced->context, kept);
  EXPECT_TRUE(is_alive(*replaced->context));
  EXPECT_EQ(current_gpu(), replaced->context);
  // The current GPU outlives this scope unless cleared, and a later test in the process would
  // start with it.
  set_current_gpu(nullptr);
}

}  // namespace
}  // namespace tarn
