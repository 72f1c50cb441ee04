#include "src/app/app_setup.h"

#include <cstdio>
#include <system_error>
#include <thread>

#include "base/thread_name.h"
#include "src/app/app_state.h"
#include "src/app/process_args.h"
#include "src/os.h"
#include "tarn-image/image_cache.h"

namespace morvex {
namespace {

void queue_first_requests(AppState& state) {
  state.daemon.send(DaemonOp::GetSettings, CommandName::getSettings);
  state.reload_history();
  state.daemon.send(DaemonOp::GetStatus, CommandName::getStatus);
  state.daemon.send(DaemonOp::GetEncoders, CommandName::getEncoders);
  state.daemon.send(DaemonOp::GetAudioDevices, CommandName::getAudioDevices);
}

// A tray that cannot start costs only the tray: the window stays usable.
// It registers on a thread of its own, since a tray host that is slow to
// answer must not hold up the first window; the update takes it in.
void start_tray(AppState& state, const std::function<void()>& wake) {
  auto [sender, receiver] = base::channel<tarn::TrayEvent>();
  auto [started, start_rx] = base::channel<std::optional<AppState::TrayStarted>>();
  tarn::TrayIcon icon = tarn::TrayIcon("v.morvex", "Morvex", tray_icon_image(false))
                            .with_tooltip("Morvex")
                            .with_menu(tray_menu(false));
  auto on_event = [sender, wake](tarn::TrayEvent event) {
    sender.send(std::move(event));
    wake();
  };
  auto start = [icon = std::move(icon), on_event = std::move(on_event), started,
                receiver = std::move(receiver), wake]() mutable {
    base::set_thread_name("morvex-tray-go");
    auto tray = tarn::tray_spawn(std::move(icon), std::move(on_event));
    if (!tray) {
      std::fprintf(stderr, "tray icon unavailable: %s\n",
                   tarn::tray_error_text(tray.error()).c_str());
      started.send(std::nullopt);
    } else {
      started.send(AppState::TrayStarted{std::move(*tray), std::move(receiver)});
    }
    wake();
  };
  try {
    std::thread(std::move(start)).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "tray icon unavailable: %s\n", e.what());
    return;
  }
  state.tray_start_rx = std::move(start_rx);
}

}  // namespace

void app_setup(AppState& state, std::function<void()> wake) {
  state.waker = wake;
  state.portraits = start_portraits(wake);
  state.image_cache = std::make_shared<tarn::ImageCache>(wake);
  state.daemon.set_waker(wake);
  queue_first_requests(state);
  if (has_tooling_flag()) return;
  start_tray(state, wake);
}

}  // namespace morvex
