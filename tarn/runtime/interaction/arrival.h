#pragma once

#include <optional>

#include "tarn/states/handler_cx.h"

namespace tarn {

// When the input being delivered on this thread arrived; none outside a
// delivery.
[[nodiscard]] std::optional<Instant> current_arrival();

// Sets the thread's arrival instant for one delivery and puts the previous
// one back afterwards, also when the delivery unwinds.
class ArrivalScope {
 public:
  explicit ArrivalScope(std::optional<Instant> arrival);
  ArrivalScope(const ArrivalScope&) = delete;
  ArrivalScope& operator=(const ArrivalScope&) = delete;
  ~ArrivalScope();

 private:
  std::optional<Instant> previous_;
};

}  // namespace tarn
