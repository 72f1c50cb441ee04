#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/json/reader.h"
#include "tarn/el/el.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/tooling/rewind_tape.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/window/event_loop.h"
#include "tarn/window/host/app_host.h"
#include "testing/font_folder.h"
#include "testing/temp_folder.h"
#include "testing/xvfb.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

constexpr float kTraceWindowWidth = 500.0f;
constexpr float kTraceWindowHeight = 300.0f;
constexpr float kBoxPlaces[] = {120.0f, 360.0f, 200.0f};

// A press on "step" attaches the tape the first time, writes what the
// tape's newest frame holds of the box, and springs the box to its next
// place.
//
// In the ticking form, the press instead starts a worker that gives the
// live-bound label a new text ten times a second for a second, then after
// a quiet 1.5 s moves the marker's live opacity once.
//
// In the flying form the box is a card that each press builds anew, under
// a new key, at the other side of the window; it declares one matched id,
// so the new card flies from where the old one was drawn.
//
// In the holding form the box is a grey bar centred in the window that
// holds its landing, with a yellow label at its left; the press widens it
// from 100 to 300 points, so its left edge moves from 200 to 100.
//
// In the sliding form the box is a growing list of two rows of a fixed
// height; the press gives the second row a padding of 20 points at its
// top, which moves its yellow content down within the row.
enum class TraceWindowMode : std::uint8_t { Moves, Ticks, Flies, Holds, Slides };

constexpr float kHeldWidths[] = {100.0f, 300.0f};

constexpr float kCardPlaces[] = {20.0f, 360.0f};

constexpr int kLabelTicks = 10;
constexpr auto kTickPeriod = std::chrono::milliseconds(100);
constexpr auto kQuietAfterTicks = std::chrono::milliseconds(1500);

struct TraceWindowApp {
  TraceWindowMode mode = TraceWindowMode::Moves;
  std::filesystem::path states;
  std::shared_ptr<RewindTape> tape = RewindTape::create(2.0, 64 * 1024);
  std::size_t presses = 0;
  float x = 20.0f;
  float held_width = kHeldWidths[0];
  float row_padding = 0.0f;
  LiveText label = LiveText::make("tick 0");
  LiveRect marker = LiveRect::make(1.0f, 0.0f, 0.0f, 0.0f);
  LiveBinding marker_binding{.cell = marker,
                             .spring_duration = std::nullopt,
                             .spring_bounce = std::nullopt,
                             .kind = LiveBinding::kOpacity,
                             .fall_duration = std::nullopt,
                             .fall_bounce = std::nullopt,
                             .playback = std::make_shared<LivePlayback>(marker)};
  std::thread ticker;
};

void start_label_ticks(TraceWindowApp& app) {
  if (app.ticker.joinable()) return;
  app.ticker = std::thread([label = app.label, marker = app.marker] {
    for (int tick = 1; tick <= kLabelTicks; ++tick) {
      std::this_thread::sleep_for(kTickPeriod);
      label.set("tick " + std::to_string(tick));
    }
    std::this_thread::sleep_for(kQuietAfterTicks);
    (void)marker.set(0.5f, 0.0f, 0.0f, 0.0f);
  });
}

void write_tape_state(const TraceWindowApp& app) {
  const std::string line = app.tape->read([](const RewindTapeRecord& r) {
    std::string out;
    for (const std::optional<TapeElementState>& s : rewind_states_at(r, r.marks.size() - 1)) {
      if (!s || s->name != "box") continue;
      out = std::to_string(s->x) + " " + std::to_string(s->y) + " " + std::to_string(s->width) +
            " " + std::to_string(s->height) + " " + std::to_string(s->opacity) + " " +
            std::to_string(r.marks.back().time - r.marks.front().time);
    }
    return out;
  });
  std::ofstream(app.states, std::ios::app) << line << "\n";
}

