#pragma once

// What a commit's text lay-out tells of its node list once it is done, which
// the next commit and paint read instead of the texts themselves.

#include <cstdint>
#include <vector>

namespace tarn::commit {

// The texts of one node list that its lay-out laid out again, by index,
// ascending, with the scale and the text context's layout epoch of that
// lay-out. Every other text of the list holds the one layout its box, that
// scale and that epoch call for, and is marked laid out at them
// (`text_laid_at`): a field's text, a secure text or paragraphs, which no
// mark holds, is laid out again by every lay-out and so always listed.
struct LaidTexts {
  std::vector<std::uint32_t> texts;
  float scale = 1.0f;
  std::uint64_t epoch = 0;
};

}  // namespace tarn::commit
