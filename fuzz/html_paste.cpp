// HTML pasted into a rich field, as a paste runs: the bytes made UTF-8,
// sanitised, then read into a buffer. The buffer holds its invariants, and
// its own export reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <source_location>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/html_parse.h"
#include "tarn-edit/html_serialize.h"
#include "tarn/clipboard/html.h"

namespace {

void check(bool holds, std::source_location at = std::source_location::current()) {
  if (holds) return;
  std::fprintf(stderr, "html_paste: the check at line %u failed\n", at.line());
  std::abort();
}

void check_invariants(const tarn::EditBuffer& b) {
  const std::string_view t = b.text;
  check(base::is_valid_utf8(t));
  check(b.anchor <= t.size() && b.head <= t.size());
  for (const tarn::EditSpan& s : b.styles) {
    check(s.start < s.end && s.end <= t.size());
    check(base::is_utf8_boundary(t, s.start) && base::is_utf8_boundary(t, s.end));
  }
  check(b.blocks.size() == b.paragraph_count());
  for (std::size_t i = 0; i < b.soft_breaks.size(); ++i) {
    check(b.soft_breaks[i] != 0 && b.soft_breaks[i] < b.paragraph_count());
    check(i == 0 || b.soft_breaks[i - 1] < b.soft_breaks[i]);
  }
  for (const tarn::PillSpan& p : tarn::pill_spans(b))
    check(p.start < p.end && p.end <= t.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes =
      base::utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string clean = tarn::clipboard_html::sanitize_pasted_html(bytes);
  const tarn::EditBuffer parsed = tarn::parse_pasted_html(clean);
  check_invariants(parsed);
  const std::string html = tarn::serialize_html(parsed, 0, parsed.text.size());
  const tarn::EditBuffer back = tarn::parse_pasted_html(html);
  check_invariants(back);
  check(back.text.view() == parsed.text.view());
  return 0;
}
