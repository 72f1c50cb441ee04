#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tarn-motion/ids.h"

namespace tarn {

// A value for each (holder, property) where a holder holds a few: each
// holder's values form a short chain from a head the holder keeps, so a
// lookup reads the head and a few entries instead of hashing into one map
// of every key. A property no holder holds is answered from its count
// without reading any chain. Inline: the motion store and paint ask it of
// every node for several properties.
template <class Value>
class PropChains {
 public:
  [[nodiscard]] const Value* find(std::uint32_t head, PropId prop) const {
    if (!any_of_prop(prop)) return nullptr;
    for (std::uint32_t e = head; e != kNone; e = entries_[e].next) {
      if (entries_[e].prop == prop) return &entries_[e].value;
    }
    return nullptr;
  }
  // Sets the value of `prop` in the chain from `head`; answers the chain's
  // head, which a value new to the chain becomes.
  [[nodiscard]] std::uint32_t set(std::uint32_t head, PropId prop, const Value& value) {
    for (std::uint32_t e = head; e != kNone; e = entries_[e].next) {
      if (entries_[e].prop == prop) {
        entries_[e].value = value;
        return head;
      }
    }
    const std::uint32_t e = take_entry();
    entries_[e] = {value, head, prop};
    ++per_prop_[counted(prop)];
    return e;
  }
  // Takes the value of `prop` out of the chain from `head`, which follows;
  // none when the chain holds none.
  std::optional<Value> take(std::uint32_t& head, PropId prop) {
    if (!any_of_prop(prop)) return std::nullopt;
    for (std::uint32_t* link = &head; *link != kNone; link = &entries_[*link].next) {
      const std::uint32_t e = *link;
      if (entries_[e].prop != prop) continue;
      const Value value = entries_[e].value;
      *link = entries_[e].next;
      free_entry(e);
      return value;
    }
    return std::nullopt;
  }
  // Calls `visit` with each value of the chain from `head`.
  template <class Visit>
  void for_each(std::uint32_t head, Visit&& visit) const {
    for (std::uint32_t e = head; e != kNone; e = entries_[e].next)
      visit(entries_[e].value);
  }
  // Lets go of every value of the chain from `head`.
  void release(std::uint32_t head) {
    for (std::uint32_t e = head; e != kNone;) {
      const std::uint32_t next = entries_[e].next;
      free_entry(e);
      e = next;
    }
  }
  // Whether some holder holds a value of the property. The properties from
  // the last counted one on share its count, so that an answer about one of
  // them may be yes while none holds it.
  [[nodiscard]] bool any_of_prop(PropId prop) const { return per_prop_[counted(prop)] != 0; }

 private:
  static constexpr std::size_t kCountedProps = 128;
  [[nodiscard]] static std::size_t counted(PropId prop) {
    return prop < kCountedProps ? prop : kCountedProps - 1;
  }
  struct Entry {
    Value value{};
    std::uint32_t next = kNone;  // the chain's next entry, or the next free one
    PropId prop = 0;
  };

  std::uint32_t take_entry() {
    if (free_ == kNone) {
      entries_.emplace_back();
      return static_cast<std::uint32_t>(entries_.size() - 1);
    }
    const std::uint32_t e = free_;
    free_ = entries_[e].next;
    return e;
  }
  void free_entry(std::uint32_t e) {
    --per_prop_[counted(entries_[e].prop)];
    entries_[e].next = free_;
    free_ = e;
  }

  std::vector<Entry> entries_;
  std::uint32_t free_ = kNone;
  std::array<std::uint32_t, kCountedProps> per_prop_{};
};

}  // namespace tarn
