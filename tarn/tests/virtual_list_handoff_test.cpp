// A chat-like list that sticks to its end grows into the composer below
// it: the list hands the composer's motion to the new row, so the
// composer's top stays on the row's bottom while the row grows in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/motion/apply_growth_state.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/testing/child_window.h"
#include "tarn/tests/clocked_window.h"
#include "tarn/tests/forked_window.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"
#include "testing/xvfb.h"

namespace tarn {
namespace {

constexpr float kMessage = 30.0f;

std::string message_key(std::uint64_t i) {
  return "msg-" + std::to_string(i);
}

constexpr Color kSending{0.3f, 0.3f, 0.8f, 1.0f};

// A column of a stick-to-end pane of `count` messages, as tall as they are
// up to 200 points, over a composer that takes the rest of the window.
// With `marks_newest`, the newest message shows as still sending.
El chat(std::uint64_t count, bool marks_newest = false) {
  El list = El{}.key("chat").column().virtualize().growth(GrowthSpec{}).virtual_rows(
      count,
      [count, marks_newest](std::uint64_t i) {
        const bool sending = marks_newest && i + 1 == count;
        return El{}
            .height(Dimension::points(kMessage))
            .flex_shrink(0.0f)
            .background(sending ? kSending
                                : Color{0.2f, 0.3f, 0.4f + 0.01f * static_cast<float>(i), 1.0f});
      },
      message_key, true);
  return El{}
      .key("root")
      .column()
      .width(Dimension::points(400))
      .height(Dimension::points(600))
      .child(El{}.key("pane")
                 .column()
                 .max_height(Dimension::points(200))
                 .scroll_vertical()
                 .stick_to_end()
                 .clip()
                 .child(std::move(list)))
      .child(El{}.key("composer").flex(1.0f).background(Color{0.9f, 0.8f, 0.1f, 1.0f}));
}

struct ChatWindow : test::ViewWindow {
  explicit ChatWindow(bool marks_newest = false) {
    view = [this, marks_newest] { return chat(count, marks_newest); };
    show();
  }
  // The next message, sent by a handler at urgency 1 that hands the list
  // over to it with a list request of `kind`.
  void send(bool hand_off, std::uint8_t kind = 0) {
    ++count;
    rt->commit.dirty = 1;
    rt->pending.urgency = 1;
    if (hand_off) rt->pending.hand_off_to_row("chat", message_key(count - 1), "composer", kind);
    frame();
  }
  [[nodiscard]] Vec4 drawn(std::string_view key) const {
    return rt->paint.display_list.painted_bounds[index_of(key)];
  }
  [[nodiscard]] const GrowthState& growth() const {
    return rt->motion.growth_states.at(node("chat")->node_id);
  }
  std::uint64_t count = 3;
};

// How far the composer's drawn top lies from the pane's drawn bottom.
float seam(const ChatWindow& w) {
  const Vec4 pane = w.drawn("pane");
  return w.drawn("composer").y - (pane.y + pane.w);
}

TEST(VirtualListHandoff, TheComposerFollowsTheGrowingRowWithoutAJump) {
  ChatWindow w;
  ASSERT_NEAR(w.drawn("composer").y, 3 * kMessage, 0.01f);
  w.send(true);
  ASSERT_TRUE(w.growth().handoff.has_value()) << "the list hands over to the new row";
  EXPECT_EQ(w.growth().handoff->rows.size(), 2u) << "the pane and the composer were displaced";
  float last_top = w.drawn("composer").y;
  EXPECT_NEAR(last_top, 3 * kMessage, 1.0f) << "at the hand-off the composer is where it was";
  int frames = 0;
  for (; frames < 120 && w.growth().handoff; ++frames) {
    w.frame();
    const Vec4 row = w.drawn(message_key(3));
    const float top = w.drawn("composer").y;
    EXPECT_NEAR(seam(w), 0.0f, 0.02f) << "frame " << frames;
    // Both are drawn on whole pixels.
    EXPECT_NEAR(top, row.y + row.w, 1.0f) << "the composer sits on the row, frame " << frames;
    EXPECT_GE(top, last_top - 0.01f) << "the composer only moves down, frame " << frames;
    last_top = top;
  }
  EXPECT_GT(frames, 10) << "the row grew over several frames";
  EXPECT_FALSE(w.growth().handoff.has_value()) << "the hand-off ends once the row has grown";
  w.settle();
  EXPECT_NEAR(w.drawn("composer").y, 4 * kMessage, 0.01f);
  EXPECT_NEAR(w.drawn("composer").w, 600 - 4 * kMessage, 0.01f);
}

// Without the hand-off the urgent commit places everything at once: the
// row shows at its full height in the first frame, with no growth to hand
// anything to.
TEST(VirtualListHandoff, WithoutItTheUrgentCommitPlacesTheRowAtOnce) {
  ChatWindow w;
  w.send(false);
  EXPECT_NEAR(w.drawn(message_key(3)).w, kMessage, 0.01f);
  EXPECT_NEAR(w.drawn("composer").y, 4 * kMessage, 0.01f);
}

// The cases in which no hand-off is made: no request, an urgency other
// than 1, a trailing element that does not follow the pane, a row key the
// list does not hold.
TEST(VirtualListHandoff, IsMadeOnlyForARequestedRowGrowingIntoTheElementBelow) {
  struct Case {
    const char* name;
    std::uint8_t urgency;
    bool request;
    std::string row;
    std::string position;
  };
  const Case cases[] = {
      {"no request", 1, false, "msg-3", "composer"},
      {"urgency 0", 0, true, "msg-3", "composer"},
      {"urgency 2", 2, true, "msg-3", "composer"},
      {"the pane is not above it", 1, true, "msg-3", "chat"},
      {"no such row", 1, true, "msg-9", "composer"},
      {"an old row", 1, true, "msg-0", "composer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChatWindow w;
    ++w.count;
    w.rt->commit.dirty = 1;
    w.rt->pending.urgency = c.urgency;
    if (c.request) w.rt->pending.hand_off_to_row("chat", c.row, c.position);
    w.frame();
    EXPECT_FALSE(w.growth().handoff.has_value());
  }
}

// A message that still grows when the next one arrives turns from
// sending to sent in that urgent commit. Under a hand-off whose list
// request asks for the moving rows (kind 1) the row is a growing row and
// its colour moves; otherwise the urgent commit sets it at once.
TEST(VirtualListHandoff, ARowStillGrowingUnderAFollowRequestMovesItsColour) {
  struct Case {
    const char* name;
    std::uint8_t kind;
    bool hand_off;
    bool colour_moves;
  };
  const Case cases[] = {
      {"a request for the moving rows", 1, true, true},
      {"a plain hand-off", 0, true, false},
      {"no hand-off", 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChatWindow w(true);
    w.send(true, c.kind);
    w.frame();
    w.frame();
    const std::uint64_t id = w.node(message_key(3))->node_id;
    ASSERT_FALSE(row_follower_settled(w.rt->motion.growth_followers.at(id)))
        << "the message still grows";
    w.send(c.hand_off, c.kind);
    const std::optional<Color> shown =
        w.rt->motion.scene.color(id, prop_of(MotionChannel::FillColor));
    ASSERT_TRUE(shown.has_value());
    const Color sent{0.2f, 0.3f, 0.43f, 1.0f};
    EXPECT_EQ(std::fabs(shown->b - sent.b) > 0.01f, c.colour_moves)
        << "shown blue " << shown->b << ", sent " << sent.b << ", sending " << kSending.b;
  }
}

// Which messages the pane shows, and which lie beside the composer: a
// handler asks once, and each frame answers from what the last paint drew;
// a commit no paint has drawn yet answers nothing.
TEST(RowWindow, AnswersTheListsChildrenThatOverlapTheWindowAsLastDrawn) {
  using Keys = std::vector<std::optional<std::string>>;
  struct Case {
    const char* name;
    std::uint64_t count;
    std::string window;
    Keys shown;
  };
  const Case cases[] = {
      {"the pane over its three messages", 3, "pane", {"msg-0", "msg-1", "msg-2"}},
      {"the pane scrolled to the end of nine", 9, "pane",
       {"msg-2", "msg-3", "msg-4", "msg-5", "msg-6", "msg-7", "msg-8"}},
      {"the composer below the list", 3, "composer", {}},
      {"no such window", 3, "footer", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChatWindow w;
    w.count = c.count;
    w.show();
    w.rt->pending.watch_row_window("shown", "chat", c.window);
    w.frame();
    w.frame();
    const HandlerCx cx = w.rt->new_handler_cx();
    ASSERT_NE(cx.row_window("shown"), nullptr) << "the request is the runtime's";
    EXPECT_EQ(*cx.row_window("shown"), c.shown);
    EXPECT_EQ(cx.row_window("other"), nullptr);
  }
}

TEST(RowWindow, ACommitNotYetDrawnAnswersNothing) {
  ChatWindow w;
  w.rt->pending.watch_row_window("shown", "chat", "pane");
  w.frame();
  w.frame();
  const RowWindowRequests& requests = w.rt->motion.row_windows.requests;
  ASSERT_EQ(requests.at("shown").result.size(), 3u);
  HandlerCx cx = w.rt->new_handler_cx();
  w.rt->build_and_commit(w.hooks, cx, {});
  w.frame();
  EXPECT_TRUE(requests.at("shown").result.empty()) << "the frame began before a paint of the tree";
  w.frame();
  EXPECT_EQ(requests.at("shown").result.size(), 3u) << "once painted, the answer is back";
}

// A chat whose messages arrive from outside: F6 stands for the network and
// queues one, which the application's next tick adds at urgency 1 with the
// hand-off to the newest, asking for the rows that still move, as a
// handler of incoming messages would; the newest shows as sending. F5 asks
// which messages the pane shows; F7 writes that answer, one key a line,
// into `shown_file`.
struct ArrivingMessages {
  std::uint64_t count = 3;
  std::uint64_t queued = 0;
  std::string shown_file;

  bool key(const KeyEvent& event, HandlerCx& cx) {
    if (event.key.kind != Key::Kind::Function) return false;
    if (event.key.function == 5) {
      cx.watch_row_window("shown", "chat", "pane");
      return true;
    }
    if (event.key.function == 7) {
      std::ofstream out(shown_file);
      if (const std::vector<std::optional<std::string>>* shown = cx.row_window("shown"))
        for (const std::optional<std::string>& key : *shown)
          out << key.value_or("-") << "\n";
      out << "end\n";
      return true;
    }
    if (event.key.function != 6) return false;
    ++queued;
    cx.timers.push_back(std::chrono::milliseconds(1));
    return true;
  }
  bool tick(HandlerCx& cx) {
    if (queued == 0) return false;
    count += std::exchange(queued, 0);
    cx.urgency = 1;
    cx.hand_off_to_row("chat", message_key(count - 1), "composer", 1);
    return true;
  }
};

// The composer's top in a grab down the middle column, and the bottom of
// the messages above it: the first yellow row and the last blue row before
// it; -1 when either is missing.
struct Seam {
  int message_bottom = -1;
  int composer_top = -1;
};
Seam seam_in(const RgbaImage& image) {
  Seam seam;
  const std::uint32_t x = image.width / 2;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
    if (p[0] > 200 && p[1] > 170 && p[2] < 90) {
      seam.composer_top = static_cast<int>(y);
      return seam;
    }
    if (p[2] > 90 && p[2] > p[0] + 40) seam.message_bottom = static_cast<int>(y);
  }
  return seam;
}

// In a real window under Xvfb, a message arrives: grabbed frame after
// frame, the composer's top stays on the last message's bottom while that
// message grows in, so the composer moves down step by step and never
// jumps ahead of the row.
// The seam once the window shows its first frame: it maps before that
// frame's copy reaches it, and until then a grab shows no composer.
Seam first_frame_seam(::testing::Xvfb& server, std::uint64_t window) {
  Seam seam;
  (void)::testing::wait_until(
      [&] {
        base::Result<RgbaImage> shown = server.grab(window);
        seam = shown ? seam_in(*shown) : Seam{};
        return seam.composer_top >= 0;
      },
      std::chrono::seconds(10));
  return seam;
}

// The chat window in a child process under its own Xvfb, waited for until
// it shows its first frame, the pointer over it; closed, and its process
// waited for, when the test ends.
struct ChatOnX {
  explicit ChatOnX(const std::filesystem::path& shown_file = "/dev/null") {
    if (!test::start_and_fork(800, 800, server, child)) return;
    if (child == 0) {
      auto chat_state = std::make_shared<ArrivingMessages>();
      chat_state->shown_file = shown_file.string();
      testing::run_child_window(
          server->display(),
          {"tarn hand-off window", 400.0f, 600.0f,
           [chat_state] { return chat(chat_state->count, true); }},
          {{},
           [chat_state](const KeyEvent& e, HandlerCx& cx) { return chat_state->key(e, cx); },
           [chat_state](double, HandlerCx& cx) { return chat_state->tick(cx); }});
    }
    const auto found = server->find_window("tarn hand-off window", std::chrono::seconds(30));
    if (!found || !server->wait_mapped(*found)) {
      ADD_FAILURE() << "the window never showed";
      return;
    }
    window = *found;
    first = first_frame_seam(*server, window);
    server->move_pointer_in(window, 200, 400);
  }
  ~ChatOnX() {
    if (child <= 0) return;
    if (window != 0) server->send_close(window);
    EXPECT_EQ(testing::wait_child_exit(child), 0);
  }
  [[nodiscard]] bool ready() const { return window != 0; }

  std::unique_ptr<::testing::Xvfb> server;
  pid_t child = -1;
  std::uint64_t window = 0;
  // Where the first frame drew the seam.
  Seam first;
};

TEST(VirtualListHandoffOnX, TheComposerSitsOnTheGrowingMessageInEveryFrame) {
  using namespace std::chrono_literals;
  ChatOnX x;
  ASSERT_TRUE(x.ready());
  ASSERT_EQ(x.first.composer_top, 3 * static_cast<int>(kMessage)) << "the first frame";
  ::testing::Xvfb* server = x.server.get();
  server->tap_key("F6");
  std::vector<Seam> seams;
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < until) {
    base::Result<RgbaImage> shown = server->grab(x.window);
    ASSERT_TRUE(shown) << shown.error();
    seams.push_back(seam_in(*shown));
    if (seams.back().composer_top == 4 * static_cast<int>(kMessage) && seams.size() > 3 &&
        seams[seams.size() - 2].composer_top == seams.back().composer_top)
      break;
  }
  std::set<int> tops;
  int last_top = 3 * static_cast<int>(kMessage);
  for (std::size_t i = 0; i < seams.size(); ++i) {
    const Seam& s = seams[i];
    tops.insert(s.composer_top);
    EXPECT_EQ(s.composer_top, s.message_bottom + 1) << "grab " << i << ": a gap or an overlap";
    EXPECT_GE(s.composer_top, last_top) << "grab " << i << ": the composer moved back up";
    last_top = s.composer_top;
  }
  EXPECT_EQ(last_top, 4 * static_cast<int>(kMessage)) << "the message grew to its height";
  EXPECT_GE(tops.size(), 4u) << "the composer moved down over several frames, not at once";
}

// In the real window, a key handler asks which messages the pane shows
// and reads the answer a frame later: the three messages, and after six
// more have arrived the pane's last seven, the topmost cut by its edge.
TEST(VirtualListHandoffOnX, AKeyHandlerReadsWhichMessagesThePaneShows) {
  using namespace std::chrono_literals;
  ::testing::TempFolder folder;
  const std::filesystem::path shown_file = folder.path() / "shown";
  ChatOnX x(shown_file);
  ASSERT_TRUE(x.ready());
  ::testing::Xvfb* server = x.server.get();
  server->tap_key("F5");
  const auto shown = [&] {
    std::filesystem::remove(shown_file);
    server->tap_key("F7");
    std::string got;
    (void)::testing::wait_until(
        [&] {
          std::ifstream in(shown_file);
          got.assign(std::istreambuf_iterator<char>(in), {});
          return got.ends_with("end\n");
        },
        2s);
    return got;
  };
  // The answers come from the frames after the one that took the request,
  // and after the one that drew the last message.
  const auto shown_until = [&](const std::string& want) {
    std::string last;
    (void)::testing::wait_until(
        [&] {
          last = shown();
          return last == want;
        },
        20s);
    return last;
  };
  EXPECT_EQ(shown_until("msg-0\nmsg-1\nmsg-2\nend\n"), "msg-0\nmsg-1\nmsg-2\nend\n");
  for (int i = 0; i < 6; ++i) {
    server->tap_key("F6");
    std::this_thread::sleep_for(50ms);
  }
  const std::string last_seven = "msg-2\nmsg-3\nmsg-4\nmsg-5\nmsg-6\nmsg-7\nmsg-8\nend\n";
  EXPECT_EQ(shown_until(last_seven), last_seven);
}

// In the real window a message still growing when the next arrives turns
// from sending to sent: grabbed frame after frame, its colour passes
// through shades between the two instead of jumping.
TEST(VirtualListHandoffOnX, AGrowingMessageTurnsSentThroughItsShades) {
  using namespace std::chrono_literals;
  ChatOnX x;
  ASSERT_TRUE(x.ready());
  ::testing::Xvfb* server = x.server.get();
  server->tap_key("F6");
  std::this_thread::sleep_for(60ms);
  server->tap_key("F6");
  // The blue of message 3's top rows as the screen shows it (sRGB): 231
  // while sending, 176 once sent.
  constexpr int kSentBlue = 176;
  // Within a level of it, as the conversion rounds.
  const auto shows_sent = [](const std::set<int>& seen) {
    return seen.lower_bound(kSentBlue - 1) != seen.upper_bound(kSentBlue + 1);
  };
  std::set<int> blues;
  const auto until = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < until) {
    if (const std::optional<std::uint32_t> at = server->pixel(x.window, 200, 3 * kMessage + 2))
      blues.insert(static_cast<int>(*at & 0xff));
    if (shows_sent(blues) && blues.size() > 2) break;
  }
  EXPECT_TRUE(shows_sent(blues)) << "the message shows as sent";
  EXPECT_TRUE(std::ranges::any_of(blues, [](int b) { return b > kSentBlue + 6 && b < 225; }))
      << "no shade between sending and sent: " << ::testing::PrintToString(blues);
}

}  // namespace
}  // namespace tarn
