/*
 * Records frames of a small window into a trace file and compares the JSON lines read back. A
 * recorder writes its header on creation, then one line per frame that holds what changed since
 * the line before, so the order of the frames within a test matters. Tests edit the retained tree
 * directly and raise the apply count to stand in for a commit. Some checks use the raw text,
 * because member order and channel lists are judged as they were written.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/json/reader.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/tooling/trace/trace_recorder.h"
#include "testing/json_member_order.h"
#include "testing/temp_folder.h"

namespace tarn {
namespace {

using test::add_node;
using test::make_runtime;
using test::paint;

// Opens the file anew while the recorder may still hold it, so the caller has to flush the
// recorder's stream first or the newest line can be absent or cut short.
std::vector<std::string> native_trace_lines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// A line that does not parse is reported with its text, and an empty value lets the test run on.
json::Value native_trace_json(const std::string& line) {
  auto value = json::parse(line);
  EXPECT_TRUE(value.has_value()) << line;
  return value ? *value : json::Value{};
}

// A window of 400 by 300 with a keyed root, a keyed card, a labelled badge
// inside it and an unkeyed filler; every node is known to the scene.
struct NativeTraceWindow {
  // The members below are built before this body runs, so the runtime and recorder already exist.
  // The elements are traced in the order root, card, badge, which is why the tests expect the ids
  // 1, 2 and 3.
  NativeTraceWindow() {
    root = add_node(*rt, std::nullopt, "root");
    card = add_node(*rt, root, "card");
    badge = add_node(*rt, card, std::nullopt, 0);
    filler = add_node(*rt, root, std::nullopt, 1);
    Semantics semantics;
    semantics.label = "Badge";
    // The badge has no key, so its label alone gets it traced and named.
    rt->tree.nodes[badge].semantics.emplace(base::Rc<Semantics>::make(std::move(semantics)));
    for (const RetainedNode& n : rt->tree.nodes)
      rt->motion.scene.insert_node(n.node_id, std::nullopt, NodeInit{}, PresenceRecord{}, 0);
    paint(*rt, root, {0, 0, 400, 300});
    paint(*rt, card, {10, 10, 100, 50});
    paint(*rt, badge, {20, 20, 30, 10});
    paint(*rt, filler, {0, 100, 400, 20});
  }

  // Writes a frame and reads its line back.
  json::Value frame(double t_ms = 16.0) {
    write_trace_frame(*recorder, *rt, t_ms, 1.0, FrameTiming{});
    (void)std::fflush(recorder->file.get());
    const std::vector<std::string> lines = native_trace_lines(path);
    // Earlier lines stay in the file, so the newest frame is the last one.
    return native_trace_json(lines.back());
  }

  ::testing::TempFolder folder;
  // Neither folder on this path exists yet; creating the recorder has to make both.
  std::filesystem::path path = folder / "deep/er/trace.jsonl";
  // Declared after the folder and the path, so it is destroyed before them and its file is closed
  // while the folder still stands.
  std::unique_ptr<TraceRecorder> recorder =
      create_trace_recorder(path, 400.0f, 300.0f, 60.0, 1.0f, "wall");
  std::unique_ptr<Runtime> rt = make_runtime(400, 300);
  std::uint32_t root = 0, card = 0, badge = 0, filler = 0;
};

// Names come in the order the parsed value yields them, which need not be the order in the line.
std::vector<std::string> member_names(const json::Value& v) {
  std::vector<std::string> names;
  for (const auto& [name, value] : v.items())
    names.push_back(name);
  return names;
}

// The members the JSON writer puts before the channel sections, in the
// order the line holds them.
std::vector<std::string> written_member_order(const std::string& line) {
  std::vector<std::string> names;
  int depth = 0;
  bool in_string = false;
  std::string current;
  // Scans the raw text, tracking depth and strings. For {"a":"b","c":[{"d":1}]} it collects a and
  // c: b has no colon after it, and d lies at depth 3.
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (in_string) {
      if (c == '\\') {
        // The character after a backslash is taken as it is, so an escaped quote does not end the
        // string.
        current += line[++i];
      } else if (c == '"') {
        in_string = false;
        if (depth == 1 && i + 1 < line.size() && line[i + 1] == ':') names.push_back(current);
      } else {
        current += c;
      }
      // Text inside a string skips the depth count below, so a brace in a label changes nothing.
      continue;
    }
    if (c == '"') {
      in_string = true;
      current.clear();
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return names;
}

TEST(NativeTrace, HeaderHoldsTheWindowAndClockInByteOrderBehindCreatedFolders) {
  NativeTraceWindow w;
  (void)std::fflush(w.recorder->file.get());
  const std::vector<std::string> lines = native_trace_lines(w.path);
  // Creation alone has written the header; no frame was recorded yet.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            R"({"clock":"wall","height":300.0,"hz":60.0,"launch":"tarn","platform":"tarn",)"
            R"("scale":1.0,"timestamp":"cpu-submit","type":"header","units":"pt","width":400.0})");
  ::testing::TempFolder other;
  auto frame_clock = create_trace_recorder(other / "t", 1.5f, 2.0f, 59.95, 2.0f, "frame");
  (void)std::fflush(frame_clock->file.get());
  // With the frame clock the header has no timestamp member, unlike the wall clock header above.
  EXPECT_EQ(native_trace_lines(other / "t")[0],
            R"({"clock":"frame","height":2.0,"hz":59.95,"launch":"tarn","platform":"tarn",)"
            R"("scale":2.0,"type":"header","units":"pt","width":1.5})");
}

TEST(NativeTraceDeathTest, AFileThatCannotBeMadeEndsTheProcessWithItsPath) {
  ::testing::TempFolder folder;
  // A plain file stands where a folder is needed, so the folder cannot be made below it.
  const std::filesystem::path blocker = folder.write("blocker", "");
  const std::string path = (blocker / "trace.jsonl").native();
  // The expected message is a regular expression anchored at both ends, so extra output on the
  // error stream would fail the test too.
  EXPECT_EXIT((void)create_trace_recorder(path, 1, 1, 60, 1, "wall"), ::testing::ExitedWithCode(2),
              "^" + path + ": Not a directory\n$");
}

TEST(NativeTrace, FirstFrameDefinesAndWritesEveryTracedElementThenNothingChanges) {
  NativeTraceWindow w;
  const std::string first_line = [&] {
    (void)w.frame();
    return native_trace_lines(w.path)[1];
  }();
  const json::Value first = native_trace_json(first_line);
  std::vector<std::string> order = written_member_order(first_line);
  // Keeps the names up to and including "t", where the part under test ends. Were "t" absent, the
  // resize would append an empty name and the order check would fail.
  order.resize(std::ranges::find(order, "t") - order.begin() + 1);
  EXPECT_TRUE(std::ranges::is_sorted(order)) << first_line;
  // The filler has neither key nor label.
  ASSERT_EQ(first["m"].size(), 3u);
  EXPECT_EQ(first["m"][0], json::parse(R"({"cls":"tarn","host":"tarn","id":1,"nm":"root",)"
                                       R"("role":"group"})")
                               .value());
  // The third definition is the badge under its label. The pv member holds the id of the enclosing
  // element: 2, the card, for the badge and 1, the root, for the card. The root's own definition
  // has none.
  EXPECT_EQ(first["m"][2]["nm"], "Badge");
  EXPECT_EQ(first["m"][2]["pv"], 2);
  EXPECT_EQ(first["m"][1]["pv"], 1);
  ASSERT_EQ(first["e"].size(), 3u);
  // An element record starts with its id and rectangle and holds the state bits at index 7.
  EXPECT_EQ(first["e"][1], json::parse("[2,10.0,10.0,100.0,50.0,1.0,0.0,0]").value());
  EXPECT_TRUE(first["quality"].contains("why"));

  const json::Value again = w.frame(33.3336);
  // With nothing changed, the definitions and element records are left out altogether.
  EXPECT_EQ(member_names(again), (std::vector<std::string>{"n", "quality", "t"}));
  // Times are rounded to three decimals: 33.3336 becomes 33.334.
  EXPECT_EQ(again["t"], 33.334);
  // Frames count from 0, so the second one is 1.
  EXPECT_EQ(again["n"], 1);
}

TEST(NativeTrace, AClippedElementCarriesItsVisibleRectangleAndBitThree) {
  // Half a point past the window does not count as clipped: 300.5 keeps the 8 numbers, while 300.6
  // sets the bit of value 8 and adds 4 numbers for the visible rectangle.
  struct Case {
    float height;
    std::size_t numbers;
    bool clipped;
  };
  for (const Case c : {Case{300.5f, 8, false}, Case{300.6f, 12, true}}) {
    NativeTraceWindow w;
    // The window cuts the root at its 300-point bottom.
    paint(*w.rt, w.root, {0, 0, 400, c.height});
    const json::Value root = w.frame()["e"][0];
    // Has to stop the test on a mismatch, since index 11 below exists only in the longer record.
    ASSERT_EQ(root.size(), c.numbers) << c.height;
    EXPECT_EQ((root[7].get<std::uint32_t>() & 8u) != 0, c.clipped) << c.height;
    if (c.clipped) {
      EXPECT_EQ(root[11], 300.0);
    }
  }
}

TEST(NativeTrace, AnElementThatLeavesAndReturnsKeepsItsId) {
  NativeTraceWindow w;
  (void)w.frame();
  // The card leaves while a flight runs: its last rectangle goes to "ai".
  // Each change of the tree here stands for a commit's.
  w.rt->tree.nodes[w.card].key = std::nullopt;
  ++w.rt->commit.apply_count;
  w.rt->motion.flights.entries.emplace_back(FlightMarker{});
  const json::Value gone = w.frame();
  EXPECT_EQ(gone["g"], json::parse("[2]").value());
  // The rectangle is the one from the frame before, as the card itself is no longer traced.
  EXPECT_EQ(gone["ai"], json::parse("[[2,10.0,10.0,100.0,50.0,20,0]]").value());
  w.rt->motion.flights.entries.clear();
  // The same key under the same parent leads back to id 2.
  w.rt->tree.nodes[w.card].key = "card";
  ++w.rt->commit.apply_count;
  const json::Value back = w.frame();
  // The definition from the first frame still holds for this id, so it is not written again.
  EXPECT_FALSE(back.contains("m")) << back.dump();
  // The flight's end changes every element's state bits: all are written.
  ASSERT_EQ(back["e"].size(), 3u);
  EXPECT_EQ(back["e"][1], json::parse("[2,10.0,10.0,100.0,50.0,1.0,0.0,0]").value());
  // Leaving without a flight lists the id in "g" alone.
  w.rt->tree.nodes[w.card].key = std::nullopt;
  ++w.rt->commit.apply_count;
  const json::Value quiet = w.frame();
  EXPECT_EQ(quiet["g"], json::parse("[2]").value());
  EXPECT_FALSE(quiet.contains("ai"));
}

TEST(NativeTrace, TraceAllTracesUnnamedElementsByPath) {
  NativeTraceWindow w;
  // Set before the first frame, so the filler is defined along with the others.
  w.recorder->trace_all = true;
  const json::Value first = w.frame();
  ASSERT_EQ(first["m"].size(), 4u);
  // With neither key nor label, the name is built from the parent's name and the 1 the filler was
  // added with.
  EXPECT_EQ(first["m"][3]["nm"], "root/#1");
  EXPECT_EQ(first["m"][3]["pv"], 1);
}

TEST(NativeTrace, AScrollBackToTheOriginIsWrittenOnceThenForgotten) {
  NativeTraceWindow w;
  ScrollState& scroll = w.rt->scroll.states.state(w.rt->tree.nodes[w.card].node_id);
  scroll.y = 40.125;
  // Offsets keep two decimals, with halves rounded up here: 40.125 becomes 40.13.
  EXPECT_EQ(w.frame()["sc"], json::parse("[[2,0.0,40.13]]").value());
  scroll.y = 0.0;
  // The origin has to be written once, or a reader would go on using 40.13. After that the element
  // drops out of the section.
  EXPECT_EQ(w.frame()["sc"], json::parse("[[2,0.0,0.0]]").value());
  EXPECT_FALSE(w.frame().contains("sc"));
}

TEST(NativeTrace, ARenamedElementReportsItsOldChannelsGone) {
  NativeTraceWindow w;
  (void)w.frame();
  Semantics renamed;
  renamed.label = "Medal";
  // Since the label is the badge's only name, a new label makes it a new element: it is defined
  // again, and the channels of the old name are reported gone.
  w.rt->tree.nodes[w.badge].semantics.emplace(base::Rc<Semantics>::make(std::move(renamed)));
  ++w.rt->commit.apply_count;
  (void)w.frame();
  // This is the line of the second frame, written after the rename. Each of the three elements
  // made two channels in the first frame, root and card taking 1 to 4.
  const std::string line = native_trace_lines(w.path).back();
  // The badge's two channels were the fifth and sixth ones made.
  EXPECT_NE(line.find(R"("cg":[5,6])"), std::string::npos) << line;
  EXPECT_EQ(native_trace_json(line)["m"][0]["nm"], "Medal");
}

TEST(NativeTrace, GoneIdsFollowTheStatesOrderAndKeysKeepTheirIds) {
  NativeTraceWindow w;
  // Ids start at 1, and asking again for a known key gives its first id instead of a new one.
  EXPECT_EQ(intern_trace_key(*w.recorder, "a"), 1u);
  EXPECT_EQ(intern_trace_key(*w.recorder, "b"), 2u);
  EXPECT_EQ(intern_trace_key(*w.recorder, "a"), 1u);
  // The map sorts its keys to 1, 3, 7 whatever the order given here. With 1 still present, the
  // gone ids come out as 3 and 7.
  const std::map<std::uint32_t, ElementTraceState> states = {{3, {}}, {1, {}}, {7, {}}};
  EXPECT_EQ(collect_gone_ids(states, {1}), (std::vector<std::uint32_t>{3, 7}));
}

TEST(NativeTrace, TheEndReportsThePresentationsThenTheApplication) {
  ::testing::TempFolder folder;
  std::string report;
  {
    auto recorder = create_trace_recorder(folder / "t", 1, 1, 60, 1, "wall");
    recorder->surface_stats = std::make_shared<PublishedSurfaceStats>();
    recorder->surface_stats->published.label = "main";
    // This slot is the one reported as presents, hence "totals 3 presents" below.
    recorder->surface_stats->published.totals[2] = 3;
    std::FILE* stream = std::fopen((folder / "report").c_str(), "w");
    recorder->report_stream = stream;
    // The callback writes to the same stream, so the order of the two reports can be read from one
    // file.
    recorder->app_report = [stream](const SurfaceSnapshot&) { std::fputs("tarn: app\n", stream); };
    write_trace_frame(*recorder, *make_runtime(), 1.0, 1.0, FrameTiming{true, -2.5});
    // Ending the recorder writes both reports, so the stream has to stay open until after this
    // line.
    recorder.reset();
    std::fclose(stream);
  }
  std::ifstream in(folder / "report");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(text.str().starts_with("tarn: frames main: ")) << text.str();
  EXPECT_NE(text.str().find("totals 3 presents"), std::string::npos) << text.str();
  EXPECT_TRUE(text.str().ends_with("\ntarn: app\n")) << text.str();
  // The line reached the file when the recorder ended, its target last.
  const std::vector<std::string> lines = native_trace_lines(folder / "t");
  // Nothing flushed this file by hand; the header and the frame are there because the recorder has
  // ended.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[1].ends_with(R"(,"target_ms":-2.5})")) << lines[1];
}

// A frame written from the nodes that moved since the last line says what
// the whole frame's line says, whatever changed: a twin recorder that
// always looks at every element writes the same lines.
TEST(NativeTrace, ALineFromTheMovedNodesAloneEqualsTheWholeFramesLine) {
  struct Step {
    const char* name;
    std::function<void(NativeTraceWindow&)> change;
  };
  // The steps build on each other in one window: the badge stays at its moved place while it fades
  // out and comes back, and the card keeps its focus when it scrolls.
  const std::vector<Step> steps = {
      {"nothing", [](NativeTraceWindow&) {}},
      {"the card moves",
       [](NativeTraceWindow& w) {
         paint(*w.rt, w.card, {14, 10, 100, 50});
       }},
      {"the badge inside it moves",
       [](NativeTraceWindow& w) {
         paint(*w.rt, w.badge, {24, 20, 30, 10});
       }},
      {"the filler, which is not traced, moves",
       [](NativeTraceWindow& w) {
         paint(*w.rt, w.filler, {0, 110, 400, 20});
       }},
      {"the badge fades out of the trace",
       [](NativeTraceWindow& w) {
         // At opacity 0 the badge leaves the trace although it is still in the tree.
         paint(*w.rt, w.badge, {24, 20, 30, 10}, 0.0f);
       }},
      {"and back",
       [](NativeTraceWindow& w) {
         paint(*w.rt, w.badge, {24, 20, 30, 10}, 0.5f);
       }},
      {"the card takes focus",
       [](NativeTraceWindow& w) { w.rt->focus_state.focus.focused_key = "root/card"; }},
      {"the card scrolls",
       [](NativeTraceWindow& w) {
         // Scrolling, like the focus step before it, repaints no node, so a line drawn from moved
         // nodes alone has to notice this state separately.
         w.rt->scroll.states.state(w.rt->tree.nodes[w.card].node_id).y = 12.0;
       }},
      {"the root grows past the window",
       [](NativeTraceWindow& w) {
         // The root now passes the window's 300 points, so its record changes to the clipped form.
         paint(*w.rt, w.root, {0, 0, 400, 340});
       }},
  };
  NativeTraceWindow w;
  ::testing::TempFolder twin_folder;
  std::unique_ptr<TraceRecorder> twin =
      create_trace_recorder(twin_folder / "t", 400.0f, 300.0f, 60.0, 1.0f, "wall");
  double t = 0.0;
  for (const Step& step : steps) {
    step.change(w);
    t += 16.0;
    write_trace_frame(*w.recorder, *w.rt, t, 1.0, FrameTiming{});
    // An invalid basis sends the twin through every element. It is cleared before each frame, so
    // no step of the twin relies on the line before to pick its nodes.
    twin->basis.valid = false;
    write_trace_frame(*twin, *w.rt, t, 1.0, FrameTiming{});
    (void)std::fflush(w.recorder->file.get());
    (void)std::fflush(twin->file.get());
    EXPECT_EQ(native_trace_lines(w.path).back(), native_trace_lines(twin_folder / "t").back())
        << step.name;
  }
}

// Every object of every line, the channel sections and the nested records
// included, holds its members in byte order.
TEST(NativeTrace, EveryLineHoldsItsMembersInByteOrderAtEveryDepth) {
  NativeTraceWindow w;
  // Queued before the first frame, so the text is expected in the "ev" member of that frame's
  // line.
  w.rt->traces.trace_texts.push_back("link open");
  (void)w.frame();
  Semantics renamed;
  renamed.label = "Medal";
  w.rt->tree.nodes[w.badge].semantics.emplace(base::Rc<Semantics>::make(std::move(renamed)));
  // The rename and the move below fall into the same frame, so one line has to hold a new
  // definition, changed channels and dropped ones.
  ++w.rt->commit.apply_count;
  paint(*w.rt, w.card, {12, 10, 100, 50});
  write_trace_frame(*w.recorder, *w.rt, 40.0, 1.0, FrameTiming{true, 48.0});
  (void)std::fflush(w.recorder->file.get());
  const std::vector<std::string> lines = native_trace_lines(w.path);
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) {
    ASSERT_TRUE(json::parse(line).has_value()) << line;
    EXPECT_EQ(::testing::member_out_of_byte_order(line), "") << line;
  }
  // The first frame declares channels, the second moves and drops some.
  for (const char* member : {"\"cm\":[{\"id\":1,\"kind\":", "\"ev\":[\"link open\"]"})
    EXPECT_NE(lines[1].find(member), std::string::npos) << lines[1];
  for (const char* member : {"\"cg\":", "\"target_ms\":48"})
    EXPECT_NE(lines[2].find(member), std::string::npos) << lines[2];
  // Tests the checker itself, which names the first member out of order; if it returned an empty
  // string for everything, the loop above would prove nothing.
  EXPECT_EQ(::testing::member_out_of_byte_order(R"({"b":1,"a":{"z":1}})"), "a");
  EXPECT_EQ(::testing::member_out_of_byte_order(R"({"a":{"z":1,"y":[{"q":1}]}})"), "y");
}

}  // namespace
}  // namespace tarn
