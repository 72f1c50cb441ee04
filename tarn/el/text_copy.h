#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tarn/el/records.h"

namespace tarn {

// The source text that displays as [a, b): before any case transform.
std::optional<std::string_view> source_text_slice(const TextSpec& spec, std::uint32_t a,
                                                  std::uint32_t b);
// The text of [a, b) as the application wrote it, without the control
// characters preparation inserted; none for a secret text or a range off
// the character boundaries.
std::optional<std::string> text_for_range(const TextSpec& spec, std::uint32_t a, std::uint32_t b);
// [a, b) as an HTML fragment with its inline markup and links.
std::string html_for_range(const TextSpec& spec, std::uint32_t a, std::uint32_t b);

struct HtmlHeading {
  std::uint8_t level = 1;
};
struct HtmlPlain {};
struct HtmlTableCell {
  bool header = false;
  std::uint64_t table = 0;
  std::uint64_t row = 0;
};
struct HtmlCodeBlock {};
struct HtmlParagraph {};
// The block one element's fragment forms in a copied selection.
using HtmlBlock = std::variant<HtmlHeading, HtmlPlain, HtmlTableCell, HtmlCodeBlock, HtmlParagraph>;

void html_block_open(std::string& out, const HtmlBlock* previous, const HtmlBlock& block);
void html_block_close(std::string& out, const HtmlBlock& block, const HtmlBlock* next);

std::string escape_html(std::string_view text);
// Unit separators shown as spaces and record separators as line feeds; the
// text itself when it holds neither.
std::string_view display_separators(std::string_view text, std::string& storage);
// The rest of an attribute list after leading white space and commas.
std::string_view skip_list_separators(std::string_view text);

}  // namespace tarn
