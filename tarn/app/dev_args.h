#pragma once

// The developer command line, as far as this build acts on it: options are
// whole arguments, those with a value take the next argument whatever it
// is, and the agent-tooling requests are recognised so the run can refuse
// them. Everything else is the application's.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tarn {

struct DevArgs {
  bool wants_agent_tooling = false;
  // The values of "--scene", "--theme" and "--window"; the last one given
  // wins.
  std::optional<std::string> scene;
  std::optional<std::string> theme;
  std::optional<std::string> window;
  // The arguments no option claimed, in order; the program path first.
  std::vector<std::string> extra_args;
};

// A usage error ("--snap needs a value") is the error text. "-h" and
// "--help" write the usage text to the standard error stream and end the
// process with status 0.
base::Result<DevArgs> parse_dev_args(std::vector<std::string> args);

// What "--help" writes, without its last line feed.
extern const std::string_view kDevUsage;

// The run's refusal of an agent-tooling request.
inline constexpr std::string_view kNoAgentTooling =
    "this build has no agent tooling (--snap, --tree, --script, --trace, --strip, --video, ...); "
    "a build made with tarn's tooling feature has it";

}  // namespace tarn
