#pragma once

// Siblings must have distinct keys: keys are the path segments by which the
// commit finds a node again. A tree is checked before anything else uses
// it; later duplicates get new keys and the application is warned.

#include <string_view>
#include <vector>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include "tarn/runtime/key_index/duplicate_warnings.h"

namespace tarn {

struct El;

namespace commit {

// The fast test: no sibling level of the subtree holds a duplicate key.
// Allocates nothing for levels of up to 8 keyed siblings.
[[nodiscard]] bool keys_unique(const El& element);

// Whether the element's own level (the memo slot's children with its own)
// may hold a duplicate key; a virtual list's level, whose rows are checked
// as they are built, never does. The fast test is this at every level.
[[nodiscard]] bool level_keys_may_repeat(const El& element);

// Whether `siblings` alone may hold a duplicate key, as the level test
// reads its children.
[[nodiscard]] bool siblings_may_repeat(std::span<const El> siblings);

// `level_keys_may_repeat` of an element whose memo slot's children, alone,
// `siblings_may_repeat` answers `memo_children_repeat` for: a recording
// checked once stands for each element that holds it.
[[nodiscard]] bool level_keys_may_repeat(const El& element, bool memo_children_repeat);

// Runs the fast test and, when it fails, collects one warning per later
// duplicate and renames it to the key, "#dup" and the first number no key
// of its level holds. `path` is the element's own path.
std::vector<KeyWarning> check_sibling_keys(El& element, std::string_view path);

}  // namespace commit
// Whether any key occurs twice among the present keys of both lists.
[[nodiscard]] bool keys_repeat(std::span<const std::optional<std::string>> first,
                               std::span<const std::optional<std::string>> second);

// The key hash of each keyed child, the memo slot's children first, into
// `out` (which is not cleared).
void key_hashes_of_children(const El& element, std::vector<std::uint64_t>& out);

}  // namespace tarn
