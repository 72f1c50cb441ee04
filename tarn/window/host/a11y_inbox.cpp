/*
 * Passes accessibility traffic between the bridge's thread and the window's loop. The bridge's
 * hooks write into a mutex-guarded inbox and wake the loop; the loop empties the inbox in one go,
 * switches the accessibility state on or off and queues the requested actions as runtime input. At
 * the end of a turn a waiting paste is tried and the next tree update is built and handed to the
 * bridge. Only the inbox is shared between threads; the rest of the link is used on the loop's
 * side.
 */
#include "tarn/window/host/a11y_inbox.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "platform/atspi/bridge.h"
#include "tarn/env_settings.h"
#include "tarn/runtime/a11y/a11y_action.h"
#include "tarn/runtime/a11y/a11y_inputs.h"
#include "tarn/runtime/a11y/a11y_update.h"
#include "tarn/runtime/input/field_edit.h"
#include "tarn/runtime/queries/links.h"
#include "tarn/runtime/runtime.h"
#include "tarn/window/contrast_settings.h"
#include "tarn/window/host/clipboard_client.h"

namespace tarn {

namespace {

struct Taken {
  std::vector<atspi::ActionRequest> requests;
  bool settings_changed = false;
  A11yActivation activation = A11yActivation::None;
};

// Moves the contents out under the lock, so the requests are handled with the lock released and
// the bridge can go on posting. Activation is a single slot, not a queue: Activated followed by
// Deactivated before a drain comes out as Deactivated alone.
Taken take(A11yInbox& inbox) {
  Taken t;
  std::lock_guard lock(inbox.mutex);
  if (inbox.poisoned) return t;
  t.requests.swap(inbox.requests);
  t.settings_changed = std::exchange(inbox.settings_changed, false);
  t.activation = std::exchange(inbox.activation, A11yActivation::None);
  return t;
}

void log_line(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

// Turns a screen reader's paste waits for its field to take the focus the
// request queued for it.
constexpr std::uint32_t kPasteTurns = 30;

// Reads the clipboard into the field a screen reader pasted into, once
// the focus its request asked for has landed there.
void paste_when_focused(A11yLink& link, Runtime& runtime, ClipboardClient& clipboard) {
  if (!link.paste_target) return;
  const std::optional<FocusedEditor> editor =
      focused_editor(runtime.tree, runtime.focus_state.focus);
  // The request names its target by node id, while focus is known by key, so the node is looked up
  // in the current tree and its path compared with the focused editor's key.
  const std::uint64_t element = retained_id_of(*link.paste_target);
  for (const RetainedNode& node : runtime.tree.nodes) {
    if (node.node_id != element) continue;
    if (editor && editor->key && *editor->key == node.path.view()) {
      link.paste_target.reset();
      (void)paste_to_focused(clipboard, runtime);
      return;
    }
  }
  // Counts down the turns spent waiting: from 30, the thirtieth turn without focus reaches 0 and
  // drops the target. Testing for 0 first keeps the unsigned counter from wrapping.
  if (link.paste_turns == 0 || --link.paste_turns == 0) link.paste_target.reset();
}

A11yInputs inputs_of(const Runtime& runtime) {
  return A11yInputs{
      runtime.tree,
      runtime.metrics,
      runtime.focus_state.focus,
      runtime.scroll.states,
      runtime.modal,
      runtime.window,
      {},
      runtime.commit.generation,
      &runtime.paint.content.field_scroll,
      nullptr,
      runtime.paint.tooltip_help.current ? &*runtime.paint.tooltip_help.current : nullptr,
      &runtime.lists};
}

}  // namespace

void signal_and_wake(A11yInbox& inbox) {
  {
    std::lock_guard lock(inbox.mutex);
    if (!inbox.poisoned) inbox.settings_changed = true;
  }
  // The wake is called after the lock is released, so a callback that touches the inbox cannot
  // block on a mutex its own thread holds.
  if (inbox.wake) inbox.wake();
}

std::unique_ptr<A11yLink> install_a11y_link(std::string title, std::function<void()> wake) {
  auto link = std::make_unique<A11yLink>();
  link->inbox = std::make_shared<A11yInbox>();
  link->inbox->wake = std::move(wake);
  atspi::Bridge& bridge = atspi::Bridge::shared();
  bridge.set_application_name(title);
  // The hooks hold the inbox weakly, so the bridge does not keep it alive: a call that comes after
  // the link is gone fails to lock the pointer and returns.
  std::weak_ptr<A11yInbox> weak = link->inbox;
  atspi::WindowHooks hooks;
  hooks.on_activation = [weak](bool wanted) {
    auto inbox = weak.lock();
    if (!inbox) return;
    {
      std::lock_guard lock(inbox->mutex);
      inbox->activation = wanted ? A11yActivation::Activated : A11yActivation::Deactivated;
    }
    if (inbox->wake) inbox->wake();
  };
  hooks.on_action = [weak](atspi::ActionRequest request) {
    auto inbox = weak.lock();
    if (!inbox) return;
    {
      std::lock_guard lock(inbox->mutex);
      inbox->requests.push_back(std::move(request));
    }
    if (inbox->wake) inbox->wake();
  };
  link->bridge_window = bridge.add_window(std::move(hooks));
  return link;
}

void remove_a11y_link(A11yLink& link) {
  atspi::Bridge::shared().remove_window(link.bridge_window);
}

bool drain_accessibility_inbox(A11yLink& link, Runtime& runtime, std::string_view title) {
  // The first drain clears any state the link already had. This comes before the activation is
  // read, so an Activated found in the same drain still creates its state below.
  if (!std::exchange(link.drained_once, true)) link.state.reset();
  Taken taken = take(*link.inbox);
  const bool settings =
      taken.settings_changed && apply_desktop_look(runtime, link.theme_name, link.animations_off);
  if (taken.activation == A11yActivation::Activated) {
    A11yState::activate(link.state, std::string(title));
    runtime.window.has_a11y_tree = true;
  } else if (taken.activation == A11yActivation::Deactivated) {
    link.state.reset();
    runtime.window.has_a11y_tree = false;
  }
  if (env::a11y_log() && taken.activation != A11yActivation::None) {
    log_line(
        fmt::format("tarn: a11y {}: {}", title,
                    taken.activation == A11yActivation::Activated ? "activated" : "deactivated"));
  }
  bool queued_any = false;
  const A11yActionCx cx{runtime.tree, runtime.modal, runtime.input.input_queue};
  for (const atspi::ActionRequest& request : taken.requests) {
    // The action is handled before the results are combined; folding the call into the `||` would
    // skip the remaining requests once one was queued.
    const bool queued = handle_a11y_action(cx, request);
    queued_any = queued_any || queued;
    if (queued && request.action == atspi::Action::PasteText) {
      // There is one paste slot: a second queued paste replaces the first target and starts the
      // count again at 30. A refused paste leaves the slot as it was.
      link.paste_target = request.target;
      link.paste_turns = kPasteTurns;
    }
    if (env::a11y_log()) {
      log_line(fmt::format("tarn: a11y {}: {} on #{} {}", title,
                           atspi::action_log_name(request.action), request.target,
                           queued ? "queued" : "refused"));
    }
  }
  return settings || queued_any;
}

bool a11y_end_of_turn(A11yLink& link, Runtime& runtime, std::string_view title,
                      ClipboardClient& clipboard) {
  paste_when_focused(link, runtime, clipboard);
  if (!link.state) return false;
  const bool logging = env::a11y_log();
  const auto start = std::chrono::steady_clock::now();
  A11yInputs in = inputs_of(runtime);
  in.title = title;
  const LinksCx links{runtime.tree, runtime.motion, runtime.paint, runtime.scroll.states,
                      runtime.metrics};
  in.links = &links;
  auto update = a11y_tree_update(*link.state, in, start);
  if (!update) return false;
  if (logging) {
    const auto us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start);
    log_line(fmt::format("tarn: a11y update: {} nodes in {} us", update->nodes.size(),
                         std::llround(us.count())));
  }
  // The update is moved away here, which is why the log line above reads its node count first.
  atspi::Bridge::shared().update(link.bridge_window, std::move(*update));
  return link.state->announcement_hold;
}

}  // namespace tarn
