/*
 * Steps through a text or an argument list one item per call, keeping the position with the caller
 * and returning nullopt at the end.
 */
#include "tarn-text/support/element_lists.h"

#include <cstdint>
#include <utility>

#include "platform/textlayout/unicode.h"

namespace tarn {

namespace {

constexpr std::string_view kLaunchIdPrefix = "--tarn-launch-id=";

}  // namespace

std::optional<std::string> char_strings_next(std::string_view text, size_t& at) {
  if (at >= text.size()) return std::nullopt;
  auto offset = static_cast<uint32_t>(at);
  textlayout::next_code_point(text, offset);
  std::string character(text.substr(at, offset - at));
  at = offset;
  return character;
}

std::optional<std::string_view> next_forwarded_arg(ForwardedArgs& args) {
  // Exchanging clears the lead, so it comes out once, and it bypasses the prefix test below.
  if (args.lead) return std::exchange(args.lead, std::nullopt);
  while (args.next < args.args.size()) {
    std::string_view arg = args.args[args.next++];
    if (!arg.starts_with(kLaunchIdPrefix)) return arg;
  }
  return std::nullopt;
}

}  // namespace tarn
