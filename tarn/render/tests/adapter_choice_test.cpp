/*
 * Checks how GPU adapters are found, chosen, ordered and logged. Temporary sysfs trees feed the
 * display probe, while the routing tests use a scripted adapter list and a lambda in place of the
 * probe, so they need no driver. One test asks the machine's own Vulkan instance and is skipped if
 * that lists nothing. The environment variables and stderr belong to the whole process, so the
 * variables are held by scoped objects and a stderr capture is opened just before the call under
 * test and read right after it.
 */
#include "tarn/render/adapter_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tarn/render/adapter_order.h"
#include "tarn/render/display_probe.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace tarn {
namespace {

namespace fs = std::filesystem;

// One card of the fake tree. The ids are kept as text and written as they stand, so a case can
// give hex that does not parse or leave out the 0x prefix.
struct ProbeCard {
  const char* name;
  const char* vendor;
  const char* device;
  // Decides where the subsystem link points: bus/pci when true, bus/platform when false.
  bool pci = true;
  bool boot_vga = false;
  std::vector<const char*> connectors;  // status per connector
};

// A sysfs tree laid out as the kernel does: class/drm/card<N>/device with
// its ids and subsystem link, connectors beside the card.
void write_probe_tree(const testing::TempFolder& root, const std::vector<ProbeCard>& cards) {
  for (const ProbeCard& card : cards) {
    const std::string base = std::string("class/drm/") + card.name;
    root.write(base + "/device/vendor", std::string(card.vendor) + "\n");
    root.write(base + "/device/device", std::string(card.device) + "\n");
    root.write(base + "/device/boot_vga", card.boot_vga ? "1\n" : "0\n");
    // The link dangles, since nothing creates bus/pci in the temporary folder; create_symlink does
    // not check its target. It does need the device folder to exist, so it comes after the writes
    // into that folder.
    fs::create_symlink(card.pci ? "../../../../bus/pci" : "../../../../bus/platform",
                       root / (base + "/device/subsystem"));
    int n = 0;
    for (const char* status : card.connectors) {
      // Connectors count from 1, so the first one of card0 is the file
      // class/drm/card0-DP-1/status.
      root.write(base + "-DP-" + std::to_string(++n) + "/status", std::string(status) + "\n");
    }
  }
}

TEST(DisplayProbe, ListsConnectedPciCardsWithTheBootDisplayFirst) {
  struct Case {
    const char* what;
    std::vector<ProbeCard> cards;
    std::vector<DisplayAdapterId> want;
  };
  // The wanted lists are compared in order, not as sets. With boot_vga on card1, its pair moves
  // ahead of card0's; with no boot display, card2 comes before card10, which a plain text sort
  // would reverse. In the bad hex case the broken card is also the boot display and still drops
  // out, while "10de" without a prefix is read as 0x10de.
  const Case cases[] = {
      {"primary on the second GPU",
       {{"card0", "0x8086", "0x9a49", true, false, {"connected"}},
        {"card1", "0x10de", "0x2484", true, true, {"connected"}}},
       {{0x10de, 0x2484}, {0x8086, 0x9a49}}},
      {"two displays on one GPU give one pair",
       {{"card0", "0x1002", "0x73bf", true, true, {"connected", "connected"}}},
       {{0x1002, 0x73bf}}},
      {"two cards of one model give one pair",
       {{"card0", "0x1002", "0x73bf", true, false, {"connected"}},
        {"card1", "0x1002", "0x73bf", true, false, {"connected"}}},
       {{0x1002, 0x73bf}}},
      {"a card without a connected display takes no part",
       {{"card0", "0x8086", "0x9a49", true, false, {"disconnected"}},
        {"card1", "0x10de", "0x2484", true, false, {"connected"}}},
       {{0x10de, 0x2484}}},
      {"a non-PCI card takes no part",
       {{"card0", "0x0", "0x0", false, true, {"connected"}},
        {"card1", "0x10de", "0x2484", true, false, {"connected"}}},
       {{0x10de, 0x2484}}},
      {"bad hex takes no part",
       {{"card0", "0x80g6", "0x9a49", true, true, {"connected"}},
        {"card1", "10de", "2484", true, false, {"connected"}}},
       {{0x10de, 0x2484}}},
      {"card order is numeric",
       {{"card10", "0x1", "0x1", true, false, {"connected"}},
        {"card2", "0x2", "0x2", true, false, {"connected"}}},
       {{0x2, 0x2}, {0x1, 0x1}}},
  };
  for (const Case& c : cases) {
    // Each case gets a folder of its own, because a card left from the case before would join the
    // next list.
    const testing::TempFolder root;
    write_probe_tree(root, c.cards);
    EXPECT_EQ(probe_display_gpus(root.path()), c.want) << c.what;
  }
  // A root with no class/drm at all gives an empty list, not a failure.
  const testing::TempFolder empty;
  EXPECT_TRUE(probe_display_gpus(empty.path()).empty());
}

TEST(DisplayProbe, ReadsIdsAsHexWithinThirtyTwoBits) {
  // 0xFFFFFFFF is the largest id that fits, and one more, 0x100000000, is refused instead of
  // wrapping to 0. The newline that ends a sysfs file is accepted, but other trailing text, a
  // sign, a second prefix or a prefix without digits gives no value.
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"0x10de\n", 0x10de}, {"10DE", 0x10de}, {"0XFFFFFFFF", 0xffffffffu},
      {"0x100000000", {}},  {"0x", {}},       {"", {}},
      {"+10de", {}},        {"-1", {}},       {"0x10de junk", {}},
      {"0x0x10", {}},
  };
  for (const auto& [text, want] : cases)
    EXPECT_EQ(parse_pci_id(text), want) << text;
}

