#pragma once

// Handlers ask which element lies under a point; the answers come from the
// hit list of the last paint, topmost first.

#include <cstdint>
#include <optional>

#include "tarn/runtime/paint/hit_queries.h"

namespace tarn {

class AppHooks;
struct ElementQuery;
struct HandlerCx;

// What answering element queries reads and moves: the records a hit test
// reads, the commit's dirty flag each answer raises, and the context
// handlers left for the next frame, which takes the queries asked while
// answering.
struct ElementQueryCx {
  HitCx hit;
  std::uint8_t& dirty;
  HandlerCx& pending;
};

// The topmost element at the query's point that takes input, inside the
// element its key names when it names one.
[[nodiscard]] std::optional<std::uint32_t> query_answer(const HitCx& hit,
                                                        const ElementQuery& query);

// Answers the queries the context holds, each through its reply callback.
void answer_element_queries(const ElementQueryCx& records, AppHooks& hooks, HandlerCx& cx);

}  // namespace tarn
