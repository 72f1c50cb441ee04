#pragma once

// The window title a window shows and the one its handlers asked for
// since the window last took it.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tarn {

// The window shows this text, or was made with it.
struct AppliedTitle {
  std::string text;
  friend bool operator==(const AppliedTitle&, const AppliedTitle&) = default;
};
// A handler asked for this text; the window has not taken it yet.
struct PendingTitle {
  std::string text;
  friend bool operator==(const PendingTitle&, const PendingTitle&) = default;
};
using TitleCell = std::variant<std::monostate, AppliedTitle, PendingTitle>;

// The application's own title, merged when its runtime is set up.
struct InitialTitle {
  std::string text;
};
// A handler's title, merged when the runtime applies its requests.
struct SetTitle {
  std::string text;
};
// The window sync takes a pending title.
struct TakeTitle {};
using TitleMerge = std::variant<InitialTitle, SetTitle, TakeTitle>;

struct MergedTitle {
  TitleCell cell;
  // The window's title is to be set.
  bool changed = false;
};

// An initial title fills only an empty cell, so it never overrides a
// handler's; a handler's text the cell already holds changes nothing; a
// take turns a pending text into the applied one.
[[nodiscard]] MergedTitle merge_title_request(TitleCell cell, TitleMerge request);

// The text the cell holds, applied or pending.
[[nodiscard]] std::optional<std::string> title_text(const TitleCell& cell);

}  // namespace tarn
