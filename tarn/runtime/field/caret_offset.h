#pragma once

#include <cstdint>
#include <string_view>

namespace tarn {

struct EditBuffer;

// Where an input method's composition starts in the displayed text: the
// selection's start, moved back to a character boundary.
[[nodiscard]] std::uint64_t composition_start(const EditBuffer& buffer, std::string_view displayed);

// The caret's byte offset in the text a field displays (`displayed`): the
// head in a plain or revealed field, one three-byte bullet per character
// before it in a hidden secure one, and inside the composition while an
// input method composes. Never beyond the displayed text.
[[nodiscard]] std::uint64_t caret_display_offset(const EditBuffer& buffer,
                                                 std::string_view displayed);

}  // namespace tarn
