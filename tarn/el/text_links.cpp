/*
 * Attaches links, marks, inline content, handlers and live text to an element's text record while
 * the element is being built. Each step works on an expiring element and returns it as an rvalue,
 * so steps chain. Writes to the extras go through extras_mut, which unshares them first, so other
 * elements holding the same extras keep theirs unchanged.
 */
#include <utility>

#include "tarn/el/el.h"
#include "tarn/el/text_prepare.h"

namespace tarn {

El&& El::text_link(TextLink link) && {
  extras_mut(text_mut()).links.push_back(std::move(link));
  return std::move(*this);
}

El&& El::text_mark(std::optional<std::string> name, std::uint32_t start, std::uint32_t end) && {
  extras_mut(text_mut()).marks.push_back(TextMark{std::move(name), start, end});
  return std::move(*this);
}

El&& El::inline_image(std::uint32_t start, std::uint32_t end, InlineImage image) && {
  InlineSpan span;
  span.payload = InlinePayload{std::move(image), nullptr, std::nullopt};
  span.start = start;
  span.end = end;
  extras_mut(text_mut()).inline_spans.push_back(std::move(span));
  return std::move(*this);
}

El&& El::inline_icon(std::uint32_t start, std::uint32_t end, const icon::IconSource& source,
                     std::optional<Color> color) && {
  InlineSpan span;
  // Keeps the address, not a copy, so the icon source must outlive the element; inline_items_of
  // later uses that address as the item's image id.
  span.payload = InlinePayload{std::nullopt, &source, std::nullopt};
  span.color = color;
  span.start = start;
  span.end = end;
  extras_mut(text_mut()).inline_spans.push_back(std::move(span));
  return std::move(*this);
}

El&& El::reveal_words(float fade) && {
  extras_mut(text_mut()).reveal_fade = fade;
  return std::move(*this);
}

El&& El::live_text(LiveText source) && {
  LiveTextSample fresh;
  // Both levels must hold a value, otherwise the text already set stays. The sample is taken
  // before the source is moved away below.
  if (const auto now = sample_live_text(source, fresh); now && *now) text_mut().text = **now;
  extras_mut(text_mut()).live_text = std::move(source);
  return std::move(*this);
}

El&& El::bind_link(SharedStateFn<void(const std::string&, HandlerCx&)> fn) && {
  extras_mut(text_mut()).on_link = std::move(fn);
  return std::move(*this);
}

El&& El::bind_link_secondary(
    SharedStateFn<void(const std::string&, float, float, HandlerCx&)> fn) && {
  extras_mut(text_mut()).on_link_secondary = std::move(fn);
  return std::move(*this);
}

}  // namespace tarn
