/*
 * Checks recorded reads against the current values and keeps the lists of them short.
 * dep_still_holds sends a record to the holds overload for its type, which looks the value up
 * again and compares. The equality operators let append_new_deps leave out repeats; it appends
 * state reads untested, and dedupe_state_reads thins those afterwards.
 */
#include "tarn/memo/deps.h"

#include "tarn/states/state_reads.h"

#include <algorithm>
#include <cmath>

namespace tarn {

namespace {

// Two absent records are equal whatever their rectangles contain, since a rectangle means
// something only when present.
bool same_presence(std::uint32_t present_a, const Rect& a, std::uint32_t present_b, const Rect& b) {
  return present_a == present_b && (present_a == 0 || a == b);
}

std::uint32_t layout_presence(const CompareContext& context, std::string_view key, Rect* rect) {
  auto it = context.layout.find(key);
  // A key stored without a rectangle counts as absent, like a missing key, and `rect` stays
  // untouched.
  if (it == context.layout.end() || !it->second) return 0;
  *rect = *it->second;
  return 1;
}

bool holds(const CompareContext& context, const OnPathDep& dep) {
  std::optional<Rect> rect = scope_path_lookup(context, dep.key);
  if ((rect ? 1u : 0u) != dep.present) return false;
  return !rect || *rect == dep.rect;
}

bool holds(const CompareContext& context, const LayoutRectDep& dep) {
  Rect current;
  std::uint32_t present = layout_presence(context, dep.key, &current);
  if (present != dep.present) return false;
  return present == 0 || within_half(current, dep.rect);
}

bool holds(const CompareContext& context, const LayoutTestDep& dep) {
  Rect current;
  std::uint32_t present = layout_presence(context, dep.key, &current);
  // The predicate decides only when the key was expected and is there now. In the other cases
  // presence alone must match, so a record that expected absence holds while the key stays absent.
  if (dep.expected_present == 1 && present == 1) return dep.predicate(dep.recorded, current);
  return present == dep.expected_present;
}

bool holds(const CompareContext& context, const SelectionRectsDep& dep) {
  const std::vector<Rect>& now = *context.selection_rects;
  const std::vector<Rect>& then = *dep.rects;
  // The sizes are compared first because this form of std::equal reads as many elements from
  // `then` as `now` has.
  return now.size() == then.size() && std::equal(now.begin(), now.end(), then.begin(), within_half);
}

bool holds(const CompareContext&, const StateReadDep& dep) {
  return state_versions().version(dep.cell) == dep.version;
}

}  // namespace

bool RectPredicate::operator()(const Rect& recorded, const Rect& current) const {
  if (const Plain* p = std::get_if<Plain>(&form_)) return p->call(p->object, recorded, current);
  return (*std::get<Shared>(form_).fn)(recorded, current);
}

bool operator==(const RectPredicate& a, const RectPredicate& b) {
  if (a.form_.index() != b.form_.index()) return false;
  // The object pointer plays no part, so two objects of one type count as the same predicate.
  if (const auto* p = std::get_if<RectPredicate::Plain>(&a.form_))
    return p->type == std::get<RectPredicate::Plain>(b.form_).type;
  return base::Rc<RectPredicate::SharedFn>::ptr_eq(std::get<RectPredicate::Shared>(a.form_).fn,
                                                   std::get<RectPredicate::Shared>(b.form_).fn);
}

bool operator==(const OnPathDep& a, const OnPathDep& b) {
  return a.key == b.key && same_presence(a.present, a.rect, b.present, b.rect);
}
bool operator==(const LayoutRectDep& a, const LayoutRectDep& b) {
  return a.key == b.key && same_presence(a.present, a.rect, b.present, b.rect);
}
bool operator==(const LayoutTestDep& a, const LayoutTestDep& b) {
  return a.key == b.key && a.predicate == b.predicate &&
         same_presence(a.expected_present, a.recorded, b.expected_present, b.recorded);
}
bool operator==(const SelectionRectsDep& a, const SelectionRectsDep& b) {
  return *a.rects == *b.rects;
}
bool operator==(const StateReadDep& a, const StateReadDep& b) {
  return a.cell == b.cell && a.version == b.version;
}

std::optional<Rect> scope_path_lookup(const CompareContext& context, std::string_view key) {
  if (!context.scope_path) return std::nullopt;
  std::string_view path = *context.scope_path;
  while (true) {
    std::size_t slash = path.find('/');
    // Whole names are compared: for the path "a/bc" and the key "bc", the first pass tests "a" and
    // drops "a/", the second matches. Without a slash substr takes the rest, so the last name is
    // tested before giving up.
    if (path.substr(0, slash) == key) return context.scope_rect;
    if (slash == std::string_view::npos) return std::nullopt;
    path.remove_prefix(slash + 1);
  }
}

bool dep_still_holds(const CompareContext& context, const MemoDep& dep) {
  return std::visit([&](const auto& d) { return holds(context, d); }, dep);
}

void dedupe_state_reads(std::vector<MemoDep>& deps) {
  auto is_read = [](const MemoDep& d) { return std::holds_alternative<StateReadDep>(d); };
  if (std::count_if(deps.begin(), deps.end(), is_read) < 2) return;
  auto reads_begin = std::stable_partition(deps.begin(), deps.end(),
                                           [&](const MemoDep& d) { return !is_read(d); });
  auto key = [](const MemoDep& d) {
    const auto& r = std::get<StateReadDep>(d);
    return std::pair{r.cell, r.version};
  };
  std::stable_sort(reads_begin, deps.end(),
                   [&](const MemoDep& a, const MemoDep& b) { return key(a) < key(b); });
  // Sorting by cell, then version, puts the lowest version first in each group, and unique keeps
  // that one: (3, 7), (1, 2), (3, 5) as cell and version become (1, 2), (3, 5).
  auto kept_end = std::unique(reads_begin, deps.end(), [](const MemoDep& a, const MemoDep& b) {
    return std::get<StateReadDep>(a).cell == std::get<StateReadDep>(b).cell;
  });
  deps.erase(kept_end, deps.end());
}

void append_new_deps(std::vector<MemoDep>& list, std::span<const MemoDep> deps) {
  for (const MemoDep& dep : deps) {
    // `list` grows during the loop, so a repeat within `deps` is skipped too. `deps` must not view
    // `list`, as push_back may reallocate it.
    if (!std::holds_alternative<StateReadDep>(dep) &&
        std::find(list.begin(), list.end(), dep) != list.end())
      continue;
    list.push_back(dep);
  }
}

}  // namespace tarn
