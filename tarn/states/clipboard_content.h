#pragma once

// What travels to and from the clipboard: the content a window puts there
// and what a read yields. Text, HTML and extra text may be secrets: their
// buffers are zeroed before they are released.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarn/states/reply_slot.h"

namespace tarn {

// PNG bytes with the size their header gives.
struct ClipboardImage {
  std::shared_ptr<const std::vector<std::uint8_t>> png;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The formats a paste target takes.
enum class PasteMode : std::uint8_t {
  Plain = 0,  // text only
  Rich = 1,   // text and HTML
  Media = 2,  // text, HTML, image and files
};

// The fields a content and a read share, wiped on release.
struct ClipboardFields {
  std::string text;
  std::vector<std::filesystem::path> files;
  // A fragment, no document wrapper.
  std::optional<std::string> html;
  // Kept only by the memory clipboard; the system clipboard never sees it.
  std::optional<std::string> extra;
  std::optional<ClipboardImage> image;
  // Set on a read that holds the window's own rich copy.
  bool own = false;

  ClipboardFields() = default;
  ClipboardFields(const ClipboardFields&) = default;
  ClipboardFields& operator=(const ClipboardFields& other);
  ClipboardFields(ClipboardFields&& other) noexcept;
  ClipboardFields& operator=(ClipboardFields&& other) noexcept;
  ~ClipboardFields();

  [[nodiscard]] bool empty() const {
    return text.empty() && files.empty() && !html && !extra && !image;
  }
  void wipe();
};

// What a window asks to put on the clipboard.
struct ClipboardContent : ClipboardFields {
  // Marks `text` as sensitive: kept out of clipboard history and cleared
  // after this time while it is still ours.
  std::optional<std::chrono::nanoseconds> clear_after;
  // Where the back end tells the writer how a timed copy fared, and
  // through which the writer withdraws it; shared with the writer.
  std::shared_ptr<ReplySlot> outcome;

  // Stores the fragment, wiping the one it replaces.
  [[nodiscard]] ClipboardContent with_html(std::string fragment) &&;
};

// What a clipboard read yields.
struct PasteContent : ClipboardFields {};

// What a paste reads of a record: all of it, or without its files and
// image; a record that held nothing else gives none.
[[nodiscard]] std::optional<PasteContent> paste_content_copy(const ClipboardFields* content,
                                                             bool keep_whole);

}  // namespace tarn