// The ids default to 0 for the tests that look at the name and device type alone.
gpu::AdapterInfo adapter_info(const char* name, gpu::DeviceType type, std::uint32_t vendor = 0,
                              std::uint32_t device = 0) {
  gpu::AdapterInfo info;
  info.name = name;
  info.device_type = type;
  info.vendor_id = vendor;
  info.device_id = device;
  return info;
}

// A scripted driver: its list, and the index a low-power or
// high-performance request answers.
class ScriptedAdapters final : public AdapterSource {
 public:
  std::vector<ListedAdapter> adapters;
  // Both answers are indexes into adapters, and a test that changes the list must keep them in
  // range.
  std::size_t low_power = 0;
  std::size_t high_performance = 0;

  std::vector<ListedAdapter> list() const override { return adapters; }
  // Fails on an empty list, and the text of that error is what AFailedRequestNamesTheLibrarysWords
  // expects to find again after the router's own prefix.
  base::Result<std::size_t> request(gpu::PowerPreference power) const override {
    if (adapters.empty()) return base::err("no Vulkan device that is not CPU-type");
    return power == gpu::PowerPreference::HighPerformance ? high_performance : low_power;
  }
};

// The positions matter to the tests below: 0 is the integrated adapter and the low-power answer, 1
// the discrete one and the high-performance answer, 2 the CPU device, which neither request
// returns.
ScriptedAdapters three_adapters() {
  ScriptedAdapters source;
  source.adapters = {
      {adapter_info("Intel(R) UHD Graphics", gpu::DeviceType::IntegratedGpu, 0x8086, 0x9a49)},
      {adapter_info("NVIDIA GeForce RTX 3060", gpu::DeviceType::DiscreteGpu, 0x10de, 0x2484)},
      {adapter_info("llvmpipe (LLVM 15.0.6, 256 bits)", gpu::DeviceType::Cpu, 0x10005, 0)},
  };
  source.low_power = 0;
  source.high_performance = 1;
  return source;
}

