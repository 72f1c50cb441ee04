#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <string_view>
#include "base/secret.h"
#include "tarn-edit/ime_event.h"

namespace tarn {

// The runtime's copy of the composition being typed. It may be a password
// in the making, so every buffer it gives up is wiped first.
struct ImeMirror {
  base::SecretText text;
};

void ime_mirror_update(ImeMirror& mirror, const ImeEvent& event);

// The first four bytes, little-endian, of every whole record of
// `record_size` bytes; a trailing partial record is ignored, and a record
// too short to hold a word gives nothing.
[[nodiscard]] std::vector<std::uint32_t> ime_record_words(std::span<const std::uint8_t> bytes,
                                                          std::size_t record_size);

struct ImeClause {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool target = false;

  friend bool operator==(const ImeClause&, const ImeClause&) = default;
};

// The composition's clauses as UTF-8 byte ranges; a clause is the target
// when its first unit's attribute is 1 or 3.
[[nodiscard]] std::vector<ImeClause> ime_clause_ranges(std::u16string_view text,
                                                       std::span<const std::uint32_t> clauses,
                                                       std::span<const std::uint8_t> attributes);

}  // namespace tarn
