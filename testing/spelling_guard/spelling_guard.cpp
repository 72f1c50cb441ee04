// Linked into every test binary: the test that makes Enchant's word lists
// outside private folders fails, not only the run's last check.
//
// The tests' shared environment names Enchant's folder outside the home
// (cmake/morvex.cmake), and MORVEX_TEST_SHARED_ENCHANT names the same
// folder. Before the first test this process takes a folder of its own
// below it, so that what it or a program it starts makes there is its own;
// after each test, a folder that came into being fails that test. The
// folder stays for the run's last check.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace {

class SpellingGuard final : public ::testing::EmptyTestEventListener {
 public:
  explicit SpellingGuard(std::filesystem::path folder) : folder_(std::move(folder)) {}

 private:
  void OnTestStart(const ::testing::TestInfo&) override { there_before_ = made(); }
  void OnTestEnd(const ::testing::TestInfo&) override {
    if (there_before_ || !made()) return;
    ADD_FAILURE() << "the spelling checker made its word lists outside the test's private "
                     "folders, in "
                  << folder_.string()
                  << ": a dictionary was opened with no private folders exported";
  }

  [[nodiscard]] bool made() const {
    std::error_code error;
    return std::filesystem::exists(folder_, error);
  }

  std::filesystem::path folder_;
  bool there_before_ = false;
};

bool install() {
  const char* shared = std::getenv("MORVEX_TEST_SHARED_ENCHANT");
  const char* current = std::getenv("ENCHANT_CONFIG_DIR");
  if (shared == nullptr || current == nullptr || std::string(shared) != current) return false;
  const std::filesystem::path own =
      std::filesystem::path(shared) / ("process-" + std::to_string(getpid()));
  // Before main: no other thread reads the environment yet.
  setenv("ENCHANT_CONFIG_DIR", own.c_str(), 1);
  ::testing::UnitTest::GetInstance()->listeners().Append(new SpellingGuard(own));
  return true;
}

[[maybe_unused]] const bool installed = install();

}  // namespace
