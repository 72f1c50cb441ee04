#include "tarn/runtime/input/link_delivery.h"

#include <string>

#include "tarn/runtime/input/input_cx.h"
#include "tarn/runtime/queries/links.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// The run of the element's handler with the link's target, traced when
// the runtime traces.
template <class Slot, class... Args>
bool run_link_handler(const InputCx& in, std::string_view path, std::uint64_t link, Slot slot,
                      std::string_view what, const StatesView& states, Args&&... args) {
  const std::optional<std::uint32_t> node = find_element_by_path(in, path);
  if (!node) return false;
  const TextExtras* extras = extras_of(in.tree.nodes[*node]);
  if (!extras || !(extras->*slot) || link >= extras->links.size()) return false;
  // Held for the call: the handler may change the tree that holds it.
  const auto handler = *(extras->*slot);
  const std::string target = extras->links[link].target;
  format_for_trace(in, std::string(what) + " " + std::string(path) + " " + target);
  (*handler)(states, target, std::forward<Args>(args)...);
  return true;
}

}  // namespace

bool dispatch_link(const InputCx& in, const StatesView& states, std::string_view path,
                   std::uint64_t link, HandlerCx& cx) {
  return run_link_handler(in, path, link, &TextExtras::on_link, "link", states, cx);
}

bool dispatch_link_secondary(const InputCx& in, const StatesView& states, std::string_view path,
                             std::uint64_t link, Point window_point, HandlerCx& cx) {
  return run_link_handler(in, path, link, &TextExtras::on_link_secondary, "link secondary", states,
                          window_point.x, window_point.y, cx);
}

}  // namespace tarn
