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

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == ':' || c == '_';
}

// Every start tag of the output, as the sanitiser parses it again. A tag
// whose name merely begins with "script" (an unknown element) is no script.
void check(const std::string& out) {
  using namespace tarn::clipboard_html;
  std::string low;
  for (const char c : out)
    low.push_back(lower(c));
  constexpr std::string_view kScript = "<script";
  for (std::size_t at = low.find(kScript); at != std::string::npos;
       at = low.find(kScript, at + 1)) {
    const std::size_t next = at + kScript.size();
    if (next == low.size() || !is_name_char(low[next])) std::abort();
  }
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