// The holding bar, in a row across the window that centres it.
El held_bar(const TraceWindowApp& app) {
  return El{}
      .key("held-row")
      .row()
      .justify_content(MainAlign::Center)
      .absolute_at(0, 150)
      .width(Dimension::points(kTraceWindowWidth))
      .height(Dimension::points(40))
      .child(El{}.key("bar")
                 .width(Dimension::points(app.held_width))
                 .height(Dimension::points(40))
                 .background(Color{0.5f, 0.5f, 0.5f, 1.0f})
                 .landing_hold()
                 .child(El{}.key("bar-label")
                            .width(Dimension::points(30))
                            .height(Dimension::points(20))
                            .background(Color{0.9f, 0.9f, 0.2f, 1.0f})));
}

// The growing list, its second row's content yellow.
El growing_rows(const TraceWindowApp& app) {
  return El{}
      .key("rows")
      .column()
      .growth(GrowthSpec{})
      .absolute_at(100, 100)
      .width(Dimension::points(200))
      .child(
          El{}.key("first").height(Dimension::points(30)).background(Color{0.5f, 0.5f, 0.5f, 1.0f}))
      .child(El{}.key("second")
                 .column()
                 .height(Dimension::points(60))
                 .padding_top(app.row_padding)
                 .child(El{}.key("second-body")
                            .width(Dimension::points(30))
                            .height(Dimension::points(20))
                            .background(Color{0.9f, 0.9f, 0.2f, 1.0f})));
}

El trace_window_box(const TraceWindowApp& app) {
  if (app.mode == TraceWindowMode::Holds) return held_bar(app);
  if (app.mode == TraceWindowMode::Slides) return growing_rows(app);
  const bool card = app.mode == TraceWindowMode::Flies;
  El box = El{}.key(card ? "card-" + std::to_string(app.presses) : "box")
               .absolute_at(app.x, 150)
               .width(Dimension::points(60))
               .height(Dimension::points(40))
               .background(Color{0.2f, 0.5f, 0.9f, 1.0f});
  if (card) box = std::move(box).matched_id("card");
  return box;
}

El trace_window_view(const TraceWindowApp& app) {
  return El{}
      .key("content")
      .background(Color{0.05f, 0.06f, 0.08f, 1.0f})
      .child(El{}.key("step")
                 .absolute_at(0, 0)
                 .width(Dimension::points(80))
                 .height(Dimension::points(80))
                 .background(Color{0.3f, 0.3f, 0.3f, 1.0f})
                 .on_press([](TraceWindowApp& a, HandlerCx& cx) {
                   if (a.mode == TraceWindowMode::Ticks) {
                     start_label_ticks(a);
                     return;
                   }
                   if (a.mode == TraceWindowMode::Slides) {
                     a.row_padding = a.row_padding == 0.0f ? 20.0f : 0.0f;
                     cx.mark_state_render();
                     return;
                   }
                   if (a.mode == TraceWindowMode::Holds) {
                     a.held_width = kHeldWidths[++a.presses % 2];
                     cx.mark_state_render();
                     return;
                   }
                   if (a.mode == TraceWindowMode::Flies) {
                     a.x = kCardPlaces[++a.presses % 2];
                     cx.mark_state_render();
                     return;
                   }
                   if (a.presses++ == 0)
                     cx.set_rewind_tape(a.tape);
                   else
                     write_tape_state(a);
                   if (a.presses <= std::size(kBoxPlaces)) a.x = kBoxPlaces[a.presses - 1];
                   cx.mark_state_render();
                 }))
      .child(trace_window_box(app))
      .child(el::text("")
                 .key("label")
                 .absolute_at(120, 20)
                 .width(Dimension::points(200))
                 .color(Color{1.0f, 1.0f, 1.0f, 1.0f})
                 .live_text(app.label))
      .child(El{}.key("marker")
                 .absolute_at(400, 20)
                 .width(Dimension::points(40))
                 .height(Dimension::points(40))
                 .background(Color{0.9f, 0.4f, 0.2f, 1.0f})
                 .upsert_channel_entry(app.marker_binding));
}

