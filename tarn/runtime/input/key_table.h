#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "tarn/runtime/interaction/physical_key.h"

namespace tarn {

// A key a shortcut may use, by its canonical (lower-case) name.
struct KeyTableEntry {
  std::string_view name;
  PhysicalKey key = PhysicalKey::Unidentified;
};

// The 86 keys a shortcut may use: letters, digits, F1–F24, the named keys
// and the punctuation keys.
extern const std::array<KeyTableEntry, 86> kKeyTable;

// The key of a canonical name (exact match).
[[nodiscard]] std::optional<PhysicalKey> key_from_table_name(std::string_view name);

// The canonical name of a key of the table.
[[nodiscard]] std::optional<std::string_view> key_table_name(PhysicalKey key);

}  // namespace tarn
