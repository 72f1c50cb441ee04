#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/rc.h"
#include "tarn-core/rect.h"
#include "tarn/memo/key_hash.h"
#include "tarn/states/states.h"

namespace tarn {

// A test of a recorded rectangle against the current one. Plain predicates
// are the same when their types are; shared ones when they are one record.
class RectPredicate {
 public:
  using SharedFn = std::function<bool(const Rect& recorded, const Rect& current)>;

  // `f` is borrowed: it must outlive every dependency that holds it.
  template <class F>
  static RectPredicate plain(const F& f) {
    return RectPredicate(Plain{&f,
                               [](const void* object, const Rect& a, const Rect& b) {
                                 return (*static_cast<const F*>(object))(a, b);
                               },
                               state_type_id<F>()});
  }
  static RectPredicate shared(base::Rc<SharedFn> fn) {
    return RectPredicate(Shared{std::move(fn)});
  }

  bool operator()(const Rect& recorded, const Rect& current) const;
  friend bool operator==(const RectPredicate& a, const RectPredicate& b);

 private:
  struct Plain {
    const void* object;
    bool (*call)(const void*, const Rect&, const Rect&);
    StateTypeId type;
  };
  struct Shared {
    base::Rc<SharedFn> fn;
  };
  explicit RectPredicate(std::variant<Plain, Shared> form) : form_(std::move(form)) {}

  std::variant<Plain, Shared> form_;
};

// What a memoised section read, each record checked against the current
// values before the section's result is reused.
struct OnPathDep {
  std::string key;
  std::uint32_t present = 0;
  Rect rect;
};
struct LayoutRectDep {
  std::string key;
  std::uint32_t present = 0;
  Rect rect;
};
struct LayoutTestDep {
  std::string key;
  RectPredicate predicate;
  std::uint32_t expected_present = 0;
  Rect recorded;
};
struct SelectionRectsDep {
  base::Rc<std::vector<Rect>> rects;
};
struct StateReadDep {
  std::uint64_t version = 0;
  std::uint32_t cell = 0;
};

using MemoDep =
    std::variant<OnPathDep, LayoutRectDep, LayoutTestDep, SelectionRectsDep, StateReadDep>;

bool operator==(const OnPathDep& a, const OnPathDep& b);
bool operator==(const LayoutRectDep& a, const LayoutRectDep& b);
bool operator==(const LayoutTestDep& a, const LayoutTestDep& b);
bool operator==(const SelectionRectsDep& a, const SelectionRectsDep& b);
bool operator==(const StateReadDep& a, const StateReadDep& b);

// The current values the records are checked against.
struct CompareContext {
  std::optional<std::string> scope_path;  // names separated by "/"
  Rect scope_rect;
  std::unordered_map<std::string, LayoutAnswer, KeyPathHash, std::equal_to<>> layout;
  base::Rc<std::vector<Rect>> selection_rects = base::Rc<std::vector<Rect>>::make();
};

// Whether `key` is one of the "/"-separated names of the scope path, and the
// scope's rectangle when it is.
[[nodiscard]] std::optional<Rect> scope_path_lookup(const CompareContext& context,
                                                    std::string_view key);

[[nodiscard]] bool dep_still_holds(const CompareContext& context, const MemoDep& dep);

// Sorts the state reads behind the other records and keeps one per cell, the
// lowest version; a list with fewer than two state reads stays as it is.
void dedupe_state_reads(std::vector<MemoDep>& deps);

// Appends copies of `deps` to `list`, leaving out records `list` already
// holds; state reads are appended without that test.
void append_new_deps(std::vector<MemoDep>& list, std::span<const MemoDep> deps);

}  // namespace tarn
