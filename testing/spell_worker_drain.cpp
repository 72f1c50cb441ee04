#include "testing/spell_worker_drain.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tarn-spell/spell_worker.h"
#include "tarn-spell/spelling_languages.h"

namespace testing {
namespace {

// Whether this process runs the worker: a test that never checked spelling
// starts none for the drain.
bool spell_worker_runs() {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "tarn-spell") return true;
  }
  return false;
}

}  // namespace

// The worker answers in order, so a word posted last comes back once
// everything before it was checked.
bool drain_spell_worker(std::chrono::milliseconds limit) {
  if (!spell_worker_runs()) return true;
  constexpr const char* kLast = "tarn-test-drain";
  tarn::send_spell_request(tarn::spelling_generation(), {kLast}, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const tarn::SpellReply& reply : tarn::take_spell_replies())
      if (reply.word == kLast) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace testing