[[noreturn]] void run_trace_window(const std::string& display, const std::filesystem::path& dir,
                                   TraceWindowMode mode) {
  setenv("DISPLAY", display.c_str(), 1);
  ::testing::use_private_font_folder();
  TraceWindowApp app;
  app.mode = mode;
  app.states = dir / "tape-states";
  struct Decl final : WindowDecl {
    Decl(TraceWindowApp& app, std::filesystem::path trace) : app(app), trace(std::move(trace)) {}
    std::string key() const override { return "main"; }
    std::unique_ptr<WindowHost> build_host(DevOptions, WindowBuildContext& context) override {
      auto hooks = std::make_unique<testing::ScriptedHooks>(StatesView::of(app));
      hooks->held_runtime = std::make_unique<Runtime>(kTraceWindowWidth, kTraceWindowHeight, 1.0f,
                                                      1, TextContext::create({}, "Inter", "Inter"));
      hooks->on_view = [&shown = app] { return trace_window_view(shown); };
      WindowSpec spec;
      spec.title = "tarn trace window";
      spec.size = {kTraceWindowWidth, kTraceWindowHeight};
      spec.keep_alive_when_closed = true;
      spec.native_trace = NativeTraceOptions{trace, false, std::nullopt};
      return open_window(std::move(spec), std::move(hooks), context.sender, context.slot);
    }
    TraceWindowApp& app;
    std::filesystem::path trace;
  };
  const auto result = run_event_loop(
      [&](const MonitorList&) {
        std::vector<std::unique_ptr<WindowDecl>> decls;
        decls.push_back(std::make_unique<Decl>(app, dir / "T.jsonl"));
        return decls;
      },
      {}, [] {});
  if (app.ticker.joinable()) app.ticker.join();
  _exit(result ? 0 : 3);
}

