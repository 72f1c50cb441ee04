#pragma once

#include <cstdint>
#include <string_view>

namespace tarn {

struct EditBuffer;

// The caret's byte offset in the text a field displays (`displayed`): the
// head in a plain or revealed field, one three-byte bullet per character
// before it in a hidden secure one, and inside the composition while an
// input method composes. Never beyond the displayed text.
[[nodiscard]] std::uint64_t caret_display_offset(const EditBuffer& buffer,
                                                 std::string_view displayed);

}  // namespace tarn
