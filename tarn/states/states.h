#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/rc.h"

namespace tarn {

// One identifier per state type, distinct for distinct types of the program.
struct StateTypeId {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;

  friend bool operator==(const StateTypeId&, const StateTypeId&) = default;
};

namespace detail {

template <class S>
inline constexpr char state_type_tag = 0;

constexpr std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (char c : text)
    h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  return h;
}

template <class S>
constexpr std::string_view type_name() {
  return __PRETTY_FUNCTION__;
}

// Hashed when the program is compiled: every handler call and buffer
// lookup asks for its state's id.
template <class S>
inline constexpr std::uint64_t state_type_hash = fnv1a(type_name<S>());

}  // namespace detail

// The address of a per-type variable is unique in the program; the name hash
// keeps ids apart across a future module boundary as well.
template <class S>
StateTypeId state_type_id() {
  return StateTypeId{
      detail::state_type_hash<S>,
      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&detail::state_type_tag<S>))};
}

// The application states a handler may ask for, borrowed for one call: the
// primary (always present) and an optional secondary one.
struct StatesView {
  template <class S>
  static StatesView of(S& primary) {
    return StatesView{&primary, state_type_id<S>(), nullptr, {}};
  }
  template <class S, class T>
  static StatesView of(S& primary, T& secondary) {
    return StatesView{&primary, state_type_id<S>(), &secondary, state_type_id<T>()};
  }

  // The state of that type, the primary winning; nullptr when neither is.
  [[nodiscard]] void* find(StateTypeId id) const;
  // As find, but a missing state is a broken invariant of the application.
  [[nodiscard]] void* get(StateTypeId id) const;

  template <class S>
  S& get() const {
    return *static_cast<S*>(get(state_type_id<S>()));
  }

  void* primary = nullptr;
  StateTypeId primary_type;
  void* secondary = nullptr;
  StateTypeId secondary_type;
};

// A handler stored in an element: the application callable behind the state
// lookup, called through a shared holder.
template <class Sig>
struct StateFnOf;
template <class R, class... A>
struct StateFnOf<R(A...)> {
  using type = std::move_only_function<R(const StatesView&, A...) const>;
};
template <class Sig>
using StateFn = typename StateFnOf<Sig>::type;
template <class Sig>
using SharedStateFn = base::Rc<StateFn<Sig>>;

namespace detail {

template <class M>
struct member_first_param;
template <class C, class R, class S, class... A>
struct member_first_param<R (C::*)(S&, A...) const> {
  using type = S;
};
template <class C, class R, class S, class... A>
struct member_first_param<R (C::*)(S&, A...)> {
  using type = S;
};

// The state type a handler expects: the first parameter of a lambda's call
// operator or of a plain function.
template <class F>
struct state_param : member_first_param<decltype(&F::operator())> {};
template <class R, class S, class... A>
struct state_param<R (*)(S&, A...)> {
  using type = S;
};

template <class F>
using state_param_t = typename state_param<F>::type;

template <class Sig>
struct Wrap;
template <class R, class... A>
struct Wrap<R(A...)> {
  // The callable may take the slot's arguments after the state, or the state
  // alone when it ignores them.
  template <class S, class F>
  static R call(const F& f, S& state, A... args) {
    if constexpr (std::is_invocable_v<const F&, S&, A...>) {
      return f(state, std::forward<A>(args)...);
    } else {
      return f(state);
    }
  }

  template <class F>
  static StateFn<R(A...)> typed(F f) {
    using S = state_param_t<F>;
    return [f = std::move(f)](const StatesView& states, A... args) -> R {
      return call(f, states.get<S>(), std::forward<A>(args)...);
    };
  }

  template <class F>
  static StateFn<void(A...)> typed_or_skip(F f) {
    using S = state_param_t<F>;
    return [f = std::move(f)](const StatesView& states, A... args) {
      void* state = states.find(state_type_id<S>());
      if (state != nullptr) call(f, *static_cast<S*>(state), std::forward<A>(args)...);
    };
  }
};

}  // namespace detail

// Wraps `f(S&, slot args...)` as a handler of the slot signature `Sig`; the
// state is looked up on every call, since the view can change between frames.
template <class Sig, class F>
StateFn<Sig> typed_handler(F f) {
  return detail::Wrap<Sig>::typed(std::move(f));
}

template <class Sig, class F>
SharedStateFn<Sig> shared_typed_handler(F f) {
  return SharedStateFn<Sig>::make(typed_handler<Sig>(std::move(f)));
}

// For callbacks that outlive the view that made them (a dialog's completion):
// a state that is gone makes the call a no-op instead of a stop.
template <class Sig, class F>
StateFn<Sig> typed_handler_or_skip(F f) {
  return detail::Wrap<Sig>::typed_or_skip(std::move(f));
}

}  // namespace tarn
