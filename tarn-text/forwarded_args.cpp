/*
 * Hands out forwarded arguments one per call, changing the caller's ForwardedArgs: lead is emptied
 * once returned, and next also moves past skipped entries.
 */
#include "tarn-text/forwarded_args.h"

#include <utility>

namespace tarn {
namespace {

constexpr std::string_view kLaunchIdPrefix = "--tarn-launch-id=";

}  // namespace

std::optional<std::string_view> next_forwarded_arg(ForwardedArgs& args) {
  if (args.lead) return std::exchange(args.lead, std::nullopt);
  while (args.next < args.args.size()) {
    std::string_view arg = args.args[args.next++];
    if (!arg.starts_with(kLaunchIdPrefix)) return arg;
  }
  return std::nullopt;
}

}  // namespace tarn
