/*
 * Decides how a shortcut registration proceeds, as a state machine that is either disconnected or
 * holds an engine with its registrations. step takes one input, changes the state and returns the
 * effects for the caller to perform, whose outcomes come back as further inputs. A shortcut enters
 * the registrations only with a Registered input, after the engine has accepted it.
 */
#include "tarn/shortcuts/shortcut_machine.h"

#include <algorithm>

// GCC 12 follows the moves of a variant or optional holding an error
// record and calls its members maybe uninitialised, though each has its
// initialiser.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace tarn {

namespace {

ShortcutPlan reply(ShortcutError error) {
  return ShortcutPlan(shortcut_effect::Reply{std::move(error)});
}

ShortcutPlan already_registered() {
  return reply(ShortcutError{ShortcutError::Kind::AlreadyRegistered, {}});
}

}  // namespace

ShortcutEngine* ShortcutMachine::engine() {
  auto* connected = std::get_if<Connected>(&state_);
  return connected ? connected->engine.get() : nullptr;
}

const ShortcutRegistrations* ShortcutMachine::registrations() const {
  const auto* connected = std::get_if<Connected>(&state_);
  return connected ? &connected->registrations : nullptr;
}

ShortcutPlan ShortcutMachine::connect(shortcut_input::Connected input) {
  // An engine held before is released with its table.
  state_ = Connected{std::move(input.engine), {}};
  return ShortcutPlan(shortcut_effect::EngineRegister{input.id, input.shortcut});
}

ShortcutPlan ShortcutMachine::step(ShortcutInput input) {
  namespace in = shortcut_input;
  namespace fx = shortcut_effect;
  auto* connected = std::get_if<Connected>(&state_);
  if (auto* r = std::get_if<in::Register>(&input)) {
    // Checked before the connection, so a shortcut already taken in the process is refused without
    // making an engine.
    if (r->taken) return already_registered();
    if (connected == nullptr) return ShortcutPlan(fx::Connect{r->id, r->shortcut});
    // The map is keyed by id, so finding a shortcut takes a scan of its values.
    const bool held = std::ranges::any_of(
        connected->registrations, [&](const auto& entry) { return entry.second == r->shortcut; });
    if (held) return already_registered();
    return ShortcutPlan(fx::EngineRegister{r->id, r->shortcut});
  }
  if (auto* c = std::get_if<in::Connected>(&input)) return connect(std::move(*c));
  if (auto* r = std::get_if<in::Registered>(&input)) {
    if (connected == nullptr) return {};
    connected->registrations.insert_or_assign(r->id, r->shortcut);
    return ShortcutPlan(fx::Publish{r->id, r->shortcut});
  }
  if (auto* f = std::get_if<in::Failed>(&input)) {
    // An engine with registrations stays, since releasing it would end them too. With none, as
    // when the very first registration fails, it is let go and the next Register connects anew.
    if (connected == nullptr || !connected->registrations.empty())
      return reply(std::move(f->error));
    std::unique_ptr<ShortcutEngine> engine = std::move(connected->engine);
    state_ = Disconnected{};
    return ShortcutPlan(fx::ReleaseEngine{std::move(engine)}, fx::Reply{std::move(f->error)});
  }
  // Shutdown.
  if (connected == nullptr) return {};
  // Moved out first, because assigning state_ destroys what connected points to.
  Connected was = std::move(*connected);
  state_ = Disconnected{};
  return ShortcutPlan(fx::ReleaseEngine{std::move(was.engine)},
                      fx::WithdrawAll{std::move(was.registrations)});
}

}  // namespace tarn
