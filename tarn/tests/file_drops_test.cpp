/*
 * Tests files dragged in from outside the window, from choosing the target element to the handlers
 * that run. A small scene gives three nodes different drop handlers, and each handler writes a
 * line to a shared log. Reports such as a drag starting, moving, leaving or dropping only queue
 * events; the scene's `deliver` dispatches them as a frame would, so the tests alternate reports
 * and deliveries and then compare the whole log. Two tests look up the target key directly,
 * without dispatching anything.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/dispatch.h"
#include "tarn/runtime/input/file_drops.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::handlers_of;
using test::make_runtime;
using test::paint_hit;
using Log = std::vector<std::string>;
using Paths = std::vector<std::filesystem::path>;

// Joins file names without their directories: the two paths of `kClipAndPicture` read "clip
// one.mp4,b.png".
std::string file_drop_names(const Paths& paths) {
  std::string names;
  for (const std::filesystem::path& p : paths)
    names += (names.empty() ? "" : ",") + p.filename().string();
  return names;
}

std::string file_drop_point(const HandlerCx& cx) {
  // Without a drop point the line gets no suffix, which is why the expected "hover off" lines end
  // there.
  if (!cx.drop_point) return "";
  return fmt::format(" at {},{} in {},{}", cx.drop_point->local.x, cx.drop_point->local.y,
                     cx.drop_point->window.x, cx.drop_point->window.y);
}

// With both flags false, only the two rejection handlers are set. The scene's root uses this to
// refuse every path and still log it.
DropHandlers file_drop_handlers(std::string name, bool with_files, bool with_move) {
  DropHandlers h;
  if (with_files) {
    h.on_drop_files = shared_typed_handler<void(const Paths&, HandlerCx&)>(
        [name](Log& log, const Paths& paths, HandlerCx& cx) {
          log.push_back(name + " files " + file_drop_names(paths) + file_drop_point(cx));
        });
    h.on_drop_hover = shared_typed_handler<void(bool, HandlerCx&)>(
        [name](Log& log, bool entering, HandlerCx& cx) {
          log.push_back(name + " hover " + (entering ? "on" : "off") + file_drop_point(cx));
        });
  }
  h.on_drop_rejected = shared_typed_handler<void(const Paths&, HandlerCx&)>(
      [name](Log& log, const Paths& paths, HandlerCx&) {
        log.push_back(name + " rejected " + file_drop_names(paths));
      });
  h.on_drop_rejected_hover =
      shared_typed_handler<void(bool, HandlerCx&)>([name](Log& log, bool entering, HandlerCx&) {
        log.push_back(name + " rejected hover " + (entering ? "on" : "off"));
      });
  if (with_move) {
    h.on_drop_move = shared_typed_handler<void(const Point&, const Point&, HandlerCx&)>(
        [name](Log& log, const Point& local, const Point& window, HandlerCx&) {
          log.push_back(
              fmt::format("{} move {},{} in {},{}", name, local.x, local.y, window.x, window.y));
        });
  }
  return h;
}

// "videos" (100, 100, 200 x 100) takes `.mp4` files and holds a button;
// "picky" beside it takes nothing and has no rejected handlers, so drags
// over it fall through to the content root, which rejects every path but
// hears about them.
struct FileDropScene {
  FileDropScene() : rt(make_runtime(800, 600)), hooks(testing::ScriptedHooks::of(log)) {
    root = add_node(*rt, std::nullopt, "root");
    videos = add_node(*rt, root, "videos");
    button = add_node(*rt, videos, "button");
    picky = add_node(*rt, root, "picky");
    rt->tree.content_root = root;
    handlers_of(*rt, button).on_press = shared_typed_handler<void(HandlerCx&)>([](Log&) {});
    DropHandlers taking = file_drop_handlers("videos", true, true);
    // The filter judges paths one by one, so a mixed drop is split: the .mp4 goes to
    // `on_drop_files` and the rest to `on_drop_rejected`.
    taking.drop_filter = base::Rc<std::function<bool(const std::filesystem::path&)>>::make(
        [](const std::filesystem::path& p) { return p.extension() == ".mp4"; });
    handlers_of(*rt, videos).rare_mut().drop = taking;
    DropHandlers refusing;
    // A files handler makes "picky" a candidate for drops, while the filter below refuses every
    // path. This tests the fall-through of an element that could take files but wants none of
    // these.
    refusing.on_drop_files = taking.on_drop_files;
    refusing.drop_filter = base::Rc<std::function<bool(const std::filesystem::path&)>>::make(
        [](const std::filesystem::path&) { return false; });
    handlers_of(*rt, picky).rare_mut().drop = refusing;
    DropHandlers window = file_drop_handlers("root", false, false);
    handlers_of(*rt, root).rare_mut().drop = window;
    // Parents are painted before their children, so the button's rectangle lies over "videos" and
    // a point such as (130, 125) hits both.
    paint_hit(*rt, root, Rect{0, 0, 800, 600});
    paint_hit(*rt, videos, Rect{100, 100, 200, 100});
    paint_hit(*rt, button, Rect{120, 120, 40, 20});
    paint_hit(*rt, picky, Rect{400, 100, 100, 100});
  }

  // Delivers what the host's reports queued, as the next frame does.
  void deliver() {
    // The exchange empties the runtime's queue before dispatch, so an event queued by a handler
    // would wait for the next delivery and not disturb this loop.
    for (QueuedInput& q : std::exchange(rt->frame_state.file_drops, {})) {
      HandlerCx frame;
      dispatch_input_event(dispatch_entry_records(*rt), hooks, std::move(q.event), frame);
    }
  }

  // Declared before `hooks`, which is built from it; members are initialised in declaration order,
  // whatever the constructor's list says.
  Log log;
  std::unique_ptr<Runtime> rt;
  testing::ScriptedHooks hooks;
  std::uint32_t root = 0, videos = 0, button = 0, picky = 0;
};

// One path that "videos" accepts and one that it rejects, so a single drop exercises both
// handlers.
const Paths kClipAndPicture = {"/tmp/clip one.mp4", "/tmp/b.png"};

TEST(FileDrops, TargetsFollowTheElementsThatTakeThePaths) {
  struct Case {
    const char* name;
    Paths paths;
    std::optional<Point> point;
    std::optional<std::string> target;
    bool accepted = false;
  };
  // The window is 800 x 600 and its far edges are exclusive: y = 600 is already outside, as is x =
  // -1. A NaN coordinate compares false with every bound and must give no target. A missing point
  // is different: it falls back to the content root.
  const std::vector<Case> cases = {
      {"over the element", kClipAndPicture, Point{150, 180}, "root/videos", true},
      {"over its button: the element above takes it", kClipAndPicture, Point{130, 125},
       "root/videos", true},
      {"pictures alone are rejected where the element hears of them",
       {"/tmp/b.png"},
       Point{150, 180},
       "root/videos",
       false},
      {"an element that rejects all and hears nothing passes to the root", kClipAndPicture,
       Point{450, 150}, "root", false},
      {"no point: the content root", kClipAndPicture, std::nullopt, "root", false},
      {"left of the window", kClipAndPicture, Point{-1, 150}, std::nullopt},
      {"below the window", kClipAndPicture, Point{10, 600}, std::nullopt},
      {"a NaN point", kClipAndPicture, Point{std::nanf(""), 10}, std::nullopt},
  };
  FileDropScene s;
  for (const Case& c : cases) {
    const std::optional<DropTargetKey> key =
        drop_target_key(hit_records(*s.rt), s.rt->metrics, c.paths, c.point);
    // Checked before the key is read; cases that expect no target then stop at the `continue`.
    ASSERT_EQ(key.has_value(), c.target.has_value()) << c.name;
    if (!key) continue;
    EXPECT_EQ(key->path, *c.target) << c.name;
    EXPECT_EQ(key->accepted, c.accepted) << c.name;
  }
}

TEST(FileDrops, AModalLeavesOnlyItsOwnRootAsTarget) {
  FileDropScene s;
  // The mask holds one byte per node, sized from the tree, and only "picky" is marked as inside
  // the modal.
  std::vector<std::uint8_t> mask(s.rt->tree.nodes.size(), 0);
  mask[s.picky] = 1;
  s.rt->modal.mask = mask;
  s.rt->modal.trap_root = s.picky;
  EXPECT_FALSE(drop_target_key(hit_records(*s.rt), s.rt->metrics, kClipAndPicture, Point{150, 180}))
      << "outside the modal";
  EXPECT_FALSE(drop_target_key(hit_records(*s.rt), s.rt->metrics, kClipAndPicture, std::nullopt))
      << "without a point, nothing while a modal is open";
}

TEST(FileDrops, HoverMovesAndDropReachTheHandlersInOrder) {
  FileDropScene s;
  // The hover tells the element where the drag came in, and moves it there.
  s.rt->start_external_drag(kClipAndPicture, Point{150, 180});
  s.deliver();
  // Two reports before a frame make one move, at the last point.
  EXPECT_TRUE(s.rt->drag_over(Point{160, 180}));
  // False means no new event was queued, not that the point was ignored: the pending move takes it
  // over, so the log shows 70,90.
  EXPECT_FALSE(s.rt->drag_over(Point{170, 190}));
  s.deliver();
  EXPECT_FALSE(s.rt->drag_over(Point{170, 190})) << "the point did not change";
  s.rt->end_external_drag(kClipAndPicture, Point{170, 190});
  s.deliver();
  // The drop ends the hover before it hands over the files, and the accepted paths come before the
  // rejected ones.
  EXPECT_EQ(s.log, (Log{"videos hover on at 50,80 in 150,180", "videos move 50,80 in 150,180",
                        "videos move 70,90 in 170,190", "videos hover off",
                        "videos files clip one.mp4 at 70,90 in 170,190", "videos rejected b.png"}));
  EXPECT_FALSE(s.rt->pointer.external_drag);
  EXPECT_FALSE(s.rt->pointer.drop_hover);
}

TEST(FileDrops, MovingOntoARejectingTargetLeavesTheFirstBeforeEnteringTheNext) {
  FileDropScene s;
  s.rt->start_external_drag(kClipAndPicture, Point{150, 180});
  s.deliver();
  // The point lies in "picky", which refuses and has nothing to tell, so the drag lands on the
  // root. The root has no move handler, hence no move line after its hover.
  EXPECT_TRUE(s.rt->drag_over(Point{450, 150}));
  s.deliver();
  s.rt->leave_external_drag();
  s.deliver();
  EXPECT_EQ(s.log, (Log{"videos hover on at 50,80 in 150,180", "videos move 50,80 in 150,180",
                        "videos hover off", "root rejected hover on", "root rejected hover off"}));
}

TEST(FileDrops, AVanishedTargetStillHearsTheDragLeave) {
  FileDropScene s;
  s.rt->start_external_drag(kClipAndPicture, Point{150, 180});
  s.deliver();
  // Removes the handlers in mid-drag. "hover off" must still be logged, so the leave cannot depend
  // on looking them up in the tree again.
  handlers_of(*s.rt, s.videos).rare_mut().drop.reset();
  s.rt->leave_external_drag();
  s.deliver();
  EXPECT_EQ(s.log, (Log{"videos hover on at 50,80 in 150,180", "videos move 50,80 in 150,180",
                        "videos hover off"}));
}

TEST(FileDrops, AMoveAfterTheDragEndedTouchesNothing) {
  FileDropScene s;
  EXPECT_FALSE(s.rt->drag_over(Point{150, 180})) << "no drag";
  // A move event built by hand stands for one dispatched when no drag is active; it must be
  // reported as unhandled.
  input::FileDrop late{input::FileDropKind::Move, {}, Point{150, 180}};
  HandlerCx cx;
  EXPECT_FALSE(dispatch_input_event(dispatch_entry_records(*s.rt), s.hooks, late, cx));
  s.rt->end_external_drag({"/tmp/b.png"}, Point{-5, 10});
  s.deliver();
  EXPECT_TRUE(s.log.empty()) << "a drop outside the window goes nowhere";
}

}  // namespace
}  // namespace tarn
