#include "src/app/app_setup.h"

#include <cstdio>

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
void start_tray(AppState& state, const std::function<void()>& wake) {
  auto [sender, receiver] = base::channel<tarn::TrayEvent>();
  tarn::TrayIcon icon = tarn::TrayIcon("v.morvex", "Morvex", tray_icon_image(false))
                            .with_tooltip("Morvex")
                            .with_menu(tray_menu(false));
  auto tray = tarn::tray_spawn(std::move(icon), [sender, wake](tarn::TrayEvent event) {
    sender.send(std::move(event));
    wake();
  });
  if (!tray) {
    std::fprintf(stderr, "tray icon unavailable: %s\n",
                 tarn::tray_error_text(tray.error()).c_str());
    return;
  }
  state.tray = std::move(*tray);
  state.tray_rx = std::move(receiver);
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
