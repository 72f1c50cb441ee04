/*
 * Decides which of two adapters comes first, for use as a sort comparison: a name matching the
 * request settles it, and otherwise the declared order of the kind enum does.
 */
#include "tarn/runtime/platform/adapter_order.h"

namespace tarn {
namespace {

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char ch) {
      return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool adapter_order(const AdapterDesc& a, const AdapterDesc& b,
                   std::optional<std::string_view> requested) {
  if (requested) {
    const bool a_named = ascii_equal_ignoring_case(a.name, *requested);
    const bool b_named = ascii_equal_ignoring_case(b.name, *requested);
    // When both names match, or neither does, the kind decides, so an adapter never precedes
    // itself and the order stays strict.
    if (a_named != b_named) return a_named;
  }
  return a.kind < b.kind;
}

}  // namespace tarn
