#pragma once

// Texts for names and messages that several parts of the framework print
// or match.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "tarn/el/menu_item.h"

namespace tarn {

// Why the tray icon could not be made.
namespace tray_error {
struct NoTray {};
struct Failed {
  std::string text;
};
}  // namespace tray_error
using TrayError = std::variant<tray_error::NoTray, tray_error::Failed>;

[[nodiscard]] std::string tray_error_text(const TrayError& error);

// A name of at most N bytes kept in place, such as a shader variant's.
template <std::size_t N>
struct ShortName {
  std::uint8_t length = 0;
  std::array<char, N> bytes{};

  [[nodiscard]] std::string_view view() const {
    return {bytes.data(), std::min<std::size_t>(length, N)};
  }
};

// Whether `text` is a data URL of one of the image formats: "data:image/",
// the format, then ";" or ",".
[[nodiscard]] bool is_image_data_url(std::span<const std::string_view> formats,
                                     std::string_view text);

// Each byte as two lower-case hexadecimal digits, appended.
void hex_lower(std::span<const std::uint8_t> bytes, std::string& out);

// A text made fit for one component of a socket path: backslashes,
// slashes and control characters become "-".
void pipe_name_part(std::string_view text, std::string& out);

// "name (number)", with " xcount" when count is above 1.
[[nodiscard]] std::string thread_list_entry(std::string_view name, std::uint64_t number,
                                            std::uint64_t count);

// Owned copies of the texts, appended in order.
void copy_texts(std::span<const std::string_view> texts, std::vector<std::string>& out);

// Owned copies of the keys of the rows [start, end), in row order.
[[nodiscard]] std::vector<std::string> copy_row_keys(
    std::uint64_t start, std::uint64_t end, const std::function<std::string(std::uint64_t)>& key);

// A spelling suggestion as a context menu entry.
struct SuggestionItem {
  std::string id;
  menu_item::Suggestion item;
};

// One item per suggestion, numbered from `first`.
[[nodiscard]] std::vector<SuggestionItem> suggestion_menu_items(
    std::span<const std::string> suggestions, std::uint64_t first);

namespace native_menu_error {
struct Unsupported {};
struct AppNotRunning {};
struct OwnedByAnotherApp {};
struct InvalidMenu {
  std::string text;
};
struct UnknownItem {
  std::string text;
};
struct AmbiguousTitle {
  std::string text;
};
struct ItemDisabled {
  std::string text;
};
struct Native {
  std::string text;
};
}  // namespace native_menu_error

using NativeMenuError =
    std::variant<native_menu_error::Unsupported, native_menu_error::AppNotRunning,
                 native_menu_error::OwnedByAnotherApp, native_menu_error::InvalidMenu,
                 native_menu_error::UnknownItem, native_menu_error::AmbiguousTitle,
                 native_menu_error::ItemDisabled, native_menu_error::Native>;

[[nodiscard]] std::string native_menu_error_text(const NativeMenuError& error);

// The n-th line, from 0, among the lines that are not empty and do not
// begin with "#".
[[nodiscard]] std::optional<std::string_view> nth_plain_line(std::string_view text, std::size_t n);

}  // namespace tarn

// A short name formats as its text, so width and alignment apply.
template <std::size_t N>
struct fmt::formatter<tarn::ShortName<N>> : fmt::formatter<std::string_view> {
  template <class Context>
  auto format(const tarn::ShortName<N>& name, Context& cx) const {
    return fmt::formatter<std::string_view>::format(name.view(), cx);
  }
};
