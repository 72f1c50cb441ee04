/*
 * Turns borrowed views into owned strings with one range insert, behind whatever `out` already
 * holds.
 */
#include "base/text_copies.h"

namespace base {

void copy_texts(std::span<const std::string_view> texts, std::vector<std::string>& out) {
  out.insert(out.end(), texts.begin(), texts.end());
}

}  // namespace base
