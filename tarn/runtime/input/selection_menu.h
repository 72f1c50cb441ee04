#pragma once

// The one-item menu a secondary click on selected text opens: "Copy",
// writing what was selected when the menu opened.

#include <string_view>

#include "tarn-core/shape.h"

namespace tarn {

class AppHooks;
struct HandlerCx;
struct SelectionCopyCx;
struct RetainedNode;

// Selectable text that is no field and keeps no secondary press of its
// own: a secondary click there opens the selection's menu.
[[nodiscard]] bool offers_selection_menu(const RetainedNode& node);

// Queues the menu at `menu` (window points) for the selectable text at
// `path`; false when the path names no such text, or one that is a field or
// keeps its secondary press for its own handler.
bool open_selection_menu(const SelectionCopyCx& in, AppHooks& hooks, std::string_view path,
                         Point menu, HandlerCx& cx);

}  // namespace tarn
