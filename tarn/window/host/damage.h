#pragma once

// How much of a GPU window changed since the frame it presented before:
// at most four rectangles to redraw and present, or the whole frame with
// a reason.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn/render/damaged/damaged.h"

namespace tarn::window_damage {

// One window's memory of the frame it presented last, with the scratch of
// the comparison, which keeps its capacity between frames.
struct DamageState {
  bool has_previous = false;
  std::array<float, 4> clear_colour{};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t swap_chain = 0;
  std::vector<Instance> previous;
  // Counts the frames recorded whole: which list `previous` is, kept while
  // the loop-only route updates it in place.
  std::uint64_t list = 0;

  struct Count {
    std::int32_t balance = 0;
    std::uint32_t index = 0;
  };
  std::vector<std::uint64_t> old_hashes;
  std::vector<std::uint64_t> new_hashes;
  std::vector<DamageRect> boxes;
  std::unordered_map<std::uint64_t, Count> counts;
};

struct Damage {
  // One to four rectangles, in merge order.
  std::vector<DamageRect> rects;
};
struct Whole {
  std::string_view reason;
};
using DamageVerdict = std::variant<Damage, Whole>;

inline constexpr std::string_view kNotInPlace = "not in place";
inline constexpr std::string_view kNewSize = "new size, colour or swap chain";
inline constexpr std::string_view kReordered = "reordered";
inline constexpr std::string_view kManyChanged = "many changed";
inline constexpr std::string_view kMostChanged = "most of it changed";

// Compares the frame with the one recorded in `state`, then records it.
// `in_place`: the frame is drawn into an image that keeps the last one.
// `whole_frames` is TARN_WHOLE_FRAMES.
[[nodiscard]] DamageVerdict classify_damage(DamageState& state, std::span<const Instance> frame,
                                            std::uint32_t width, std::uint32_t height,
                                            const std::array<float, 4>& clear_colour,
                                            std::uint64_t swap_chain, bool in_place,
                                            bool whole_frames);

// The loop-only route: a frame whose only changes are the records a cycle
// updated in place (`changed`, ascending) redraws the rectangles of those
// that differ from the recorded frame, (0, 0, 1, 1) when none does, and
// records them. None when the route is closed: no recorded frame of this
// size, clear colour and swap chain, a clear colour not opaque, a list of
// another length, or an effect or backdrop blur among the changes.
[[nodiscard]] std::optional<std::vector<DamageRect>> loop_only_damage(
    DamageState& state, std::span<const Instance> frame, std::span<const std::uint32_t> changed,
    std::uint32_t width, std::uint32_t height, const std::array<float, 4>& clear_colour,
    std::uint64_t swap_chain);

// FNV-1a over the record's 32 words.
[[nodiscard]] std::uint64_t record_hash(const Instance& instance);

// The pixels a record can touch, grown by its kind's reach and a pixel of
// margin, clipped to its clip and the frame; none when it draws nothing.
[[nodiscard]] std::optional<DamageRect> record_damage_box(const Instance& instance,
                                                          std::uint32_t width,
                                                          std::uint32_t height);

// Adds `box` to at most four rectangles, absorbing the ones within 16 px.
void add_damage_rect(std::vector<DamageRect>& rects, DamageRect box);

}  // namespace tarn::window_damage
