#include "tarn/runtime/commit/sibling_keys.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/debug_text.h"
#include "base/fatal.h"
#include "base/key_hasher.h"
#include "tarn/el/el.h"
#include "tarn/memo/key_hash.h"

namespace tarn::commit {
namespace {

// The framework records no source locations for elements.
constexpr std::string_view kLocation = "unknown (build with debug assertions for source locations)";

// The reused table of key hashes of one level, borrowed once at a time.
struct HashScratch {
  std::vector<std::uint64_t> table;
  bool borrowed = false;
};
thread_local HashScratch hash_scratch;

class ScratchBorrow {
 public:
  ScratchBorrow() {
    if (hash_scratch.borrowed) base::fatal("key-check scratch already borrowed");
    hash_scratch.borrowed = true;
  }
  ~ScratchBorrow() { hash_scratch.borrowed = false; }
  ScratchBorrow(const ScratchBorrow&) = delete;
  ScratchBorrow& operator=(const ScratchBorrow&) = delete;
  std::vector<std::uint64_t>& table() { return hash_scratch.table; }
};

// Most elements are leaves, with no level below them to check.
bool is_leaf(const El& e) {
  return e.children_list.empty() && !e.memo;
}

// A virtual list's rows are checked one by one when they are built.
bool skipped_level(const El& e) {
  return e.list && (*e.list)->virtualize;
}

// The memo slot's children first, then the element's own.
template <class F>
void for_each_sibling(const El& e, F f) {
  for (const El& c : e.memo_children())
    f(c);
  for (const El& c : e.children_list)
    f(c);
}

std::uint64_t digest(std::string_view key) {
  return base::fold_hash_bytes({reinterpret_cast<const std::uint8_t*>(key.data()), key.size()});
}

// Places the hash in an open table at least twice as long as the hashes
// it takes, 0 marking an open slot (`zero_seen` stands for the hash 0);
// whether the table held it already.
bool place_hash(std::vector<std::uint64_t>& table, bool& zero_seen, std::uint64_t hash) {
  if (hash == 0) return std::exchange(zero_seen, true);
  const std::size_t mask = table.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    if (table[at] == hash) return true;
    if (table[at] == 0) {
      table[at] = hash;
      return false;
    }
  }
}

// The keys of one long level that held no repeat, in its order, packed.
struct KeySequence {
  std::string bytes;
  // Where each key ends in `bytes`.
  std::vector<std::uint32_t> ends;
};

// The last few long levels found without a repeat. A view hands out the
// same long levels frame after frame, as a list's rows come back with their
// keys; a level whose keys are one of these, in the same order, is the same
// set of keys and holds no repeat either. Comparing a key with its
// remembered bytes costs it a fraction of its hash and its slot in a table
// of the level's size.
class RepeatFreeLevels {
 public:
  // Whether the `keyed` keys `each` hands out are those of a remembered
  // level, in its order.
  template <class Each>
  [[nodiscard]] bool holds(std::size_t keyed, Each each) const {
    return std::any_of(levels_.begin(), levels_.end(), [&](const KeySequence& level) {
      return level.ends.size() == keyed && same_keys(level, each);
    });
  }

  // Remembers the keys `each` hands out, which hold no repeat, in place of
  // the level remembered longest ago; a level whose keys pass 4 GB is left
  // empty, which no level matches.
  template <class Each>
  void remember(Each each) {
    KeySequence& level = levels_[std::exchange(next_, (next_ + 1) % levels_.size())];
    level.bytes.clear();
    level.ends.clear();
    each([&](const El& c) {
      if (!c.key_text) return;
      level.bytes += *c.key_text;
      level.ends.push_back(static_cast<std::uint32_t>(level.bytes.size()));
    });
    if (level.bytes.size() > std::numeric_limits<std::uint32_t>::max()) level.ends.clear();
  }

