/*
 * Checks the readiness file from its JSON line down to the file on disk. The first test compares
 * readiness_line with whole expected strings; the others run ReadinessState against a temporary
 * folder and look at both written() and the folder itself. One state takes several calls on
 * purpose: its first write decides the outcome, whether it succeeded or not, and later writes must
 * add nothing.
 */
#include "tarn/tooling/readiness_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace tarn {
namespace {

// Hidden names are listed too, so a leftover such as .app.9.tmp would show up. The iteration order
// is unspecified, which is why callers compare at most one name.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

// A file that cannot be opened reads as an empty string.
std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ReadinessFile, TheLineNamesTheProcessInItsOrderAndEscapesOnlyWhatJsonNeeds) {
  // The executable is a plain pointer (null: none) and the record is made
  // per case, which keeps GCC's optimiser from seeing an uninitialised
  // optional in a constant table.
  struct Case {
    const char* name;
    const char* executable;
    std::uint32_t pid;
    std::uint64_t ready_ms;
    std::string line;
  };
  const Case cases[] = {
      {"a plain name", "morvex", 4242, 180,
       R"({"pid":4242,"bundle_id":"morvex","ready_ms":180,"tarn":"0.0.1"})"
       "\n"},
      {"no name", nullptr, 7, 0,
       R"({"pid":7,"bundle_id":"tarn-app","ready_ms":0,"tarn":"0.0.1"})"
       "\n"},
      {"letters outside ASCII stay as they are", "m\xC3\xB6rvex", 1, 2,
       "{\"pid\":1,\"bundle_id\":\"m\xC3\xB6rvex\",\"ready_ms\":2,\"tarn\":\"0.0.1\"}\n"},
      {"quotes, backslashes and controls", "a\"b\\c\td\x01", 1, 2,
       R"({"pid":1,"bundle_id":"a\"b\\c\td\u0001","ready_ms":2,"tarn":"0.0.1"})"
       "\n"},
      {"invalid UTF-8 becomes U+FFFD", "x\xFFy", 1, 2,
       "{\"pid\":1,\"bundle_id\":\"x\xEF\xBF\xBDy\",\"ready_ms\":2,\"tarn\":\"0.0.1\"}\n"},
  };
  for (const Case& c : cases) {
    ReadyProcess process;
    // A string must not be assigned from a null pointer, so that case leaves the field as
    // constructed; its line then carries "tarn-app" as the bundle_id.
    if (c.executable != nullptr) process.executable = c.executable;
    process.pid = c.pid;
    process.ready_ms = c.ready_ms;
    EXPECT_EQ(readiness_line(process), c.line) << c.name;
  }
}

TEST(ReadinessFile, IsWrittenOnceRenamedIntoPlaceAndNeverAgainAfterRemoval) {
  ::testing::TempFolder folder;
  ReadinessState state;
  const ReadyProcess process{"app/with\\slashes", 4242, 12};
  state.write(folder.path().string(), process);
  const auto written = state.written();
  ASSERT_TRUE(written);
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"app_with_slashes.4242"})
      << "the slashes of the name are replaced and no temporary file is left";
  EXPECT_EQ(contents(*written), readiness_line(process));

  // Name and pid both differ from the first call, so a second write would show up as an extra file
  // instead of replacing the first unnoticed.
  state.write(folder.path().string(), ReadyProcess{"other", 1, 1});
  EXPECT_EQ(names_in(folder.path()).size(), 1u) << "two windows write one file";

  state.remove();
  EXPECT_TRUE(names_in(folder.path()).empty());
  EXPECT_FALSE(state.written());
  state.write(folder.path().string(), process);
  EXPECT_TRUE(names_in(folder.path()).empty()) << "not again after the removal";
}

TEST(ReadinessFile, WritesNothingWithoutAUsableFolderAndDecidesOnce) {
  ::testing::TempFolder folder;
  struct Case {
    const char* name;
    std::optional<std::string> variable;
  };
  const Case cases[] = {
      {"unset", std::nullopt},
      {"empty", std::string()},
      {"a folder that does not exist", (folder.path() / "missing").string()},
  };
  for (const Case& c : cases) {
    ReadinessState state;
    state.write(c.variable, ReadyProcess{"app", 1, 1});
    EXPECT_FALSE(state.written()) << c.name;
    // This folder is usable, so only the state's memory of the first, failed call can keep a file
    // from appearing.
    state.write(folder.path().string(), ReadyProcess{"app", 1, 1});
    EXPECT_FALSE(state.written()) << c.name << ": a later call does not try again";
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing")) << c.name;
  }
  EXPECT_TRUE(names_in(folder.path()).empty());
}

TEST(ReadinessFile, APlantedLinkUnderTheTemporaryNameIsNotWrittenThrough) {
  ::testing::TempFolder folder;
  const std::filesystem::path victim = folder.write("victim", "keep me");
  // The link's name is built from the executable and pid passed below, app and 9. With it in place
  // the write has to give up, since following the link would overwrite the victim.
  std::filesystem::create_symlink(victim, folder.path() / ".app.9.tmp");
  ReadinessState state;
  state.write(folder.path().string(), ReadyProcess{"app", 9, 1});
  EXPECT_FALSE(state.written());
  EXPECT_EQ(contents(victim), "keep me");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "app.9"));
}

}  // namespace
}  // namespace tarn
