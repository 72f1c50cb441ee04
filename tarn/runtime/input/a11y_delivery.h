#pragma once

#include <optional>

namespace tarn {

class AppHooks;
struct HandlerCx;
struct A11yCx;
namespace input {
struct A11yAction;
}

// Carries out one request of assistive technology on its element: focus,
// a step, an edit of a field, or a scroll. False when nothing could take
// it.
bool deliver_a11y_action(const A11yCx& in, AppHooks& hooks, input::A11yAction& action,
                         HandlerCx& cx);

}  // namespace tarn
