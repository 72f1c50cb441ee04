// Pasted HTML as another program puts it on the clipboard: the fragment is
// extracted, then sanitised; the output never holds a script element, an
// event attribute or a URL whose scheme is off the list once decoded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tarn/clipboard/html.h"

namespace {

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Every start tag of the output, as the sanitiser parses it again.
void check(const std::string& out) {
  using namespace tarn::clipboard_html;
  std::string low;
  for (const char c : out)
    low.push_back(lower(c));
  if (low.find("<script") != std::string::npos) std::abort();
  for (std::size_t at = out.find('<'); at != std::string::npos; at = out.find('<', at + 1)) {
    if (at + 1 >= out.size()) break;
    const char next = out[at + 1];
    if (!((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'))) continue;
    const auto tag = parse_tag(std::string_view(out).substr(at + 1));
    if (!tag) continue;
    for (const TagAttribute& a : tag->attributes) {
      if (a.name.size() >= 2 && a.name.starts_with("on")) std::abort();
      const std::string_view value = a.value ? std::string_view(*a.value) : std::string_view();
      if ((a.name == "href" || a.name == "src") && !is_safe_url(value, a.name == "src"))
        std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string direct = tarn::clipboard_html::sanitize_pasted_html(bytes);
  check(direct);
  if (const auto fragment = tarn::clipboard_html::extract_html_fragment(bytes))
    check(tarn::clipboard_html::sanitize_pasted_html(*fragment));
  return 0;
}
