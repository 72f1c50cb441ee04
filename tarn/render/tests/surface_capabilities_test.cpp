/*
 * Checks, on hand-built values and with no GPU, the choices that let a window be see-through. The
 * first test fixes which alpha mode wins among those a surface offers, and the second whether a
 * device can serve, given the features wanted and those its adapter has. The third covers which
 * adapters are kept and which one is picked; its candidates carry the same optional mode the first
 * choice returns, and an empty one rules the adapter out. The rows share no state, so their order
 * does not matter.
 */
#include "tarn/render/surface_capabilities.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarn {
namespace {

using gpu::CompositeAlphaMode;
using gpu::DeviceType;
using gpu::FeatureBit;

// Rank decides, not list order: where two usable modes are offered the preferred one stands last,
// so taking the first usable entry would fail. Opaque does not count as see-through, and alone it
// gives no mode.
TEST(SurfaceCapabilities, SeeThroughPrefersPremultipliedThenStraightThenInherited) {
  struct Case {
    const char* what;
    std::vector<CompositeAlphaMode> offered;
    std::optional<CompositeAlphaMode> mode;
  };
  const Case cases[] = {
      {"nothing", {}, std::nullopt},
      {"opaque alone", {CompositeAlphaMode::Opaque}, std::nullopt},
      {"premultiplied and straight",
       {CompositeAlphaMode::PostMultiplied, CompositeAlphaMode::PreMultiplied},
       CompositeAlphaMode::PreMultiplied},
      {"straight and inherited",
       {CompositeAlphaMode::Inherit, CompositeAlphaMode::PostMultiplied},
       CompositeAlphaMode::PostMultiplied},
      {"Xvfb's opaque and inherited",
       {CompositeAlphaMode::Opaque, CompositeAlphaMode::Inherit},
       CompositeAlphaMode::Inherit},
  };
  for (const Case& c : cases)
    EXPECT_EQ(see_through_mode(c.offered), c.mode) << c.what;
}

// Only features both wanted and offered by the adapter are required of the device. With both
// offered, dual wanted and a device that has only the timestamp feature, dual is required and
// missing, so the answer is false. A feature the adapter lacks is not held against the device.
TEST(SurfaceCapabilities, ADeviceServesWhenItHasEveryWantedFeatureItsAdapterOffers) {
  const gpu::Features dual = FeatureBit::DualSourceBlending;
  const gpu::Features both = FeatureBit::DualSourceBlending | FeatureBit::TimestampQuery;
  struct Case {
    const char* what;
    gpu::Features adapter, device, wanted;
    bool serves;
  };
  const Case cases[] = {
      {"nothing wanted", both, {}, {}, true},
      {"a wanted feature the adapter lacks", {}, {}, dual, true},
      {"a wanted feature the device was made without", both, FeatureBit::TimestampQuery, dual,
       false},
      {"every wanted feature on the device", both, both, both, true},
      {"one of two offered missing", dual, {}, both, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(device_has_wanted_features(c.adapter, c.device, c.wanted), c.serves) << c.what;
  }
}

// Sets just the four values the rows vary; whatever else a candidate holds keeps its default.
SeeThroughCandidate candidate(const char* name, DeviceType type, bool presents,
                              std::optional<CompositeAlphaMode> mode) {
  SeeThroughCandidate made;
  made.info.name = name;
  made.info.device_type = type;
  made.presents = presents;
  made.mode = mode;
  return made;
}

// Both functions answer with indices into the candidate list as given. In the row with an adapter
// that cannot present, the pick is 1, though that candidate is first among those kept.
TEST(TransparentAdapter, KeepsSeeThroughAdaptersAndTakesIntegratedFirst) {
  constexpr auto pre = CompositeAlphaMode::PreMultiplied;
  constexpr auto post = CompositeAlphaMode::PostMultiplied;
  // The adapter already chosen decides whether software is allowed: a Cpu candidate is dropped
  // beside a discrete choice and kept beside a Cpu one.
  gpu::AdapterInfo discrete_chosen;
  discrete_chosen.name = "Radeon RX";
  discrete_chosen.device_type = DeviceType::DiscreteGpu;
  gpu::AdapterInfo cpu_chosen;
  cpu_chosen.name = "llvmpipe";
  cpu_chosen.device_type = DeviceType::Cpu;
  struct Case {
    const char* what;
    gpu::AdapterInfo chosen;
    std::vector<SeeThroughCandidate> candidates;
    std::vector<std::size_t> kept;
    std::optional<std::size_t> picked;
  };
  // The mode does not rank adapters: in the second row the Intel UHD at 2 wins over the Intel Arc
  // at 3 by list order, though the Arc offers premultiplied. In the last row the discrete adapter
  // is picked ahead of the software one listed before it.
  const Case cases[] = {
      {"none offers a see-through mode",
       discrete_chosen,
       {candidate("Radeon RX", DeviceType::DiscreteGpu, true, std::nullopt),
        candidate("Intel UHD", DeviceType::IntegratedGpu, true, std::nullopt)},
       {},
       std::nullopt},
      {"integrated ahead of discrete, in list order otherwise",
       discrete_chosen,
       {candidate("Radeon RX", DeviceType::DiscreteGpu, true, pre),
        candidate("Virtio", DeviceType::VirtualGpu, true, post),
        candidate("Intel UHD", DeviceType::IntegratedGpu, true, post),
        candidate("Intel Arc", DeviceType::IntegratedGpu, true, pre)},
       {0, 1, 2, 3},
       2},
      {"one that cannot present is passed over",
       discrete_chosen,
       {candidate("Intel UHD", DeviceType::IntegratedGpu, false, pre),
        candidate("Radeon RX", DeviceType::DiscreteGpu, true, pre)},
       {1},
       1},
      {"the software adapter never stands in for a GPU",
       discrete_chosen,
       {candidate("llvmpipe", DeviceType::Cpu, true, pre)},
       {},
       std::nullopt},
      {"a software choice takes any device type",
       cpu_chosen,
       {candidate("llvmpipe", DeviceType::Cpu, true, pre),
        candidate("Radeon RX", DeviceType::DiscreteGpu, true, post)},
       {0, 1},
       1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keep_transparent_adapters(c.candidates, c.chosen), c.kept) << c.what;
    EXPECT_EQ(pick_transparent_adapter(c.candidates, c.chosen), c.picked) << c.what;
  }
}

}  // namespace
}  // namespace tarn
