/*
 * Tells user input from other window events by the variant's alternative alone, so synthetic key
 * events count too.
 */
#include "platform/wsys/events.h"

namespace wsys {

bool carries_input(const WindowEvent& event) {
  using namespace window_event;
  // An alternative missing from this list, such as FileDrag, CursorEntered or Touch, gives false.
  return std::holds_alternative<KeyboardInput>(event) ||
         std::holds_alternative<ModifiersChanged>(event) || std::holds_alternative<Ime>(event) ||
         std::holds_alternative<CursorMoved>(event) || std::holds_alternative<CursorLeft>(event) ||
         std::holds_alternative<MouseWheel>(event) || std::holds_alternative<MouseInput>(event) ||
         std::holds_alternative<PinchGesture>(event) ||
         std::holds_alternative<DoubleTapGesture>(event) ||
         std::holds_alternative<RotationGesture>(event);
}

}  // namespace wsys
