/*
 * Keeps one TextContext per thread in a thread-local slot and lends it to one caller at a time.
 * Install, take and borrow all pass check_usable first, so replacing or moving out a context while
 * it is lent stops the program. The header's with_thread_text_context pairs the borrow with its
 * release.
 */
#include "tarn-text/thread_slot.h"

#include "base/fatal.h"

namespace tarn {

namespace {

enum class SlotState : uint8_t { NotUsed, Alive, Destroyed };

struct Slot {
  SlotState state = SlotState::NotUsed;
  bool borrowed = false;
  std::unique_ptr<TextContext> context;
  ~Slot() {
    // Set before the reset, so that a context teardown that comes back to the slot is stopped by
    // check_usable.
    state = SlotState::Destroyed;
    context.reset();
  }
};

Slot& slot() {
  thread_local Slot s;
  return s;
}

void check_usable(const Slot& s) {
  if (s.state == SlotState::Destroyed) {
    base::fatal("cannot access a Thread Local Storage value during or after destruction");
  }
  if (s.borrowed) base::fatal("already borrowed: the thread's text context is in use");
}

}  // namespace

void install_thread_text_context(std::unique_ptr<TextContext> context) {
  Slot& s = slot();
  check_usable(s);
  s.state = SlotState::Alive;
  s.context = std::move(context);
}

std::unique_ptr<TextContext> take_thread_text_context() {
  Slot& s = slot();
  check_usable(s);
  return std::move(s.context);
}

TextLayout clone_text_layout(const TextLayout& layout) {
  return TextLayout::make(*layout);
}

base::Rc<std::vector<TextSpan>> share_style_spans(std::vector<TextSpan> spans) {
  return base::Rc<std::vector<TextSpan>>::make(std::move(spans));
}

namespace detail {

TextContext* borrow_thread_text_context() {
  Slot& s = slot();
  check_usable(s);
  // A slot never filled, or emptied by take, gets an empty context here.
  if (!s.context) {
    s.state = SlotState::Alive;
    s.context = TextContext::empty();
  }
  s.borrowed = true;
  return s.context.get();
}

void release_thread_text_context() {
  slot().borrowed = false;
}

}  // namespace detail

}  // namespace tarn