TEST(AdapterChoiceRoute, EachRuleChoosesWithItsReasonAndCount) {
  struct Case {
    const char* what;
    std::optional<const char*> name;
    std::optional<const char*> power;
    std::vector<DisplayAdapterId> displays;
    bool has_surface;
    RoutedChoice want;
  };
  const std::vector<DisplayAdapterId> nvidia_display = {{0x10de, 0x2484}};
  // The cases follow the precedence: a name beats a power setting, a recognised power setting
  // beats the display probe, and the lowest-power request comes last. For "g", both "Graphics" at
  // index 0 and "GeForce" at index 1 match, so 0 is wanted. The count is 3 where a name decides
  // and 2 on the automatic routes below it, which fits the list with and without its CPU device.
  const Case cases[] = {
      {"a name matches anywhere, case ignored",
       "geforce",
       {},
       {},
       false,
       {1, AdapterReason::AdapterNameVar, true, 3}},
      {"the software adapter only by name",
       "LLVMPIPE",
       "high",
       {},
       false,
       {2, AdapterReason::AdapterNameVar, true, 3}},
      {"the first match in list order wins",
       "g",
       {},
       {},
       false,
       {0, AdapterReason::AdapterNameVar, true, 3}},
      {"HIGH reads as high",
       {},
       "HIGH",
       nvidia_display,
       false,
       {1, AdapterReason::PowerPrefVar, false, 0}},
      {"performance counts as unset",
       {},
       "performance",
       nvidia_display,
       true,
       {1, AdapterReason::PrimaryDisplay, true, 2}},
      {"the display probe without a surface",
       {},
       {},
       nvidia_display,
       false,
       {1, AdapterReason::PrimaryDisplayNoSurface, true, 2}},
      {"a display of no listed adapter falls to lowest power",
       {},
       {},
       {{0x1002, 0x73bf}},
       false,
       {0, AdapterReason::LowestPower, true, 2}},
      {"the probe never takes the CPU device",
       {},
       {},
       {{0x10005, 0}},
       false,
       {0, AdapterReason::LowestPower, true, 2}},
      {"an empty probe is not automatic",
       {},
       {},
       {},
       false,
       {0, AdapterReason::LowestPower, false, 0}},
  };
  const ScriptedAdapters source = three_adapters();
  for (const Case& c : cases) {
    // Both variables are controlled in every case, with nullopt where the case gives none, so that
    // a value in the developer's shell cannot change the route.
    const ::testing::ScopedEnv name("TARN_GPU_ADAPTER",
                                    c.name ? std::optional<std::string>(*c.name) : std::nullopt);
    const ::testing::ScopedEnv power("TARN_GPU_POWER",
                                     c.power ? std::optional<std::string>(*c.power) : std::nullopt);
    // The probe is passed in as a callable, so the case supplies its displays without any sysfs
    // tree.
    auto got = route_adapter_choice(source, c.has_surface, [&] { return c.displays; });
    ASSERT_TRUE(got) << c.what << ": " << got.error();
    EXPECT_EQ(got->index, c.want.index) << c.what;
    EXPECT_EQ(got->reason, c.want.reason) << c.what;
    EXPECT_EQ(got->automatic, c.want.automatic) << c.what;
    // Where the choice is not automatic the case holds 0 for the count, and that number is not a
    // promise about the result.
    if (c.want.automatic) {
      EXPECT_EQ(got->adapter_count, c.want.adapter_count) << c.what;
    }
  }
}

TEST(AdapterChoiceRoute, AnAdapterThatCannotPresentIsPassedOver) {
  ScriptedAdapters source = three_adapters();
  // Only the discrete adapter loses the ability to present. Both calls below pass true for the
  // surface, which is when this matters.
  source.adapters[1].presents = false;
  const ::testing::ScopedEnv power("TARN_GPU_POWER", std::nullopt);
  {
    // "rtx" matches index 1 and nothing else, so once that adapter is passed over no match is
    // left. The result is an error, not a fall back to another adapter, and the same message also
    // goes to stderr.
    const ::testing::ScopedEnv name("TARN_GPU_ADAPTER", "rtx");
    ::testing::internal::CaptureStderr();
    auto got = route_adapter_choice(source, true, [] { return std::vector<DisplayAdapterId>{}; });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "tarn: no GPU: no GPU adapter matches TARN_GPU_ADAPTER=rtx\n");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "no GPU adapter matches TARN_GPU_ADAPTER=rtx");
  }
  const ::testing::ScopedEnv name("TARN_GPU_ADAPTER", std::nullopt);
  // The probe names the ids of the adapter that cannot present, so the display rule finds no
  // candidate and the lowest-power request decides.
  auto got = route_adapter_choice(source, true, [] {
    return std::vector<DisplayAdapterId>{{0x10de, 0x2484}};
  });
  ASSERT_TRUE(got);
  EXPECT_EQ(got->reason, AdapterReason::LowestPower);
}

