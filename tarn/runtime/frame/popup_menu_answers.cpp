/*
 * Takes a request off the window's queue, runs its field menu action and its callback in one
 * handler context, then ends that handler. Draining repeats the same path with no id until it is
 * refused, so a closing window's callbacks run like those of a menu closed without a choice.
 */
#include "tarn/runtime/frame/popup_menu_answers.h"

#include <cstdio>
#include <utility>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/input/field_menu.h"
#include "tarn/runtime/input/popup_menus.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

// How many answers a drain gives before it stops trusting the callbacks.
constexpr int kDrainPasses = 64;

}  // namespace

std::optional<PopupMenuError> popup_menu_chosen(Runtime& rt, AppHooks& hooks,
                                                std::optional<std::string> id) {
  MenuChoice choice = take_chosen_popup_menu(rt.window.popup_menus, rt.traces, id);
  // A refusal returns before the handler context exists, so no callback has run.
  if (PopupMenuError* refused = std::get_if<PopupMenuError>(&choice)) return std::move(*refused);
  // Holding the request here keeps it alive while its own callback runs, whatever that does to the
  // queue.
  const std::shared_ptr<PopupMenuRequest> request =
      std::get<std::shared_ptr<PopupMenuRequest>>(std::move(choice));
  HandlerCx cx = rt.new_handler_cx();
  if (request->field_menu && id)
    field_menu_chosen(focus_records(rt), hooks, *request->field_menu, *id, cx);
  // Taken out first: the answer runs once even if it asks for more menus.
  if (std::optional<PopupMenuAnswer> answer = std::exchange(request->on_answer, std::nullopt))
    (*answer)(hooks.state_handle(), std::move(id), cx);
  rt.end_handler(hooks, std::move(cx), true, false);
  return std::nullopt;
}

void drain_popup_menu_requests(Runtime& rt, AppHooks& hooks) {
  for (int pass = 0; pass < kDrainPasses; ++pass)
    if (popup_menu_chosen(rt, hooks, std::nullopt)) return;
  PopupMenuQueue& queue = rt.window.popup_menus;
  // The open request is held apart from the waiting ones: three waiting and one open make 4.
  const std::size_t left = queue.waiting.size() + (queue.open ? 1 : 0);
  if (left == 0) return;
  std::fprintf(stderr,
               "tarn: pop-up menu callbacks kept asking for menus while their window went away; "
               "dropping %zu\n",
               left);
  queue = PopupMenuQueue{};
}

}  // namespace tarn