 private:
  // Compared byte by byte: a library compare costs a key of a few bytes a
  // call, as much again as the rest of its test.
  static bool same_bytes(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

  // `level` holds as many keys as `each` hands out.
  template <class Each>
  static bool same_keys(const KeySequence& level, Each each) {
    const char* bytes = level.bytes.data();
    const std::uint32_t* end = level.ends.data();
    std::size_t from = 0;
    bool same = true;
    each([&](const El& c) {
      if (!same || !c.key_text) return;
      const std::string& key = *c.key_text;
      const std::size_t to = *end++;
      same = to - from == key.size() && same_bytes(key.data(), bytes + from, key.size());
      from = to;
    });
    return same;
  }

  std::array<KeySequence, 4> levels_;
  std::size_t next_ = 0;
};
thread_local RepeatFreeLevels repeat_free_levels;

// Whether the long level of the `keyed` keys `each` hands out repeats a key
// hash; a hash collision only sends it to the exact check.
template <class Each>
bool hashes_repeat(std::size_t keyed, Each each) {
  // A long level, as a list's is, meets a repeated hash in a table of its
  // hashes: sorting them cost several times the table each frame.
  ScratchBorrow scratch;
  std::vector<std::uint64_t>& table = scratch.table();
  table.assign(std::bit_ceil(2 * keyed), 0);
  bool zero_seen = false;
  bool repeat = false;
  // The bare digest of the bytes: any hash of the key alone does, and the
  // key hasher's two finishing folds cost a list's rows as much again.
  each([&](const El& c) {
    if (c.key_text && !repeat) repeat = place_hash(table, zero_seen, digest(*c.key_text));
  });
  return repeat;
}

// Whether the siblings `each` hands a callable one by one may hold a
// duplicate; a hash collision only sends them to the exact check.
template <class Each>
bool keys_may_repeat(Each each) {
  std::size_t keyed = 0;
  each([&](const El& c) { keyed += c.key_text ? 1 : 0; });
  if (keyed < 2) return false;
  if (keyed <= 8) {
    const std::string* keys[8];
    std::size_t n = 0;
    each([&](const El& c) {
      if (c.key_text) keys[n++] = &*c.key_text;
    });
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j)
        if (*keys[i] == *keys[j]) return true;
    return false;
  }
  if (repeat_free_levels.holds(keyed, each)) return false;
  if (hashes_repeat(keyed, each)) return true;
  repeat_free_levels.remember(each);
  return false;
}

// Whether the element's level (the memo slot's children with its own) may
// hold a duplicate.
bool level_may_repeat(const El& e) {
  return keys_may_repeat([&](auto f) { for_each_sibling(e, f); });
}

std::string segment_of(const El& child, std::size_t number) {
  return child.key_text ? *child.key_text : fmt::format("#{}", number);
}

void collect(const El& e, std::string_view path, std::vector<KeyWarning>& out) {
  if (!skipped_level(e)) {
    std::unordered_set<std::string_view> seen;
    for_each_sibling(e, [&](const El& c) {
      if (!c.key_text || seen.insert(*c.key_text).second) return;
      out.push_back({*c.key_text, fmt::format("duplicate sibling key {} under {}: first at {}, "
                                              "again at {}; give siblings unique keys",
                                              base::debug_quoted(*c.key_text),
                                              base::debug_quoted(path), kLocation, kLocation)});
    });
  }
  std::size_t number = 0;
  for_each_sibling(e, [&](const El& c) {
    if (!keys_unique(c)) collect(c, fmt::format("{}/{}", path, segment_of(c, number)), out);
    ++number;
  });
}

void rename_level(std::vector<El>& children) {
  std::unordered_set<std::string> all;
  for (const El& c : children)
    if (c.key_text) all.insert(*c.key_text);
  std::unordered_set<std::string> seen;
  // Where the search for each key's next free number resumes: the numbers
  // below it are taken for good, so a level of many repeats stays linear.
  std::unordered_map<std::string, std::uint64_t> next_number;
  for (El& c : children) {
    if (!c.key_text || seen.insert(*c.key_text).second) continue;
    std::uint64_t& n = next_number.try_emplace(*c.key_text, 1).first->second;
    std::string candidate;
    for (;; ++n) {
      candidate = fmt::format("{}#dup{}", *c.key_text, n);
      if (!all.contains(candidate)) break;
    }
    ++n;
    all.insert(candidate);
    seen.insert(candidate);
    c.key_text = std::move(candidate);
  }
}

// The memo slot's children join the own children, so that the renamed keys
// are the element's own; the element no longer stands for its memo, whose
// recorded run would carry the keys before renaming.
void splice_memo_children(El& e) {
  e.flags = static_cast<std::uint16_t>(e.flags & ~El::kMemoAtChildren);
  std::optional<base::Rc<MemoRecord>> memo = std::exchange(e.memo, std::nullopt);
  if (!memo) return;
  if (((*memo)->snapshot.flags & El::kSubtreeMark) != 0) e.flags |= El::kSubtreeMark;
  // Moved out when this was the last holder, copied otherwise.
  std::vector<El> joined = std::move(memo->make_mut().snapshot.children_list);
  joined.insert(joined.end(), std::make_move_iterator(e.children_list.begin()),
                std::make_move_iterator(e.children_list.end()));
  e.children_list = std::move(joined);
}

bool memo_children_repeat(const El& e) {
  const std::span<const El> children = e.memo_children();
  return !std::all_of(children.begin(), children.end(), [](const El& c) { return keys_unique(c); });
}

void rename(El& e) {
  const bool repeats = level_keys_may_repeat(e);
  if (repeats || memo_children_repeat(e)) splice_memo_children(e);
  if (repeats) rename_level(e.children_list);
  for (El& c : e.children_list)
    if (!keys_unique(c)) rename(c);
}

}  // namespace

