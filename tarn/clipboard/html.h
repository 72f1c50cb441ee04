#pragma once

// HTML on the clipboard: the fragment inside what another program put
// there (with or without the Windows header), and the sanitiser every
// pasted fragment passes before the editor reads it. A conservative
// filter over the stream of tags, not a document parser: it never fails,
// and ends its output early at the first construct it cannot close.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::clipboard_html {

// The longest HTML either step takes; longer input is cut first.
inline constexpr std::size_t kHtmlLimit = 4 * 1024 * 1024;

struct TagAttribute {
  std::string name;  // lowercased
  std::optional<std::string> value;
};

struct ParsedTag {
  std::string name;                      // lowercased
  std::vector<TagAttribute> attributes;  // those the rules keep, in source order
  bool self_closing = false;
  // Bytes up to and including the closing ">".
  std::size_t consumed = 0;
};

// The fragment of clipboard HTML; UTF-16 with a byte-order mark is made
// UTF-8 first. Nothing for data without text or not valid UTF-8.
[[nodiscard]] std::optional<std::string> extract_html_fragment(std::string_view bytes);

[[nodiscard]] std::string sanitize_pasted_html(std::string_view html);

[[nodiscard]] bool is_safe_url(std::string_view url, bool allow_data_images);
[[nodiscard]] bool css_is_safe(std::string_view css);
[[nodiscard]] std::string decode_char_refs(std::string_view text);

// From the first name character on; none when ">" does not close it.
[[nodiscard]] std::optional<ParsedTag> parse_tag(std::string_view text);
void write_start_tag(const ParsedTag& tag, std::string& out);
[[nodiscard]] bool has_no_blocked_css_token(std::string_view css);
[[nodiscard]] std::string strip_nul(std::string_view text);
[[nodiscard]] std::string strip_space_and_controls(std::string_view text);

}  // namespace tarn::clipboard_html
