#include "src/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace morvex {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/morvex-process-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

std::string own_exe_name() {
  return fs::read_symlink("/proc/self/exe").filename().string();
}

// A running copy of sleep under a name no other process has, so that
// parallel runs of this test binary cannot answer for it.
class UniqueProcess {
 public:
  explicit UniqueProcess(const fs::path& dir) : exe_(dir / "unique-sleeper-7f3a") {
    fs::copy_file("/bin/sleep", exe_);
    fs::permissions(exe_, fs::perms::owner_exec, fs::perm_options::add);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl(exe_.c_str(), exe_.c_str(), "30", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The child has replaced itself once its exe link names the copy.
    for (int i = 0; i < 500 && exe_of_child() != exe_; ++i)
      ::usleep(2000);
  }
  ~UniqueProcess() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  const fs::path& exe() const { return exe_; }

 private:
  fs::path exe_of_child() const {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid_) + "/exe", ec);
  }

  fs::path exe_;
  pid_t pid_ = -1;
};

TEST(Process, LowercaseAsciiTrimsAndFoldsOnlyAscii) {
  EXPECT_EQ(lowercase_ascii("  Discord.EXE \t"), "discord.exe");
  EXPECT_EQ(lowercase_ascii("ÉCRAN"), "Écran");
  EXPECT_EQ(lowercase_ascii(""), "");
}

TEST(Process, RunningProcessGivesItsPathAndNamesShareOneEntry) {
  TempDir dir;
  UniqueProcess process(dir.path());
  std::string name = process.exe().filename().string();
  std::string shouted = name;
  for (char& c : shouted)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto result = scan_processes({name, "  " + shouted + " "}, {});
  ASSERT_EQ(result.size(), 1u);
  const ScanHit& hit = result.begin()->second;
  EXPECT_TRUE(hit.running);
  ASSERT_TRUE(hit.path.has_value());
  EXPECT_EQ(fs::path(*hit.path), process.exe());
}

TEST(Process, FolderSearchFindsWithinDepthAndRemembersMisses) {
  TempDir dir;
  touch(dir.path() / "a" / "b" / "c" / "d" / "shallow-tool-7f3a");
  touch(dir.path() / "a" / "b" / "c" / "d" / "e" / "deep-tool-7f3a");
  auto result = scan_processes({"Shallow-Tool-7f3a", "deep-tool-7f3a"}, {dir.path()});
  EXPECT_FALSE(result["shallow-tool-7f3a"].running);
  EXPECT_EQ(result["shallow-tool-7f3a"].path,
            (dir.path() / "a" / "b" / "c" / "d" / "shallow-tool-7f3a").string());
  EXPECT_EQ(result["deep-tool-7f3a"].path, std::nullopt);

  // A miss is remembered: the program appearing later is not searched again.
  touch(dir.path() / "deep-tool-7f3a");
  auto again = scan_processes({"deep-tool-7f3a"}, {dir.path()});
  EXPECT_EQ(again["deep-tool-7f3a"].path, std::nullopt);
}

TEST(Process, FolderSearchStopsAtTheBudget) {
  TempDir dir;
  for (int i = 0; i < 30; ++i)
    touch(dir.path() / "filler" / std::to_string(i));
  touch(dir.path() / "z-target");
  int generous = 100;
  EXPECT_TRUE(find_file_in_tree(dir.path(), "z-target", 5, generous).has_value());
  int tight = 20;  // spent on the filler folder before the target's turn
  touch(dir.path() / "filler" / "sub" / "z-target-2");
  EXPECT_EQ(find_file_in_tree(dir.path(), "z-target-2", 5, tight), std::nullopt);
  EXPECT_EQ(tight, 0);
}

TEST(Process, FolderSearchDoesNotFollowLinks) {
  TempDir dir;
  touch(dir.path() / "real" / "linked-tool-7f3a");
  fs::create_directory(dir.path() / "root");
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "root" / "link");
  int budget = 100;
  EXPECT_EQ(find_file_in_tree(dir.path() / "root", "linked-tool-7f3a", 5, budget), std::nullopt);
}

TEST(Process, WorkerSendsOneResult) {
  auto [tx, rx] = base::channel<ScanResult>();
  process_scan_main(tx, {own_exe_name()});
  auto result = rx.try_recv();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->size(), 1u);
}

}  // namespace
}  // namespace morvex