TEST(AdapterChoiceRoute, AFailedRequestNamesTheLibrarysWords) {
  const ScriptedAdapters none;
  const ::testing::ScopedEnv name("TARN_GPU_ADAPTER", std::nullopt);
  // Two routes reach the failing request: "low" asks for it outright, and an unset variable with
  // an empty probe falls through to it. Both must give the same error text.
  for (std::optional<std::string> power :
       {std::optional<std::string>("low"), std::optional<std::string>()}) {
    const ::testing::ScopedEnv set("TARN_GPU_POWER", power);
    ::testing::internal::CaptureStderr();
    auto got = route_adapter_choice(none, false, [] { return std::vector<DisplayAdapterId>{}; });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "these errors are not printed";
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), "no GPU adapter: no Vulkan device that is not CPU-type");
  }
}

// TARN_GPU_LOG decides first; when it is unset or "0", a line needs an automatic choice, more than
// one adapter and a flag that has not been used up.
TEST(AdapterChoiceLog, PrintsOnRequestOrOnceForAnAutomaticChoiceAmongSeveral) {
  gpu::AdapterInfo info = adapter_info("NVIDIA GeForce RTX 3060", gpu::DeviceType::DiscreteGpu);
  info.bus_id = "0000:01:00.0";
  const std::string line =
      "tarn: GPU NVIDIA GeForce RTX 3060 (platform/gpu; Vulkan, DiscreteGpu, 0000:01:00.0): "
      "the GPU driving the primary display\n";
  struct Case {
    const char* what;
    std::optional<const char*> log;
    bool automatic;
    std::size_t count;
    std::vector<bool> printed;  // per call, on one fresh flag
  };
  const Case cases[] = {
      {"unset: one GPU prints nothing", {}, true, 1, {false}},
      {"unset: two GPUs print once", {}, true, 2, {true, false}},
      {"unset: not automatic", {}, false, 2, {false}},
      {"0 reads as unset", "0", true, 2, {true, false}},
      {"1 prints every choice", "1", false, 1, {true, true}},
      {"any other value prints", "no", false, 0, {true}},
  };
  for (const Case& c : cases) {
    const ::testing::ScopedEnv log("TARN_GPU_LOG",
                                   c.log ? std::optional<std::string>(*c.log) : std::nullopt);
    // The flag starts true and the first automatic line uses it up, hence {true, false} for two
    // calls. It is new for each case, or the second case would silence the fourth.
    std::atomic<bool> once{true};
    for (bool printed : c.printed) {
      ::testing::internal::CaptureStderr();
      log_adapter_choice(info, AdapterReason::PrimaryDisplay, c.automatic, c.count, once);
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), printed ? line : "") << c.what;
    }
  }
  // This adapter has no bus id, so the part after the device type is left out along with its
  // comma. The line built here has no newline, unlike the logged one above.
  const gpu::AdapterInfo cpu = adapter_info("llvmpipe", gpu::DeviceType::Cpu);
  EXPECT_EQ(adapter_choice_line(cpu, AdapterReason::AdapterNameVar),
            "tarn: GPU llvmpipe (platform/gpu; Vulkan, Cpu): TARN_GPU_ADAPTER");
  EXPECT_EQ(adapter_choice_line(cpu, AdapterReason::LowestPower),
            "tarn: GPU llvmpipe (platform/gpu; Vulkan, Cpu): lowest power");
}

