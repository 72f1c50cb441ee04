#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/secret.h"

namespace tarn {

namespace ime {

// The composition so far; an empty text ends the composition.
struct Preedit {
  std::string text;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> cursor;  // byte range
};
struct Commit {
  std::string text;
};
struct SelectRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};
struct Enabled {};
struct Disabled {};

}  // namespace ime

// What the input method reports for a window.
using ImeEvent =
    std::variant<ime::Preedit, ime::Commit, ime::SelectRange, ime::Enabled, ime::Disabled>;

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

}  // namespace tarn
