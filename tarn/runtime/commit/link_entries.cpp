/*
 * Pairs each span's range, narrowed to 32 bits, with what the resolvers answer for its target;
 * entries already in `out` stay in front.
 */
#include "tarn/runtime/commit/link_entries.h"

namespace tarn {
namespace {

LinkAnswer resolve_link(const LinkResolvers& resolvers, std::string_view target) {
  if (resolvers.primary) {
    const LinkAnswer answer = (*resolvers.primary)(target);
    if (answer.reference != 0) return answer;
  }
  // A primary answer with reference 0 is dropped whole, so nothing else it carried reaches the
  // entry.
  if (resolvers.secondary) return LinkAnswer{(*resolvers.secondary)(target), 0};
  return {};
}

}  // namespace

void resolve_span_items(std::vector<LinkSpan> spans, const LinkResolvers& resolvers,
                        std::vector<LinkEntry>& out) {
  out.reserve(out.size() + spans.size());
  for (const LinkSpan& span : spans) {
    out.push_back({resolve_link(resolvers, span.target),
                   {static_cast<std::uint32_t>(span.start), static_cast<std::uint32_t>(span.end)}});
  }
  spans.clear();
  spans.shrink_to_fit();
}

}  // namespace tarn
