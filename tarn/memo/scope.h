#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tarn-core/color.h"
#include "tarn/memo/deps.h"
#include "tarn/memo/store.h"

namespace tarn {

// The thread's theme override while it builds, as the hash sees it.
struct ThemeOverride {
  std::uint8_t kind = 0;
  std::uint16_t value = 0;
};

// What the commit's measure step hands a build: everything a memoised
// region may have depended on without recording it.
struct BuildEnvironment {
  float scale = 1.0f;
  std::uint8_t selector = 0;  // picks the first or second colour of each pair
  std::array<Color, 4> colors{};
  // Two switches a memoised region may read: the hash covers them, the
  // framework itself leaves them 0.
  std::uint8_t flag_a = 0;
  std::uint8_t flag_b = 0;
  std::array<float, 4> extra{};
  std::optional<std::string> text;  // carried, not hashed
  std::array<std::uint8_t, 32> block{};
  std::shared_ptr<const void> handle;  // carried, not hashed
  std::optional<ThemeOverride> theme_override;
  std::array<std::uint64_t, 2> text_system{};
};

[[nodiscard]] std::uint64_t environment_hash(const BuildEnvironment& env);

// The memo frames of one build, pushed just before the view callback runs
// and popped right after it.
struct MemoScope {
  static void begin(MemoStore store, BuildEnvironment env);
  // The store, back for the runtime to keep; "memo scope" stops the program
  // when no scope is open.
  static MemoStore finish();
};

// Pops the innermost memo frame, and releases what it holds, when dropped
// armed: a build given up part way leaves the stack as it found it.
class MemoFramePopGuard {
 public:
  MemoFramePopGuard() = default;
  MemoFramePopGuard(const MemoFramePopGuard&) = delete;
  MemoFramePopGuard& operator=(const MemoFramePopGuard&) = delete;
  ~MemoFramePopGuard();
  void disarm() { armed_ = false; }

 private:
  bool armed_ = true;
};

// Puts the memo key current at its making back as the innermost frame's
// when dropped armed (nothing without a frame): a row build cannot leave
// its own key behind.
class MemoKeyRestoreGuard {
 public:
  MemoKeyRestoreGuard();
  MemoKeyRestoreGuard(const MemoKeyRestoreGuard&) = delete;
  MemoKeyRestoreGuard& operator=(const MemoKeyRestoreGuard&) = delete;
  ~MemoKeyRestoreGuard();
  void disarm() { armed_ = false; }

 private:
  std::optional<std::uint64_t> saved_;
  bool armed_ = true;
};

// Of the top memo frame; nothing (or 0, or true) when no frame is open.
[[nodiscard]] std::optional<std::uint64_t> memo_environment_hash();
[[nodiscard]] std::optional<std::uint64_t> memo_current_hash();
// Sets the identity what is built now is recorded under; returns the earlier one.
std::optional<std::uint64_t> memo_set_current(std::optional<std::uint64_t> hash);
void memo_set_compare_context(CompareContext context);
// Whether an `OnPath` record was made in the top frame.
[[nodiscard]] bool memo_path_marked();
// Whether a layout read of that key was registered in the top frame.
[[nodiscard]] bool memo_key_registered(std::string_view key);

// A view's read, while it builds, of where the element at the key path
// `key` was laid out: the last commit's answer, none before the element was
// laid out or outside a build. The read is registered with the frame, so
// that the commit builds again when the answer changes, and recorded in the
// open section, whose result is reused only while the answer holds.
[[nodiscard]] LayoutAnswer read_layout(std::string_view key);
// The keys the top frame's build read, in no particular order.
[[nodiscard]] std::vector<std::string> memo_read_keys();

// Pushes an empty dependency list on the top frame; false when no frame is open.
bool begin_dep_list();
// Registers the records' keys with the frame, and appends to the innermost
// open list, when there is one, what it does not yet hold (state reads
// always).
void memo_record_deps(std::span<const MemoDep> deps);
// Ends a section: its list (when `pushed`), plus the state cells it read,
// handed on to the enclosing section and returned.
std::vector<MemoDep> finish_dep_list(bool pushed);
// Every record holds against the top frame's current values.
[[nodiscard]] bool deps_still_hold(std::span<const MemoDep> deps);

// The key the selection rectangles are registered under.
inline constexpr std::string_view kSelectionKey = "\x01selection";

}  // namespace tarn