// The machine's own driver list: lavapipe alone on CI.
TEST(AdapterChoiceOnTheDriver, TheSoftwareAdapterIsTakenOnlyByName) {
  const ::testing::ScopedEnv power("TARN_GPU_POWER", std::nullopt);
  const ::testing::ScopedEnv log("TARN_GPU_LOG", std::nullopt);
  // lavapipe would keep its compiled shaders in the test's HOME.
  const ::testing::ScopedEnv cache("MESA_SHADER_CACHE_DISABLE", "true");
  const auto& instance = gpu::Instance::process();
  const auto adapters = instance.enumerate_adapters();
  // Taken from the unfiltered list, so the end of the test knows whether an automatic choice could
  // find a hardware adapter.
  const bool hardware = std::ranges::any_of(adapters, [](const gpu::Adapter& adapter) {
    return adapter.info().device_type != gpu::DeviceType::Cpu;
  });
  if (adapters.empty()) GTEST_SKIP() << "no Vulkan driver";
  for (const char* name : {"llvmpipe", "LLVMPIPE"}) {
    const ::testing::ScopedEnv set("TARN_GPU_ADAPTER", name);
    auto choice = choose_gpu_adapter(instance);
    ASSERT_TRUE(choice) << choice.error();
    EXPECT_EQ(choice->adapter.info().device_type, gpu::DeviceType::Cpu);
    EXPECT_EQ(choice->reason, AdapterReason::AdapterNameVar);
  }
  {
    // A name that matches nothing must fail even on a machine with a usable GPU.
    const ::testing::ScopedEnv set("TARN_GPU_ADAPTER", "geforce-none-such");
    ::testing::internal::CaptureStderr();
    auto choice = choose_gpu_adapter(instance);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "tarn: no GPU: no GPU adapter matches TARN_GPU_ADAPTER=geforce-none-such\n");
    EXPECT_FALSE(choice);
  }
  // With a hardware adapter present the automatic choice may succeed, so the refusal below can be
  // expected only where CPU devices are all there is.
  if (hardware) return;
  const ::testing::ScopedEnv unset("TARN_GPU_ADAPTER", std::nullopt);
  auto choice = choose_gpu_adapter(instance);
  ASSERT_FALSE(choice);
  // Just the prefix is compared; the words after it are left open.
  EXPECT_TRUE(choice.error().starts_with("no GPU adapter: ")) << choice.error();
}

// adapter_order(a, b, name) is true when a goes before b. A name match outranks the device type,
// as when "LLVMPIPE" puts the CPU device ahead of the integrated one. "other" matches neither
// adapter of its pair, so the type order stands there.
TEST(AdapterChoiceOrder, TheRequestedNameFirstThenByDeviceType) {
  const gpu::AdapterInfo integrated = adapter_info("Intel UHD", gpu::DeviceType::IntegratedGpu);
  const gpu::AdapterInfo discrete = adapter_info("Radeon RX", gpu::DeviceType::DiscreteGpu);
  const gpu::AdapterInfo other = adapter_info("Other", gpu::DeviceType::Other);
  const gpu::AdapterInfo cpu = adapter_info("llvmpipe", gpu::DeviceType::Cpu);
  EXPECT_TRUE(adapter_order(integrated, discrete, std::nullopt));
  EXPECT_FALSE(adapter_order(discrete, integrated, std::nullopt));
  EXPECT_TRUE(adapter_order(discrete, integrated, "radeon rx"));
  EXPECT_TRUE(adapter_order(cpu, integrated, "LLVMPIPE"));
  EXPECT_TRUE(adapter_order(integrated, cpu, "other"));
  EXPECT_TRUE(adapter_order(other, cpu, std::nullopt));
}

// A frame whose video only the GPU can draw takes the software device when
// the automatic choice found no hardware adapter; nothing else does.
TEST(AdapterChoice, VideoTakesTheSoftwareDeviceThatPresents) {
  const ListedAdapter cpu{adapter_info("llvmpipe", gpu::DeviceType::Cpu), true};
  const ListedAdapter hidden_cpu{adapter_info("llvmpipe", gpu::DeviceType::Cpu), false};
  const ListedAdapter gpu{adapter_info("NVIDIA GeForce RTX 3060", gpu::DeviceType::DiscreteGpu),
                          true};
  struct Case {
    const char* name;
    std::vector<ListedAdapter> adapters;
    std::optional<std::size_t> want;
  };
  // The wanted index counts in the full list, not among the CPU devices: {gpu, cpu} gives 1, and
  // so does {hidden_cpu, cpu}, where the first CPU device is stepped over because it cannot
  // present.
  for (const Case& c : {
           Case{"only a CPU device", {cpu}, 0},
           Case{"after a hardware one", {gpu, cpu}, 1},
           Case{"one that cannot present", {hidden_cpu, cpu}, 1},
           Case{"none that presents", {hidden_cpu}, std::nullopt},
           Case{"no CPU device", {gpu}, std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(software_video_adapter(c.adapters), c.want);
  }
}

}  // namespace
}  // namespace tarn
