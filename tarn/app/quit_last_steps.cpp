#include "tarn/app/quit_last_steps.h"

#include "tarn-core/trace.h"
#include "tarn/app/relaunch.h"
#include "tarn/runtime/tooling/interaction/exporter.h"
#include "tarn/runtime/tooling/interaction/perf_switch.h"
#include "tarn/tooling/readiness_file.h"
#include "tarn/tray/tray.h"
#include "tarn/window/launch_forwarding.h"
#include "tarn/window/quit_sequence.h"

namespace tarn {

void quit_last_steps(const std::function<void()>& final_step) {
  remove_readiness_file();
  tray_remove_all();
  for (const QuitStep step : quit_sequence_advance(QuitEvent{.kind = QuitEventKind::Ended})) {
    if (step == QuitStep::Relaunch) relaunch_after_quit();
  }
  forward_pending_launches();
  trace_mark("quit.last");
  if (final_step) final_step();
  if (tracing_on()) flush_interaction_traces(std::chrono::seconds(1));
  quit_end();
}

}  // namespace tarn
