#include <cstdio>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/thread_name.h"
#include "platform/os/bus.h"
#include "platform/os/session_watch.h"
#include "platform/os/xdg.h"
#include "platform/wsys/compose_cache.h"
#include "src/app_builder.h"
#include "src/app/process_args.h"
#include "src/app/workers.h"
#include "src/app_icon.h"
#include "src/ffmpeg_fetch.h"
#include "src/history.h"
#include "src/probe.h"
#include "tarn-media/media_player.h"
#include "tarn-notify/notification.h"
#include "tarn/app/app_run.h"
#include "tarn/app/session_end.h"
#include "tarn/app/single_instance.h"
#include "tarn/env_settings.h"
#include "tarn/window/app_icon.h"

namespace morvex {
namespace {

// Until it succeeds no desktop notification is shown.
void register_notification_identity() {
  std::optional<std::filesystem::path> icon;
  if (auto file = install_app_icon_file())
    icon = *file;
  else
    std::fprintf(stderr, "app icon unavailable: %s\n", file.error().c_str());
  auto registered = tarn::register_notification_identity(
      tarn::NotificationIdentity{"v.morvex", "Morvex", std::move(icon), std::nullopt});
  if (!registered)
    std::fprintf(stderr, "notifications unavailable: %s\n", registered.error().c_str());
}

// The start work the first frame does not wait for, on a thread of its
// own: the window icon, decoded and resampled while the window system and
// the fonts start (the window host waits for it when it creates the window),
// then the notification identity with its two files, which no notification
// needs before the player has done something.
void start_identity_thread() {
  tarn::expect_app_icon();
  const auto work = [] {
    install_app_icon();
    register_notification_identity();
  };
  try {
    std::thread([work] {
      base::set_thread_name("morvex-identity");
      work();
    }).detach();
  } catch (const std::system_error&) {
    work();
  }
}

// The heap keeps glibc's default thresholds. A frame that rebuilds the
// whole history tree frees and takes back about 70k blocks; raising the
// mmap threshold to 64 MiB and the trim threshold to 256 MiB (bench/frame
// --mallopt) once saved a third of it, with a stand-in paint: 58.7 ms
// against 35.9 ms. With the real paint the gain is gone. Medians of the
// CPU time of bench/frame's full rebuild at 10k nodes, release build,
// interleaved runs: 76.2 ms against 75.5 ms (eight runs, load 15-17);
// 66.6 ms against 66.9 ms (six runs, load 36-38).
int run_windowed() {
  // Before any thread exists: the window system's start must not wait on a
  // session bus that is not there.
  os::bus::mark_absent_session_bus();
  // Before any thread exists, as it sets a variable for the whole process:
  // without it, the input method SDL opens before the first window compiles
  // the Compose table afresh at every start.
  const auto home = os::home_dir();
  const auto cache = os::cache_home();
  if (home && cache) wsys::use_compose_cache(*home, *cache / "Morvex" / "compose");
  // Before any thread exists, so that every thread inherits the blocked
  // session signals and only the session thread reads them.
  os::SessionWatch::start();
  // A tooling run may run beside a running Morvex.
  if (!has_tooling_flag()) {
    tarn::env::relaunch_after();
    if (!tarn::single_instance_or_hand_over("v.morvex")) return 0;
  }
  // Until the quit sequence gives its hook, a session signal ends the
  // process as it would have without the watch.
  tarn::ensure_session_watch({});
  start_identity_thread();
  tarn::install_media_player();
  install_toast_activation();
  auto ran = tarn::app_spec_run(app_builder(app_args_without_hidden(process_args())));
  if (ran) return 0;
  std::fprintf(stderr, "%s\n", ran.error().c_str());
  return 1;
}

}  // namespace
}  // namespace morvex

// Each mode is chosen by a whole argument, the program path included; the
// first of --games, --probe and --fetch-ffmpeg in this order wins wherever
// it stands. Standard streams are inherited, so there is no console to
// attach to.
// The allocator keeps glibc's defaults. Raising the mmap threshold to
// 32 MiB and the trim threshold to 128 MiB once made a full rebuild of the
// history-shaped frame 1.6x faster (58.7 against 35.9 ms); with today's
// paint, eight interleaved runs of bench/frame's full rebuild (release, load
// 15-17) took a median 76.2 ms of CPU with the defaults and 75.5 ms with
// the thresholds: no gain beyond the noise, so nothing is set.
int main(int argc, char** argv) {
  morvex::set_process_args(std::vector<std::string>(argv, argv + argc));
  if (morvex::has_whole_argument("--games")) return morvex::print_game_count();
  if (morvex::has_whole_argument("--probe")) {
    morvex::run_probe();
    return 0;
  }
  if (morvex::has_whole_argument("--fetch-ffmpeg")) return morvex::fetch_ffmpeg_mode();
  return morvex::run_windowed();
}
