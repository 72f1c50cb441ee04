#include <utility>

#include "tarn/el/el.h"
#include "tarn/el/text_prepare.h"

namespace tarn {

El El::text_link(TextLink link) && {
  extras_mut(text_mut()).links.push_back(std::move(link));
  return std::move(*this);
}

El El::text_mark(std::optional<std::string> name, std::uint32_t start, std::uint32_t end) && {
  extras_mut(text_mut()).marks.push_back(TextMark{std::move(name), start, end});
  return std::move(*this);
}

El El::reveal_words(float fade) && {
  extras_mut(text_mut()).reveal_fade = fade;
  return std::move(*this);
}

El El::bind_link(SharedStateFn<void(const std::string&, HandlerCx&)> fn) && {
  extras_mut(text_mut()).on_link = std::move(fn);
  return std::move(*this);
}

El El::bind_link_secondary(
    SharedStateFn<void(const std::string&, float, float, HandlerCx&)> fn) && {
  extras_mut(text_mut()).on_link_secondary = std::move(fn);
  return std::move(*this);
}

}  // namespace tarn
