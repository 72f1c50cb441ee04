#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tarn-text/paragraphs/records.h"

namespace tarn {

// The paragraphs of the previous list that stay valid after an edit: those
// before the change, unchanged, and those after it, moved by the change in
// length.
struct ReusePlan {
  std::vector<KeyedParagraph> prefix;
  std::vector<KeyedParagraph> suffix;
  uint8_t carried_direction = 0;  // flows into the first suffix paragraph
};

std::optional<ReusePlan> plan_paragraph_reuse(const ParagraphList& previous,
                                              const base::Rc<std::string>& text, uint64_t seed,
                                              uint8_t direction, std::optional<EditDiff>& diff);

uint64_t common_prefix_len(std::string_view a, std::string_view b);
uint64_t common_suffix_len(std::string_view a, std::string_view b);

std::vector<KeyedParagraph> shift_suffix_paragraphs(std::span<const Paragraph> old,
                                                    uint64_t new_length, uint64_t old_length);

// The length of the separator after a paragraph ending at `end`: 2 for CR LF.
uint64_t separator_after(std::string_view text, uint64_t end);

}  // namespace tarn
