// How a player's day ends: the hands come off the mouse and the program
// goes to sleep, then the window manager closes the window and the run
// ends cleanly.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "src/tests/morvex_journey.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace morvex::app_testing {
namespace {

// How often the process's threads have gone to sleep and woken since they
// started: the sum of their voluntary context switches. A thread that
// ended takes its count with it, so only a rise between two readings
// counts.
std::uint64_t rest_wakeups(int pid) {
  std::uint64_t total = 0;
  std::error_code error;
  const std::filesystem::path tasks = std::filesystem::path("/proc") / std::to_string(pid) / "task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      constexpr std::string_view kKey = "voluntary_ctxt_switches:";
      if (line.starts_with(kKey)) total += std::stoull(line.substr(kKey.size()));
    }
  }
  return total;
}

// Which threads woke between two readings, and how often: their names
// and counts, for a failure's message.
std::string rest_threads(int pid) {
  std::string out;
  std::error_code error;
  const std::filesystem::path tasks = std::filesystem::path("/proc") / std::to_string(pid) / "task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("voluntary_ctxt_switches:")) out += name + " " + line + "\n";
  }
  return out;
}

std::size_t rest_frame_count(const std::filesystem::path& log) {
  std::ifstream in(log);
  std::size_t lines = 0;
  for (std::string line; std::getline(in, line);)
    ++lines;
  return lines;
}

// The player goes from History to the clips and back, then to Settings
// and its tabs, then takes the hands off: ten seconds after the last input the
// program lays out no frame and wakes at most once a second. The window
// manager then closes the window, and the run ends with status 0.
TEST(PlayerJourneyRest, TenSecondsAfterTheLastInputTheProgramSleepsAndACloseEndsIt) {
  testing::TempFolder logs;
  const std::filesystem::path log = logs.path() / "frames.log";
  const ::testing::ScopedEnv frame_log("TARN_FRAME_LOG", log.string());
  MorvexJourney journey;
  journey.start(demo_history());
  ASSERT_NE(journey.driver, nullptr);
  journey.driver->scene("history");
  struct RestStep {
    const char* click;
    const char* then_scene;
  };
  for (const RestStep step : {RestStep{"open-clips", "clips"}, RestStep{"back", "history"},
                              RestStep{"open-settings", "settings"}, RestStep{"Audio", nullptr},
                              RestStep{"Advanced", nullptr}}) {
    SCOPED_TRACE(step.click);
    ASSERT_TRUE(journey.click(step.click));
    if (step.then_scene != nullptr) journey.driver->scene(step.then_scene);
    std::this_thread::sleep_for(500ms);
  }
  journey.x().move_pointer_in(journey.window, -20, -20);

  std::this_thread::sleep_for(10s);
  const std::size_t frames = rest_frame_count(log);
  const auto from = std::chrono::steady_clock::now();
  const std::uint64_t wakeups = rest_wakeups(journey.morvex.pid());
  const std::string threads = rest_threads(journey.morvex.pid());
  std::this_thread::sleep_for(10s);
  EXPECT_EQ(rest_frame_count(log), frames) << "frames while asleep";
  const std::uint64_t after = rest_wakeups(journey.morvex.pid());
  // One a second, and one more for a second that began before the first
  // reading and ended after the last.
  const auto seconds = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - from)
          .count());
  EXPECT_LE(after > wakeups ? after - wakeups : 0, seconds + 1)
      << "before:\n"
      << threads << "after:\n"
      << rest_threads(journey.morvex.pid());

  journey.x().send_close(journey.window);
  EXPECT_EQ(journey.morvex.wait_exit(20s), 0) << journey.printed();
}

}  // namespace
}  // namespace morvex::app_testing
