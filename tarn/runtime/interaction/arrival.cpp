/*
 * Holds the arrival instant per thread; each scope saves the value it replaces, so nested
 * deliveries restore the outer one.
 */
#include "tarn/runtime/interaction/arrival.h"

namespace tarn {
namespace {

thread_local std::optional<Instant> thread_arrival;

}  // namespace

std::optional<Instant> current_arrival() {
  return thread_arrival;
}

ArrivalScope::ArrivalScope(std::optional<Instant> arrival) : previous_(thread_arrival) {
  thread_arrival = arrival;
}

ArrivalScope::~ArrivalScope() {
  thread_arrival = previous_;
}

}  // namespace tarn
