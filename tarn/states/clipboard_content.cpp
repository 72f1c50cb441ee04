#include "tarn/states/clipboard_content.h"

#include <utility>

#include "base/secret.h"

namespace tarn {
namespace {

void wipe_optional(std::optional<std::string>& text) {
  if (!text) return;
  base::wipe_secret_buffer(*text);
  text.reset();
}

}  // namespace

void ClipboardFields::wipe() {
  base::wipe_secret_buffer(text);
  wipe_optional(html);
  wipe_optional(extra);
}

ClipboardFields& ClipboardFields::operator=(const ClipboardFields& other) {
  if (this == &other) return *this;
  wipe();
  text = other.text;
  files = other.files;
  html = other.html;
  extra = other.extra;
  image = other.image;
  own = other.own;
  return *this;
}

// A moved-from string may keep its short bytes inline: they are wiped too.
ClipboardFields::ClipboardFields(ClipboardFields&& other) noexcept
    : text(std::move(other.text)),
      files(std::move(other.files)),
      html(std::move(other.html)),
      extra(std::move(other.extra)),
      image(std::move(other.image)),
      own(other.own) {
  other.wipe();
}

ClipboardFields& ClipboardFields::operator=(ClipboardFields&& other) noexcept {
  if (this == &other) return *this;
  wipe();
  text = std::move(other.text);
  files = std::move(other.files);
  html = std::move(other.html);
  extra = std::move(other.extra);
  image = std::move(other.image);
  own = other.own;
  other.wipe();
  return *this;
}

ClipboardFields::~ClipboardFields() {
  wipe();
}

ClipboardContent ClipboardContent::with_html(std::string fragment) && {
  wipe_optional(html);
  html = std::move(fragment);
  return std::move(*this);
}

std::optional<PasteContent> paste_content_copy(const ClipboardFields* content, bool keep_whole) {
  if (content == nullptr) return std::nullopt;
  PasteContent copy;
  static_cast<ClipboardFields&>(copy) = *content;
  if (keep_whole) return copy;
  const bool was_empty = copy.empty();
  copy.image.reset();
  copy.files.clear();
  if (!was_empty && copy.text.empty() && !copy.html && !copy.extra) return std::nullopt;
  return copy;
}

}  // namespace tarn
