#pragma once

#include <memory>
#include <vector>

#include "base/rc.h"
#include "tarn-text/context.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

// Stores the context in the calling thread's slot, dropping the one it
// replaces; the slot's context is torn down when the thread ends.
void install_thread_text_context(std::unique_ptr<TextContext> context);
// Moves the slot's context out (leaving the slot empty).
std::unique_ptr<TextContext> take_thread_text_context();

// Borrows the thread's context for the call; a nested borrow, or a slot
// already destroyed, stops the program.
template <class F>
decltype(auto) with_thread_text_context(F&& use);

// A deep copy with one owner: every array copied.
TextLayout clone_text_layout(const TextLayout& layout);

// The spans as one shared array, sole owner: lazy paragraphs keep it
// while the caller's spans go away.
base::Rc<std::vector<TextSpan>> share_style_spans(std::vector<TextSpan> spans);

namespace detail {
TextContext* borrow_thread_text_context();
void release_thread_text_context();
}  // namespace detail

template <class F>
decltype(auto) with_thread_text_context(F&& use) {
  struct Release {
    ~Release() { detail::release_thread_text_context(); }
  } release;
  return use(*detail::borrow_thread_text_context());
}

}  // namespace tarn
