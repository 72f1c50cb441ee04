/*
 * Turns an action into the fixed name the toolkit's log prints for it.
 */
#include "platform/atspi/action_request.h"

namespace atspi {

// The views point at string literals, so they stay valid for the whole run. The switch has no
// default, so a compiler that warns about unhandled enumerators points here when Action gains one.
std::string_view action_log_name(Action action) {
  switch (action) {
    case Action::Click:
      return "Click";
    case Action::Focus:
      return "Focus";
    case Action::Collapse:
      return "Collapse";
    case Action::Expand:
      return "Expand";
    case Action::Decrement:
      return "Decrement";
    case Action::Increment:
      return "Increment";
    case Action::ReplaceSelectedText:
      return "ReplaceSelectedText";
    case Action::ScrollDown:
      return "ScrollDown";
    case Action::ScrollLeft:
      return "ScrollLeft";
    case Action::ScrollRight:
      return "ScrollRight";
    case Action::ScrollUp:
      return "ScrollUp";
    case Action::ScrollIntoView:
      return "ScrollIntoView";
    case Action::SetScrollOffset:
      return "SetScrollOffset";
    case Action::SetTextSelection:
      return "SetTextSelection";
    case Action::SetValue:
      return "SetValue";
    case Action::ShowContextMenu:
      return "ShowContextMenu";
    case Action::CopyText:
      return "CopyText";
    case Action::CutText:
      return "CutText";
    case Action::PasteText:
      return "PasteText";
  }
  // Reached only by a value outside the enumerators, such as one cast from a number.
  return "";
}

}  // namespace atspi
