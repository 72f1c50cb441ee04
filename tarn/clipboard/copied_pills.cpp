/*
 * Finds the pills in a copy's HTML whose ranges also fit its plain text, parsing only when the
 * pill marker occurs.
 */
#include "tarn/clipboard/copied_pills.h"

#include "base/utf8.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/html_parse.h"

namespace tarn {

std::vector<CopiedPill> rich_clipboard_runs(const EditBuffer& parsed, std::string_view text) {
  std::vector<CopiedPill> out;
  for (const EditSpan& span : parsed.styles) {
    // The offsets come from the parsed HTML, not from text, so the range is checked before text is
    // indexed with it.
    if (span.kind != StyleKind::Pill || span.start >= span.end || span.end > text.size()) continue;
    if (!base::is_utf8_boundary(text, span.start) || !base::is_utf8_boundary(text, span.end))
      continue;
    if (text.substr(span.start, span.end - span.start).find('\n') != std::string_view::npos)
      continue;
    out.push_back({span.start, span.end, span.text});
  }
  return out;
}

std::vector<CopiedPill> copied_pills(std::string_view html, std::string_view text) {
  if (html.find("<span data-pill=") == std::string_view::npos) return {};
  return rich_clipboard_runs(parse_pasted_html(html), text);
}

}  // namespace tarn
