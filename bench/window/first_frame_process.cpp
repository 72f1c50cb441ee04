// A process that only renders: Morvex's application on the headless window
// system, its window's first frame painted into memory, then the readiness
// file, as the real program writes it once its first frame is on the X
// server. It loads the program's libraries and builds the same History
// scene, but takes none of the entry's other start steps and talks to no
// window system: the readiness row's peer.
#include <string>
#include <vector>

#include "platform/wsys/headless.h"
#include "src/app_builder.h"
#include "src/app/process_args.h"
#include "tarn/app/app_run.h"

int main(int argc, char** argv) {
  morvex::set_process_args(std::vector<std::string>(argv, argv + argc));
  wsys::HeadlessLoop loop;
  loop.set_monitors({wsys::Monitor{"bench", 0, 0, 0, 1600, 1000, 1.0, true, 0}});
  // The row ends the process once the readiness file is there.
  loop.set_idle_limit(std::chrono::milliseconds(30000));
  (void)tarn::app_spec_run_on(
      loop, morvex::app_builder(morvex::app_args_without_hidden(morvex::process_args())));
  return 0;
}
