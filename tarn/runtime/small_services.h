#pragma once

// Small rules of the runtime that other parts call on the UI thread.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "tarn-core/color.h"
#include "tarn-core/live.h"

namespace tarn {

struct RetainedNode;

// The parts of `a` outside `b` (left, top, right, bottom): the bands above
// and below b, then the pieces left and right of it, each when not empty;
// `a` alone when they do not overlap.
[[nodiscard]] std::vector<std::array<float, 4>> rect_difference(const std::array<float, 4>& a,
                                                                const std::array<float, 4>& b);

// The alpha that makes a linear blend of c over g come closest to the blend
// in sRGB-encoded space, weighted by luminance; c is returned unchanged when
// it is opaque, fully transparent or the fit is degenerate.
[[nodiscard]] Color alpha_for_linear_blend(const Color& c, const Color& g);

// True when the variable holds exactly "1", "yes", "true" or "TRUE".
[[nodiscard]] bool env_flag_on(const char* name);

// What window creation hands the new window: a channel, a wake handle that
// does nothing until the host replaces it, and a shared flag.
template <class Message>
struct WindowMailbox {
  base::Sender<Message> sender;
  base::Receiver<Message> receiver;
  std::shared_ptr<WakeTarget> wake;
  std::shared_ptr<std::atomic<bool>> flag;
};

template <class Message>
WindowMailbox<Message> window_mailbox_new() {
  auto [sender, receiver] = base::channel<Message>();
  return WindowMailbox<Message>{std::move(sender), std::move(receiver),
                                std::make_shared<WakeTarget>([] {}),
                                std::make_shared<std::atomic<bool>>(false)};
}

enum class AdapterKind : std::uint8_t { IntegratedGpu, DiscreteGpu, VirtualGpu, Other, Cpu };

struct AdapterDesc {
  std::string name;
  AdapterKind kind = AdapterKind::Other;
};

// The adapter choice's order: the requested name first (ASCII case
// ignored), then integrated, discrete, virtual, other and CPU devices.
[[nodiscard]] bool adapter_order(const AdapterDesc& a, const AdapterDesc& b,
                                 std::optional<std::string_view> requested);

// The number of entries whose key is below `key`, in a list sorted by key.
template <class T, class KeyOf>
std::size_t sorted_key_partition(std::span<const T> list, std::uint64_t key, KeyOf key_of) {
  const auto end = std::ranges::partition_point(
      list, [&](const T& entry) { return static_cast<std::uint64_t>(key_of(entry)) < key; });
  return static_cast<std::size_t>(end - list.begin());
}

// The dragged files as a text/uri-list (RFC 2483): one file URI (RFC 8089)
// per path, in order, each ended by CR LF.
[[nodiscard]] std::string item_id_lists(std::span<const std::filesystem::path> paths);

class Runtime;

// The hover target so far: the longest element path, the later node among
// equals.
struct HoverBest {
  std::size_t path_length = 0;
  std::optional<std::uint32_t> index;

  friend bool operator==(const HoverBest&, const HoverBest&) = default;
};

// Goes on with the hover search over the nodes [from, to) after the first
// candidate: every hover-tracking node under the pointer that takes hover.
[[nodiscard]] HoverBest hover_target_rest(const Runtime& runtime, std::uint32_t from,
                                          std::uint32_t to, float x, float y, HoverBest best);

// One byte per node of the range: 1 at or beyond `limit`, or for the
// caption element ("tarn-caption" under "tarn-frame").
[[nodiscard]] std::vector<std::uint8_t> caption_marks(std::span<const RetainedNode> nodes,
                                                      std::size_t limit);

// A staging buffer the renderer fills for a frame.
struct StagingEntry {
  std::uint64_t frame = 0;
  std::vector<std::uint8_t> bytes;
};

// Keeps, in order, the entries that hold bytes and belong to a frame at or
// before `limit`; the others are freed.
void keep_ready_staging_entries(std::vector<StagingEntry>& entries, std::uint64_t limit);

// The numbers of (text, numbers) records, the texts freed.
template <class Numbers>
std::vector<Numbers> strip_texts(std::vector<std::pair<std::string, Numbers>>&& records) {
  std::vector<Numbers> numbers;
  numbers.reserve(records.size());
  for (auto& [text, values] : records)
    numbers.push_back(std::move(values));
  records.clear();
  return numbers;
}

// The key under which the commit's memo reuse compares an element's inputs.
struct MemoCompareKey {
  float lead = 0.0f;
  std::array<std::uint8_t, 16> bytes{};
  std::uint8_t tail = 0;
};

// Equal when the leading floats compare equal (a NaN never does) and the
// bytes after them are the same.
[[nodiscard]] bool memo_key_equal(const MemoCompareKey& a, const MemoCompareKey& b);

// The colour-mode byte of the build running on this thread.
[[nodiscard]] std::uint8_t build_colour_mode();

// Sets the thread's colour-mode byte for the length of a build.
class BuildColourModeScope {
 public:
  explicit BuildColourModeScope(std::uint8_t mode);
  BuildColourModeScope(const BuildColourModeScope&) = delete;
  BuildColourModeScope& operator=(const BuildColourModeScope&) = delete;
  ~BuildColourModeScope();

 private:
  std::uint8_t previous_;
};

}  // namespace tarn
