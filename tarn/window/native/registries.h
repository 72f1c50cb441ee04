#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/fatal.h"

namespace tarn {

class LoopWaker;

// A registry of the UI thread: one slot per thread, created empty on first
// use and reached only through `with`, which lends the value to a callback.
// Re-entering a registry while it is lent, or using it after the thread's
// slots were torn down, stops the program: both are broken invariants.
template <class Tag, class T>
class ThreadRegistry {
 public:
  template <class F>
  static decltype(auto) with(F&& f) {
    if (torn_down_) base::fatal(std::string(Tag::kName) + ": used after the thread ended");
    Slot& slot = slot_;
    if (slot.lent) base::fatal(std::string(Tag::kName) + ": re-entered");
    slot.lent = true;
    struct Return {
      Slot& slot;
      ~Return() { slot.lent = false; }
    } give_back{slot};
    return std::forward<F>(f)(slot.value);
  }

 private:
  struct Slot {
    T value{};
    bool lent = false;
    ~Slot() { torn_down_ = true; }
  };
  static thread_local Slot slot_;
  // Trivial, so it stays readable while the thread's slots are destroyed.
  static thread_local bool torn_down_;
};

template <class Tag, class T>
thread_local typename ThreadRegistry<Tag, T>::Slot ThreadRegistry<Tag, T>::slot_;
template <class Tag, class T>
thread_local bool ThreadRegistry<Tag, T>::torn_down_ = false;

// The event loop's waker, through which a modal pop-up menu keeps frames
// running.
struct PopupMenuHookTag {
  static constexpr std::string_view kName = "pop-up menu hook";
};
using PopupMenuHook = ThreadRegistry<PopupMenuHookTag, std::shared_ptr<LoopWaker>>;

// The event loop's session hook: asked with a session event byte, it posts
// the quit event and answers whether the post went out.
struct SessionEndHookTag {
  static constexpr std::string_view kName = "session-end hook";
};
using SessionEndHook = ThreadRegistry<SessionEndHookTag, std::function<bool(std::uint8_t)>>;

// What the input method keeps per window: a confirmed reconversion range,
// the text excerpt around the caret and the last composition.
struct ImeRegistryEntry {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> confirmed_range;
  std::string excerpt;
  std::uint64_t excerpt_offset = 0;
  std::pair<std::uint64_t, std::uint64_t> selection{0, 0};
  std::optional<std::string> last_composition;
};
struct ImeRegistryTag {
  static constexpr std::string_view kName = "IME registry";
};
using ImeRegistry =
    ThreadRegistry<ImeRegistryTag, std::unordered_map<std::uint64_t, ImeRegistryEntry>>;

}  // namespace tarn
