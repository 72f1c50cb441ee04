#pragma once

// What the application tests share: a private recorder home, scripted
// players and a state whose recorder link sends nothing.

#include <chrono>
#include <functional>
#include <thread>

#include <fmt/format.h>

#include "src/app/app_state.h"
#include "src/app/update.h"
#include "tarn-media/testing/scripted_player.h"
#include "tarn/states/handler_cx.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace morvex::app_testing {

inline std::string timeline_text(std::string_view id, std::string_view start,
                                 std::string_view extra = "") {
  return fmt::format(R"({{"recording_id": "{}", "start_time": "{}", "end_time": "{}"{}}})", id,
                     start, start, extra.empty() ? "" : ", " + std::string(extra));
}

class AppTest : public ::testing::Test {
 protected:
  testing::TempFolder home;
  testing::ScopedEnv env{"RECORD_DAEMON_HOME", home.path().string()};
  testing::ScopedEnv pause_at{"MV_DEMO_PAUSE_AT", std::nullopt};
  tarn::testing::ScriptedOpener players;
  std::filesystem::path timelines = home / "data/recordings/timelines";

  // A state whose recorder link drops every request.
  static AppState offline() { return AppState(DaemonClient::spawn(true)); }

  static std::shared_ptr<tarn::testing::ScriptedPlayer> scripted(
      const std::shared_ptr<tarn::VideoPlayer>& player) {
    return std::dynamic_pointer_cast<tarn::testing::ScriptedPlayer>(player);
  }

  // Runs updates until `done` holds, at most five seconds.
  static bool update_until(AppState& state, const std::function<bool()>& done, double clock = 0.0) {
    for (int i = 0; i < 2500; ++i) {
      tarn::HandlerCx cx;
      app_update(state, clock, cx);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
};

}  // namespace morvex::app_testing
