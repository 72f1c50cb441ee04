#pragma once

// Runs a described application: the developer command line, then the
// event loop with the builder's one window until the program quits.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "platform/os/process_list.h"
#include "tarn-text/segmenter/icu.h"
#include "tarn/app/app_spec.h"
#include "tarn/app/app_window.h"
#include "tarn/app/quit_last_steps.h"
#include "tarn/window/event_loop.h"

namespace tarn {

// The run's refusal of an agent-tooling request.
inline constexpr std::string_view kNoAgentTooling =
    "this build has no agent tooling (--snap, --tree, --script, --trace, --strip, --video, ...); "
    "a build made with tarn's tooling feature has it, and debug builds always do";

// The developer command line of a run, `args` holding the program path
// first. Help and usage errors end the process; a request for agent
// tooling is the error.
base::Result<DevOptions> read_dev_options(std::vector<std::string> args);

// Runs the application until it quits. The developer command line reads
// the builder's arguments, else the process arguments.
template <class State>
base::Result<void> app_spec_run(AppBuilder<State>&& builder) {
  spawn_icu_warmup_thread();
  std::vector<std::string> args = builder.args() ? *builder.args() : os::process_arguments();
  DevOptions options = TRY(read_dev_options(std::move(args)));
  auto owned = std::make_shared<AppBuilder<State>>(std::move(builder));
  return run_event_loop(
      [owned](std::vector<wsys::Monitor>) {
        std::vector<std::unique_ptr<WindowDecl>> windows;
        windows.push_back(std::make_unique<AppWindow<State>>(std::move(*owned)));
        return windows;
      },
      std::move(options), [] { quit_last_steps({}); });
}

}  // namespace tarn
