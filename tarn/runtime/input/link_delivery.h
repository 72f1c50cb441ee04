#pragma once

// Running a text element's link handlers when one of its links is
// activated.

#include <cstdint>
#include <string_view>

#include "tarn-core/shape.h"

namespace tarn {

struct HandlerCx;
struct InputCx;
struct StatesView;

// Run the element's link handler with the link's target; false when the
// element, the handler or the link is gone.
bool dispatch_link(const InputCx& in, const StatesView& states, std::string_view path,
                   std::uint64_t link, HandlerCx& cx);
bool dispatch_link_secondary(const InputCx& in, const StatesView& states, std::string_view path,
                             std::uint64_t link, Point window_point, HandlerCx& cx);

}  // namespace tarn