bool level_keys_may_repeat(const El& element) {
  return !skipped_level(element) && level_may_repeat(element);
}

bool siblings_may_repeat(std::span<const El> siblings) {
  return keys_may_repeat([&](auto f) {
    for (const El& c : siblings)
      f(c);
  });
}

bool level_keys_may_repeat(const El& element, bool memo_children_repeat) {
  if (!element.children_list.empty()) return level_keys_may_repeat(element);
  return !skipped_level(element) && memo_children_repeat;
}

bool keys_unique(const El& element) {
  if (is_leaf(element)) return true;
  if (level_keys_may_repeat(element)) return false;
  return std::all_of(element.children_list.begin(), element.children_list.end(),
                     [](const El& c) { return is_leaf(c) || keys_unique(c); });
}

std::vector<KeyWarning> check_sibling_keys(El& element, std::string_view path) {
  std::vector<KeyWarning> warnings;
  if (keys_unique(element)) return warnings;
  collect(element, path, warnings);
  if (!warnings.empty()) rename(element);
  return warnings;
}

}  // namespace tarn::commit

namespace tarn {

bool keys_repeat(std::span<const std::optional<std::string>> first,
                 std::span<const std::optional<std::string>> second) {
  std::vector<const std::string*> keys;
  for (auto list : {first, second})
    for (const std::optional<std::string>& key : list)
      if (key) keys.push_back(&*key);
  for (std::size_t i = 0; i < keys.size(); ++i)
    for (std::size_t j = i + 1; j < keys.size(); ++j)
      if (*keys[i] == *keys[j]) return true;
  return false;
}

void key_hashes_of_children(const El& element, std::vector<std::uint64_t>& out) {
  for (const El& child : element.memo_children())
    if (child.key_text) out.push_back(key_hash(*child.key_text));
  for (const El& child : element.children_list)
    if (child.key_text) out.push_back(key_hash(*child.key_text));
}

}  // namespace tarn