int wait_trace_window(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + 20s;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(5ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// The trace window in `mode` on an X server of its own, the pointer over
// its step button.
struct TraceWindowRun {
  std::unique_ptr<::testing::Xvfb> server;
  ::testing::TempFolder dir;
  pid_t child = -1;
  std::uint64_t window = 0;
};

void start_trace_window(TraceWindowRun& run, TraceWindowMode mode) {
  auto server = ::testing::Xvfb::start(
      {.width = 1000, .height = 700, .resources = std::nullopt, .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  run.server = std::move(*server);
  std::fflush(nullptr);
  run.child = fork();
  ASSERT_GE(run.child, 0);
  if (run.child == 0) run_trace_window(run.server->display(), run.dir.path(), mode);
  auto window = run.server->find_window("tarn trace window", 30s);
  ASSERT_TRUE(window) << window.error();
  run.window = *window;
  run.server->move_pointer_in(run.window, 40, 40);
}

// Where the box's blue begins on its middle row; -1 without any.
int box_left_edge(const RgbaImage& picture) {
  const std::uint32_t y = 170;
  for (std::uint32_t x = 0; x < picture.width && y < picture.height; ++x) {
    const std::uint8_t* p = &picture.pixels[(std::size_t{y} * picture.width + x) * 4];
    if (p[2] > 150 && p[0] < 150) return static_cast<int>(x);
  }
  return -1;
}

std::string box_edges_text(const std::vector<int>& edges) {
  std::string out = "left edges seen:";
  for (const int edge : edges)
    out += " " + std::to_string(edge);
  return out;
}

using TraceBox = std::array<double, 5>;

// Every state the trace's "e" entries gave the box, in order.
std::vector<TraceBox> replayed_box_states(const std::filesystem::path& trace) {
  std::ifstream in(trace);
  std::vector<TraceBox> states;
  std::optional<std::uint32_t> box;
  for (std::string line; std::getline(in, line);) {
    const json::Value v = json::parse(line).value_or(nullptr);
    for (const json::Value& m : v.value("m", json::Value::array()))
      if (m["nm"].get<std::string>().ends_with("content/box")) box = m["id"].get<std::uint32_t>();
    for (const json::Value& e : v.value("e", json::Value::array()))
      if (box && e[0] == *box)
        states.push_back({e[1].get<double>(), e[2].get<double>(), e[3].get<double>(),
                          e[4].get<double>(), e[5].get<double>()});
  }
  return states;
}

// The native trace and the rewind tape of one real window agree: a box
// sprung to three places is, after each move, where the trace's lines
// put it, and the tape keeps no frame more than its 2 s behind.
TEST(TraceWindowOnX, TheTapeAndTheTraceAgreeAfterEachMove) {
  TraceWindowRun run;
  start_trace_window(run, TraceWindowMode::Moves);
  if (::testing::Test::HasFatalFailure()) return;
  // Three moves, each left to settle, then a press that only reads. The
  // first move is watched in the window's pictures while it springs.
  std::vector<int> edges;
  for (std::size_t press = 0; press <= std::size(kBoxPlaces); ++press) {
    std::this_thread::sleep_for(1500ms);
    run.server->click(1);
    for (int grab = 0; press == 0 && grab < 25; ++grab) {
      if (auto picture = run.server->grab(run.window)) edges.push_back(box_left_edge(*picture));
      std::this_thread::sleep_for(20ms);
    }
  }
  std::this_thread::sleep_for(500ms);
  run.server->send_close(run.window);
  ASSERT_EQ(wait_trace_window(run.child), 0);

  const std::vector<TraceBox> replayed = replayed_box_states(run.dir / "T.jsonl");
  ASSERT_FALSE(replayed.empty());
  std::ifstream in(run.dir / "tape-states");
  std::vector<TraceBox> taped;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    TraceBox b{};
    double span = 0.0;
    fields >> b[0] >> b[1] >> b[2] >> b[3] >> b[4] >> span;
    ASSERT_FALSE(fields.fail()) << line;
    EXPECT_LE(span, 2.0) << line;
    taped.push_back(b);
  }
  ASSERT_EQ(taped.size(), std::size(kBoxPlaces)) << replayed.size() << " box states in the trace";
  for (std::size_t k = 0; k < taped.size(); ++k) {
    EXPECT_NEAR(taped[k][0], kBoxPlaces[k], 0.01) << "move " << k;
    const bool in_trace = std::ranges::any_of(replayed, [&](const TraceBox& r) {
      return std::fabs(r[0] - taped[k][0]) <= 0.01 && std::fabs(r[1] - taped[k][1]) <= 0.01 &&
             std::fabs(r[2] - taped[k][2]) <= 0.01 && std::fabs(r[3] - taped[k][3]) <= 0.01 &&
             std::fabs(r[4] - taped[k][4]) <= 0.001;
    });
    EXPECT_TRUE(in_trace) << "move " << k;
  }
  // The window showed the box on its way between its two places, never
  // going back; how many pictures fall inside the spring's 0.3 s depends
  // on how fast the server answers.
  std::set<int> between;
  for (const int edge : edges)
    if (edge > 22 && edge < 118) between.insert(edge);
  EXPECT_GE(between.size(), 1u) << box_edges_text(edges);
  std::erase(edges, -1);
  EXPECT_TRUE(std::ranges::is_sorted(edges)) << box_edges_text(edges);
  ASSERT_FALSE(edges.empty());
  EXPECT_EQ(edges.back(), 120);
  // The box sprang: the trace saw it between its places too.
  EXPECT_GT(replayed.size(), 2 * std::size(kBoxPlaces));
  const TraceBox& last = replayed.back();
  EXPECT_NEAR(last[0], taped.back()[0], 0.01);
}

// The ids the trace's "m" entries gave each name, and every id a "g"
// entry listed as gone.
struct CardTrace {
  std::map<std::string, std::uint32_t> ids;
  std::set<std::uint32_t> gone;
};

CardTrace read_card_trace(const std::filesystem::path& trace) {
  std::ifstream in(trace);
  CardTrace out;
  for (std::string line; std::getline(in, line);) {
    const json::Value v = json::parse(line).value_or(nullptr);
    for (const json::Value& m : v.value("m", json::Value::array()))
      out.ids[m["nm"].get<std::string>()] = m["id"].get<std::uint32_t>();
    for (const json::Value& g : v.value("g", json::Value::array()))
      out.gone.insert(g.get<std::uint32_t>());
  }
  return out;
}

// A card built anew under another key at the other side of the window
// flies there from where the old card was drawn: the window's pictures
// show it on its way and never going back, and the trace lists the old
// card gone and defines the new one.
TEST(TraceWindowOnX, AMatchedCardFliesFromWhereTheOldCardWasDrawn) {
  TraceWindowRun run;
  start_trace_window(run, TraceWindowMode::Flies);
  if (::testing::Test::HasFatalFailure()) return;
  std::this_thread::sleep_for(1000ms);
  run.server->click(1);
  std::vector<int> edges;
  for (int grab = 0; grab < 30; ++grab) {
    if (auto picture = run.server->grab(run.window)) edges.push_back(box_left_edge(*picture));
    std::this_thread::sleep_for(20ms);
  }
  std::this_thread::sleep_for(800ms);
  if (auto picture = run.server->grab(run.window)) edges.push_back(box_left_edge(*picture));
  run.server->send_close(run.window);
  ASSERT_EQ(wait_trace_window(run.child), 0);

  std::set<int> between;
  for (const int edge : edges)
    if (edge > 22 && edge < 358) between.insert(edge);
  EXPECT_GE(between.size(), 1u) << box_edges_text(edges);
  std::erase(edges, -1);
  EXPECT_TRUE(std::ranges::is_sorted(edges)) << box_edges_text(edges);
  ASSERT_FALSE(edges.empty());
  EXPECT_EQ(edges.back(), 360) << box_edges_text(edges);
  const CardTrace trace = read_card_trace(run.dir / "T.jsonl");
  const auto first = std::ranges::find_if(
      trace.ids, [](const auto& entry) { return entry.first.ends_with("content/card-0"); });
  const auto second = std::ranges::find_if(
      trace.ids, [](const auto& entry) { return entry.first.ends_with("content/card-1"); });
  ASSERT_NE(first, trace.ids.end());
  ASSERT_NE(second, trace.ids.end());
  EXPECT_TRUE(trace.gone.contains(first->second));
  EXPECT_FALSE(trace.gone.contains(second->second));
}

// Where a colour begins and ends on row `y`: [first, last + 1), or none.
std::optional<std::pair<int, int>> colour_span(const RgbaImage& picture, std::uint32_t y,
                                               bool (*is)(const std::uint8_t*)) {
  std::optional<std::pair<int, int>> span;
  for (std::uint32_t x = 0; x < picture.width && y < picture.height; ++x) {
    if (!is(&picture.pixels[(std::size_t{y} * picture.width + x) * 4])) continue;
    if (!span) span = std::pair<int, int>{static_cast<int>(x), static_cast<int>(x) + 1};
    span->second = static_cast<int>(x) + 1;
  }
  return span;
}

bool is_label_yellow(const std::uint8_t* p) {
  return p[0] > 200 && p[1] > 200 && p[2] < 140;
}

bool is_bar_grey(const std::uint8_t* p) {
  const auto near = [](int a, int b) { return a - b < 6 && b - a < 6; };
  return p[0] > 90 && p[0] < 210 && near(p[0], p[1]) && near(p[1], p[2]);
}

// A bar that holds its landing, widened from 100 to 300 points: the window
// shows it 300 wide from the first picture after the press, its label
// where it was drawn at first, and then both moving left home together,
// never back.
TEST(TraceWindowOnX, AHeldBarTakesItsWidthAtOnceAndItsLabelMovesHome) {
  TraceWindowRun run;
  start_trace_window(run, TraceWindowMode::Holds);
  if (::testing::Test::HasFatalFailure()) return;
  std::this_thread::sleep_for(1000ms);
  const auto label_row = [&] {
    auto picture = run.server->grab(run.window);
    return picture ? colour_span(*picture, 155, is_label_yellow) : std::nullopt;
  };
  const std::optional<std::pair<int, int>> before = label_row();
  ASSERT_TRUE(before);
  EXPECT_EQ(before->first, 200);
  run.server->click(1);
  struct Seen {
    int label = 0;
    int bar_width = 0;
  };
  std::vector<Seen> seen;
  std::string text = "label left edges and bar widths seen:";
  for (int grab = 0; grab < 40; ++grab) {
    if (auto picture = run.server->grab(run.window)) {
      const auto label = colour_span(*picture, 155, is_label_yellow);
      const auto bar = colour_span(*picture, 185, is_bar_grey);
      if (label && bar) {
        seen.push_back({label->first, bar->second - bar->first});
        text += " " + std::to_string(label->first) + "/" + std::to_string(seen.back().bar_width);
      }
    }
    std::this_thread::sleep_for(15ms);
  }
  std::this_thread::sleep_for(800ms);
  const std::optional<std::pair<int, int>> after = label_row();
  run.server->send_close(run.window);
  ASSERT_EQ(wait_trace_window(run.child), 0);

  ASSERT_TRUE(after);
  EXPECT_EQ(after->first, 100);
  // Pictures before the window drew the press still show the narrow bar.
  std::erase_if(seen, [](const Seen& s) { return s.bar_width <= 101; });
  ASSERT_FALSE(seen.empty()) << text;
  for (const Seen& s : seen)
    EXPECT_NEAR(s.bar_width, 300, 1) << text;
  // The first picture of the wide bar has the label nearer where it was
  // than home: it did not jump with the bar's new place. How near depends
  // on how fast the server answers.
  EXPECT_GT(seen.front().label, 150) << text;
  std::vector<int> labels;
  for (const Seen& s : seen)
    labels.push_back(s.label);
  EXPECT_TRUE(std::ranges::is_sorted(labels, std::greater<>())) << text;
  std::set<int> between;
  for (const int l : labels)
    if (l > 101 && l < 199) between.insert(l);
  EXPECT_GE(between.size(), 1u) << text;
}

// Where a colour begins on column `x`, or none.
std::optional<int> colour_top(const RgbaImage& picture, std::uint32_t x,
                              bool (*is)(const std::uint8_t*)) {
  for (std::uint32_t y = 0; y < picture.height && x < picture.width; ++y)
    if (is(&picture.pixels[(std::size_t{y} * picture.width + x) * 4])) return static_cast<int>(y);
  return std::nullopt;
}

// The channels the trace's "tk" entries saw moving for the element whose
// name ends with `name`.
std::set<std::string> traced_tracks(const std::filesystem::path& trace, std::string_view name) {
  std::ifstream in(trace);
  std::optional<std::uint32_t> id;
  std::set<std::string> channels;
  for (std::string line; std::getline(in, line);) {
    const json::Value v = json::parse(line).value_or(nullptr);
    for (const json::Value& m : v.value("m", json::Value::array()))
      if (m["nm"].get<std::string>().ends_with(name)) id = m["id"].get<std::uint32_t>();
    for (const json::Value& t : v.value("tk", json::Value::array()))
      if (id && t[0].is_number() && t[0] == *id) channels.insert(t[1].get<std::string>());
  }
  return channels;
}

// A row of a growing list whose content moves down within it: the content
// slides there by its offset, seen in the window going down and never
// back, and in the trace as an offset track of that content.
TEST(TraceWindowOnX, ContentMovedWithinAGrowingListsRowSlidesThere) {
  TraceWindowRun run;
  start_trace_window(run, TraceWindowMode::Slides);
  if (::testing::Test::HasFatalFailure()) return;
  std::this_thread::sleep_for(1000ms);
  const auto body_top = [&]() -> std::optional<int> {
    auto picture = run.server->grab(run.window);
    return picture ? colour_top(*picture, 115, is_label_yellow) : std::nullopt;
  };
  const std::optional<int> before = body_top();
  run.server->click(1);
  std::string text = "tops seen:";
  std::vector<int> tops;
  for (int grab = 0; grab < 40; ++grab) {
    if (const auto top = body_top()) {
      tops.push_back(*top);
      text += " " + std::to_string(*top);
    }
    std::this_thread::sleep_for(15ms);
  }
  std::this_thread::sleep_for(800ms);
  const std::optional<int> after = body_top();
  run.server->send_close(run.window);
  ASSERT_EQ(wait_trace_window(run.child), 0);

  ASSERT_TRUE(before && after);
  EXPECT_EQ(*before, 130);
  EXPECT_EQ(*after, 150) << text;
  EXPECT_TRUE(std::ranges::is_sorted(tops)) << text;
  std::set<int> between;
  for (const int top : tops)
    if (top > 131 && top < 149) between.insert(top);
  EXPECT_GE(between.size(), 1u) << text;
  EXPECT_TRUE(
      traced_tracks(run.dir / "T.jsonl", "content/rows/second/second-body").contains("offset"));
}

// The frame lines' times, in milliseconds from the trace's start, and the
// first line where the marker shows its live opacity of 0.5.
struct TickTrace {
  std::vector<double> times;
  std::optional<std::size_t> marker_moved;
};

TickTrace read_tick_trace(const std::filesystem::path& trace) {
  std::ifstream in(trace);
  TickTrace out;
  std::optional<std::uint32_t> marker;
  for (std::string line; std::getline(in, line);) {
    const json::Value v = json::parse(line).value_or(nullptr);
    if (!v.contains("t")) continue;
    for (const json::Value& m : v.value("m", json::Value::array()))
      if (m["nm"].get<std::string>().ends_with("content/marker"))
        marker = m["id"].get<std::uint32_t>();
    for (const json::Value& e : v.value("e", json::Value::array()))
      if (marker && e[0] == *marker && e[5].get<double>() == 0.5 && !out.marker_moved)
        out.marker_moved = out.times.size();
    out.times.push_back(v["t"].get<double>());
  }
  return out;
}

// A live-bound label that ticks at 10 Hz draws a frame for each tick and
// none once the ticks stop: the latch comes to rest, and the trace grows by
// no line in the quiet 1.5 s before the marker's one change.
TEST(TraceWindowOnX, ALiveLabelDrawsWhileItTicksAndNothingOnceItStops) {
  TraceWindowRun run;
  start_trace_window(run, TraceWindowMode::Ticks);
  if (::testing::Test::HasFatalFailure()) return;
  std::this_thread::sleep_for(1s);
  run.server->click(1);
  // The label's pixels change while it ticks.
  std::set<std::vector<std::uint8_t>> labels;
  for (int grab = 0; grab < 8; ++grab) {
    std::this_thread::sleep_for(120ms);
    if (auto picture = run.server->grab(run.window)) {
      std::vector<std::uint8_t> row;
      for (std::uint32_t y = 20; y < 40 && y < picture->height; ++y)
        for (std::uint32_t x = 120; x < 320 && x < picture->width; ++x)
          row.push_back(picture->pixels[(std::size_t{y} * picture->width + x) * 4]);
      labels.insert(std::move(row));
    }
  }
  EXPECT_GE(labels.size(), 3u) << "the label showed too few of its ticks";
  std::this_thread::sleep_for(4s);
  run.server->send_close(run.window);
  ASSERT_EQ(wait_trace_window(run.child), 0);

  const TickTrace trace = read_tick_trace(run.dir / "T.jsonl");
  const std::vector<double>& times = trace.times;
  ASSERT_TRUE(trace.marker_moved) << "the marker's change never reached the trace";
  // The line before the marker's change is the last the ticks drew: the
  // quiet 1.5 s between them holds no line.
  const std::size_t quiet_end = *trace.marker_moved;
  ASSERT_GE(quiet_end, 1u);
  const double quiet_ms = times[quiet_end] - times[quiet_end - 1];
  EXPECT_GT(quiet_ms, 1300.0) << "the trace grew while the label stood still";
  EXPECT_LT(quiet_ms, 4000.0);
  // The marker's change and the quiet pass after it; a latch that never
  // rested would keep writing lines until the close.
  EXPECT_LE(times.size() - quiet_end, 3u) << "lines after the marker's change";
  // Every tick drew a frame before the quiet stretch.
  EXPECT_GE(quiet_end, static_cast<std::size_t>(kLabelTicks));
}

}  // namespace
}  // namespace tarn
