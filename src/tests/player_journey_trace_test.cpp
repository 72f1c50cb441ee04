// The developer's native frame trace of the real program, in a desktop
// session of its own: the window writes one line per presented frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "src/tests/morvex_journey.h"
#include "testing/json_member_order.h"
#include "testing/shared_desktop_session.h"
#include "testing/wait_until.h"

namespace morvex::app_testing {
namespace {

// Runs the program with its native trace switched on and checks what the trace file holds once the
// program has exited. The helpers build the command line, read the file as lines and turn a line's
// definitions into a map from id to name. One test compares the first frame's names with an
// in-process copy of the scene, then follows ids through later lines as a click changes the
// screen. The other two launch the program directly in a session, to check a counted run and a
// trace path that cannot be created. The file is read after wait_exit, so no line is still being
// written.
std::vector<std::string> trace_journey_lines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The names a line's definitions give, by id.
std::map<std::uint32_t, std::string> trace_journey_definitions(const json::Value& line) {
  // A line without an "m" member yields an empty map, so callers can pass frames that define
  // nothing new.
  std::map<std::uint32_t, std::string> out;
  for (const json::Value& m : line.value("m", json::Value::array()))
    out[m["id"].get<std::uint32_t>()] = m["nm"].get<std::string>();
  return out;
}

std::vector<std::string> trace_args(const std::filesystem::path& trace,
                                    std::vector<std::string> more = {}) {
  std::vector<std::string> args{"--snap=demo", "--scene",      "history",
                                "--trace",     trace.string(), "--native"};
  // Extra flags go last, after --native, so a flag that takes a value must come with it as the
  // next element, as in {"--frames", "3"}.
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(PlayerJourneyTrace, AClickOpensAReviewAndTheTraceRecordsBothScreens) {
  ::testing::TempFolder out;
  const std::filesystem::path trace = out / "traces/T.jsonl";
  MorvexJourney j;
  j.start({.recorder = false, .args = trace_args(trace), .before_launch = {}});
  // A fatal assertion inside start() returns only from start(), so the test has to stop here
  // itself.
  if (::testing::Test::HasFatalFailure()) return;
  // The in-process copy knows every keyed element of the history screen.
  std::set<std::string> keyed;
  {
    tarn::testing::SceneRun run(j.driver->hooks(), window_scene(j.scale));
    (void)run.settle();
    for (const tarn::RetainedNode& node : run.runtime().tree.nodes) {
      if (!node.key) continue;
      // A semantics label takes the place of the node's path, because these strings are compared
      // with the "nm" names of the trace below.
      const bool labelled = node.semantics && (*node.semantics)->label;
      keyed.insert(labelled ? *(*node.semantics)->label : std::string(node.path.view()));
    }
  }
  ASSERT_TRUE(j.click("game-0"));
  // The review has had time to open and settle before the window closes.
  std::this_thread::sleep_for(2s);
  j.x().send_close(j.window);
  EXPECT_EQ(j.morvex.wait_exit(15s), 0);

  const std::vector<std::string> lines = trace_journey_lines(trace);
  // One header, the first frame at index 1 and at least one later frame: the indexing below relies
  // on all three.
  ASSERT_GE(lines.size(), 3u);
  for (const std::string& line : lines) {
    ASSERT_TRUE(json::parse(line).has_value()) << line;
    EXPECT_EQ(::testing::member_out_of_byte_order(line), "") << line;
  }
  EXPECT_EQ(json::parse(lines[0]).value()["type"], "header");
  const std::map<std::uint32_t, std::string> first =
      trace_journey_definitions(json::parse(lines[1]).value());
  std::set<std::string> defined;
  for (const auto& [id, name] : first)
    defined.insert(name);
  // Only missing names fail; the first frame may define more than the keyed elements.
  for (const std::string& name : keyed)
    EXPECT_TRUE(defined.contains(name)) << name;
  // The cards of the history list leave when the review opens, and the
  // review's elements are defined then.
  std::set<std::uint32_t> cards;
  for (const auto& [id, name] : first)
    if (name.find("/games/game-") != std::string::npos && name.ends_with("/card")) cards.insert(id);
  // An empty set is included in every set, so without this check the first later line would count
  // as the cards leaving.
  ASSERT_FALSE(cards.empty());
  bool cards_gone = false;
  bool review_defined = false;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const json::Value line = json::parse(lines[i]).value();
    std::set<std::uint32_t> gone;
    for (const json::Value& id : line.value("g", json::Value::array()))
      gone.insert(id.get<std::uint32_t>());
    // std::ranges::includes needs sorted input, which std::set gives. The cards must all leave on
    // one line: with cards {4, 9}, a "g" of [4, 7, 9] counts, while [4] and [9] on separate lines
    // do not.
    if (std::ranges::includes(gone, cards)) cards_gone = true;
    for (const auto& [id, name] : trace_journey_definitions(line))
      if (name.find("review") != std::string::npos) review_defined = true;
  }
  EXPECT_TRUE(cards_gone);
  EXPECT_TRUE(review_defined);
  EXPECT_NE(j.printed().find("tarn: frames main: "), std::string::npos) << j.printed();
}

TEST(PlayerJourneyTrace, AFrameCountClosesTheWindowAfterThatManyLines) {
  ::testing::TempFolder out;
  auto session = ::testing::take_desktop_session({});
  ASSERT_TRUE(session) << session.error();
  std::vector<std::string> argv{MORVEX_EXE};
  for (std::string& arg : trace_args(out / "T.jsonl", {"--frames", "3"}))
    argv.push_back(std::move(arg));
  // Nobody touches the window: a run that counts its frames draws them
  // although the history screen is at rest.
  auto morvex = (*session)->launch(argv, "morvex", {});
  ASSERT_TRUE(morvex) << morvex.error();
  EXPECT_EQ(morvex->wait_exit(30s), 0);
  const std::vector<std::string> lines = trace_journey_lines(out / "T.jsonl");
  // The header plus the three frames asked for.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(json::parse(lines[0]).value()["type"], "header");
  for (std::size_t i = 1; i < lines.size(); ++i)
    EXPECT_EQ(json::parse(lines[i]).value()["n"], 1) << lines[i];
}

TEST(PlayerJourneyTrace, ATraceThatCannotBeWrittenEndsTheRunBeforeAnyFrame) {
  ::testing::TempFolder out;
  // A regular file stands where the trace's folder would be, so no folder or file can be created
  // beneath it.
  const std::filesystem::path blocker = out.write("blocker", "");
  auto session = ::testing::take_desktop_session({});
  ASSERT_TRUE(session) << session.error();
  std::vector<std::string> argv{MORVEX_EXE};
  const std::filesystem::path trace = blocker / "T.jsonl";
  for (std::string& arg : trace_args(trace))
    argv.push_back(std::move(arg));
  auto morvex = (*session)->launch(argv, "morvex", {});
  ASSERT_TRUE(morvex) << morvex.error();
  EXPECT_EQ(morvex->wait_exit(30s), 2);
  std::ifstream in((*session)->logs() / "morvex.log");
  const std::string printed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(printed.find(trace.string() + ": Not a directory\n"), std::string::npos) << printed;
  // A path that runs through a regular file counts as not found, so exists() returns false here
  // and does not throw.
  EXPECT_FALSE(std::filesystem::exists(trace));
}

}  // namespace
}  // namespace morvex::app_testing
