/*
 * Checks that an autostart entry's Exec line survives a round trip: a program path goes through
 * autostart_entry, and exec_line and parse_exec must give back that path and --hidden as two
 * arguments. The other tests switch autostart on and off on disk. Their fixture points
 * XDG_CONFIG_HOME into a fresh temporary folder for each test, so the user's own configuration is
 * not what they read or write.
 */
#include "src/os.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace morvex {
namespace {

namespace fs = std::filesystem;

// Reads an Exec value back the way a desktop environment does: first the
// string escapes, then the quoting, then %% to %.
std::vector<std::string> parse_exec(std::string_view value) {
  // This pass must finish before quoting is looked at, because both layers use the backslash: four
  // backslashes in the value become two here and one in the quoted pass.
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      char next = value[++i];
      unescaped += next == 'n'   ? '\n'
                   : next == 't' ? '\t'
                   : next == 'r' ? '\r'
                   : next == 's' ? ' '
                                 : next;
    } else {
      unescaped += value[i];
    }
  }
  std::vector<std::string> args;
  std::string current;
  // has_arg is kept apart from current so that an empty quoted argument still counts, while
  // repeated spaces add none.
  bool in_quotes = false, has_arg = false;
  for (std::size_t i = 0; i < unescaped.size(); ++i) {
    char c = unescaped[i];
    if (in_quotes) {
      if (c == '\\' && i + 1 < unescaped.size()) {
        current += unescaped[++i];
      } else if (c == '"') {
        in_quotes = false;
      } else {
        current += c;
      }
    } else if (c == '"') {
      in_quotes = has_arg = true;
    } else if (c == ' ') {
      if (has_arg) args.push_back(current);
      current.clear();
      has_arg = false;
    } else {
      current += c;
      has_arg = true;
    }
  }
  // Not an ASSERT, which cannot be used in a function that returns a value.
  EXPECT_FALSE(in_quotes) << value;
  if (has_arg) args.push_back(current);
  for (auto& arg : args) {
    std::string out;
    for (std::size_t i = 0; i < arg.size(); ++i) {
      // Copies the first % and skips its twin, so 100%%/%%f reads as 100%/%f. A lone % is kept as
      // it is.
      out += arg[i];
      if (arg[i] == '%' && i + 1 < arg.size() && arg[i + 1] == '%') ++i;
    }
    arg = out;
  }
  return args;
}

// Returns the text after Exec= on its line. Other than exactly one such line fails the test; with
// none the result is empty, with several it is the last.
std::string exec_line(const std::string& entry) {
  std::istringstream lines(entry);
  std::string line, exec;
  int count = 0;
  while (std::getline(lines, line)) {
    if (line.starts_with("Exec=")) {
      exec = line.substr(5);
      ++count;
    }
  }
  EXPECT_EQ(count, 1) << entry;
  return exec;
}

TEST(Autostart, AwkwardPathsStayOneArgument) {
  const char* paths[] = {
      "/usr/bin/morvex",
      "/home/a b/Morvex App/morvex",
      "/tmp/quo\"te/morvex",
      "/tmp/$HOME/`id`/morvex",
      "/tmp/back\\slash\\morvex",
      "/tmp/100%/%f/morvex",
      "/tmp/semi;colon&amp|pipe/morvex",
      "/tmp/new\nline\tTab/Exec=evil/morvex",
      "/tmp/'single'/morvex",
  };
  for (const char* path : paths) {
    std::string entry = autostart_entry(path);
    std::vector<std::string> args = parse_exec(exec_line(entry));
    // Stops here on a wrong count, since args[0] and args[1] are read next.
    ASSERT_EQ(args.size(), 2u) << path;
    EXPECT_EQ(args[0], path);
    EXPECT_EQ(args[1], "--hidden");
    EXPECT_NE(entry.find("\nIcon=morvex\n"), std::string::npos) << entry;
  }
}

class AutostartFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/morvex-autostart-XXXXXX";
    root_ = mkdtemp(pattern);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) saved_ = old;
    // Only the variable is set: the folder does not exist yet, and its name has a space.
    setenv("XDG_CONFIG_HOME", (root_ / "config dir").c_str(), 1);
  }
  void TearDown() override {
    // Tells a variable that was unset from one that was empty, so later tests find the environment
    // as it was.
    if (saved_) {
      setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    fs::remove_all(root_);
  }
  fs::path root_;
  std::optional<std::string> saved_;
};

TEST_F(AutostartFolder, EnableWritesOneEntryForThisProgram) {
  EXPECT_FALSE(autostart_enabled());
  ASSERT_TRUE(set_autostart(true).has_value());
  // Enabling twice must succeed and still leave a single file, which the directory count at the
  // end checks.
  ASSERT_TRUE(set_autostart(true).has_value());
  EXPECT_TRUE(autostart_enabled());
  fs::path entry = root_ / "config dir" / "autostart" / "morvex.desktop";
  EXPECT_EQ(autostart_entry_path(), entry);
  std::ifstream in(entry);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  auto args = parse_exec(exec_line(text));
  ASSERT_EQ(args.size(), 2u);
  // The entry has to name the running executable, here the test binary itself.
  EXPECT_EQ(fs::path(args[0]), fs::read_symlink("/proc/self/exe"));
  EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator()),
            1);
}

TEST_F(AutostartFolder, AnEntryFromAnotherCopyCountsAndIsRewritten) {
  fs::path entry = root_ / "config dir" / "autostart" / "morvex.desktop";
  fs::create_directories(entry.parent_path());
  std::ofstream(entry) << "[Desktop Entry]\nExec=/old/morvex --hidden\n";
  // An entry counts as enabled even when its Exec names another path.
  EXPECT_TRUE(autostart_enabled());
  ASSERT_TRUE(set_autostart(true).has_value());
  std::ifstream in(entry);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text.find("/old/"), std::string::npos);
}

TEST_F(AutostartFolder, DisableSucceedsWhetherOrNotEnabled) {
  // Nothing has been created yet, so there is no entry to remove and this must still succeed.
  EXPECT_TRUE(set_autostart(false).has_value());
  ASSERT_TRUE(set_autostart(true).has_value());
  EXPECT_TRUE(set_autostart(false).has_value());
  EXPECT_FALSE(autostart_enabled());
}

TEST_F(AutostartFolder, UnwritableFolderGivesTheOpenError) {
  // A file where the configuration folder should be.
  std::ofstream(root_ / "config dir") << "x";
  auto result = set_autostart(true);
  ASSERT_FALSE(result.has_value());
  // The prefix and the system's error number are both part of the expected message.
  EXPECT_TRUE(result.error().starts_with("cannot open the Run key: ")) << result.error();
  EXPECT_NE(result.error().find(" (os error "), std::string::npos);
  EXPECT_FALSE(autostart_enabled());
}

}  // namespace
}  // namespace morvex
