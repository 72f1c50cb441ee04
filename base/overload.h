#pragma once

namespace base {

// A visitor made of lambdas, one for each alternative of a variant.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};

}  // namespace base
