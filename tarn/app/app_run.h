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

// The builder's one window for the event loop.
template <class State>
WindowBuilder app_windows(AppBuilder<State>&& builder) {
  auto owned = std::make_shared<AppBuilder<State>>(std::move(builder));
  return [owned](const MonitorList&) {
    std::vector<std::unique_ptr<WindowDecl>> windows;
    windows.push_back(std::make_unique<AppWindow<State>>(std::move(*owned)));
    return windows;
  };
}

// The start of a run: the developer command line reads the builder's
// arguments, else the process arguments.
template <class State>
base::Result<DevOptions> start_app_run(const AppBuilder<State>& builder) {
  spawn_icu_warmup_thread();
  return read_dev_options(builder.args() ? *builder.args() : os::process_arguments());
}

// Runs the application until it quits.
template <class State>
base::Result<void> app_spec_run(AppBuilder<State>&& builder) {
  DevOptions options = TRY(start_app_run(builder));
  return run_event_loop(app_windows(std::move(builder)), std::move(options),
                        [] { quit_last_steps({}); });
}

// The same on a given window system's loop: a headless one paints the
// window's frames into memory alone.
template <class State>
base::Result<void> app_spec_run_on(wsys::EventLoop& loop, AppBuilder<State>&& builder) {
  DevOptions options = TRY(start_app_run(builder));
  return run_event_loop_on(loop, app_windows(std::move(builder)), std::move(options),
                           [] { quit_last_steps({}); });
}

}  // namespace tarn
