/*
 * Drives the drop target functions with a fake file list and a fake window, with no real drag
 * involved. Enter, over and drop read paths, origin and dpi from the window, then queue an event
 * on it and wake it. The drag flag kept in the window links the calls: enter sets it for files,
 * over depends on it, and drop clears it.
 */
#include <gtest/gtest.h>

#include <string>

#include "tarn/runtime/input/drop_target.h"

namespace tarn {
namespace {

// A file list whose names may change length between the two queries.
struct FakeFiles : DropFileList {
  std::vector<std::string> names;
  // Empty means that the names stay the same. Otherwise it needs an entry for each index in names,
  // because copy_name looks up the same index here.
  std::vector<std::string> names_at_copy;

  std::uint32_t count() const override { return static_cast<std::uint32_t>(names.size()); }
  std::uint32_t name_length(std::uint32_t index) const override {
    return static_cast<std::uint32_t>(names[index].size());
  }
  // Returns the full length of the name, not the number of characters copied, so a caller can
  // notice a change. With a 9-byte buffer sized for "/tmp/two", "/tmp/twotwo" is cut to 8
  // characters plus the terminator, yet 11 is returned. The buffer must have room for at least the
  // terminator, since size() - 1 is unsigned.
  std::uint32_t copy_name(std::uint32_t index, std::span<char> buffer) const override {
    const std::string& name = names_at_copy.empty() ? names[index] : names_at_copy[index];
    const std::size_t n = std::min(name.size(), buffer.size() - 1);
    std::copy_n(name.begin(), n, buffer.begin());
    buffer[n] = '\0';
    return static_cast<std::uint32_t>(name.size());
  }
};

struct FakeWindow : DropTargetWindow {
  std::int32_t dots_per_inch = 96;
  Point origin{1000, 500};
  bool own_drag = false;
  bool over = false;
  std::vector<DropEvent> queued;
  int wakes = 0;

  std::vector<std::filesystem::path> read_dropped_paths(const DropFileList* files) override {
    std::vector<std::filesystem::path> paths;
    // A drag from the window itself and a drag without files look the same to the caller: both
    // give an empty list.
    if (own_drag || files == nullptr) return paths;
    for (std::uint32_t i = 0; i < files->count(); ++i) {
      // A name that cannot be read is skipped, and the ones after it are still taken.
      if (auto path = dropped_file_path(*files, i)) paths.push_back(std::move(*path));
    }
    return paths;
  }
  // Only moves the origin and stays in physical pixels; scaling by dpi is left to the code under
  // test.
  Point screen_to_client(Point screen) const override {
    return Point{screen.x - origin.x, screen.y - origin.y};
  }
  std::int32_t dpi() const override { return dots_per_inch; }
  bool drag_flag() const override { return over; }
  void set_drag_flag(bool flag) override { over = flag; }
  void queue_drop_event(DropEvent event) override { queued.push_back(std::move(event)); }
  void wake() override { ++wakes; }
};

TEST(DropTarget, FilesEnterMoveAndDrop) {
  FakeWindow window;
  FakeFiles files;
  files.names = {"/home/u/a.mp4", "/home/u/b c.png"};
  const std::vector<std::filesystem::path> both = {"/home/u/a.mp4", "/home/u/b c.png"};

  EXPECT_EQ(drop_target_drag_enter(window, &files, Point{1010, 520}), DropEffect::Copy);
  EXPECT_TRUE(window.over);
  EXPECT_EQ(drop_target_drag_over(window, Point{1030, 540}), DropEffect::Copy);
  EXPECT_EQ(drop_target_drop(window, &files, Point{1040, 550}), DropEffect::Copy);
  EXPECT_FALSE(window.over);
  // The drop has cleared the flag, so this call is refused and queues nothing, which is why three
  // events are expected below and not four.
  EXPECT_EQ(drop_target_drag_over(window, Point{1040, 550}), DropEffect::None);

  ASSERT_EQ(window.queued.size(), 3u);
  EXPECT_EQ(window.queued[0].kind, DropKind::Entered);
  EXPECT_EQ(window.queued[0].paths, both);
  EXPECT_EQ(window.queued[1].kind, DropKind::Moved);
  EXPECT_TRUE(window.queued[1].paths.empty());
  // 1030 on the screen less the origin's 1000 is 30, and at 96 dpi a pixel is a point.
  EXPECT_EQ(window.queued[1].position->x, 30.0f);
  EXPECT_EQ(window.queued[2].kind, DropKind::Dropped);
  EXPECT_EQ(window.queued[2].paths, both);
  EXPECT_EQ(window.wakes, 3);
}

TEST(DropTarget, TextOrAnOwnDragQueuesNothing) {
  FakeWindow window;
  EXPECT_EQ(drop_target_drag_enter(window, nullptr, Point{1010, 520}), DropEffect::None);
  EXPECT_EQ(drop_target_drag_over(window, Point{1020, 520}), DropEffect::None);
  EXPECT_EQ(drop_target_drop(window, nullptr, Point{1020, 520}), DropEffect::None);

  FakeFiles files;
  files.names = {"/tmp/x"};
  window.own_drag = true;
  // The list does hold a file here, so only own_drag can be the cause of the refusal.
  EXPECT_EQ(drop_target_drag_enter(window, &files, Point{1010, 520}), DropEffect::None);
  EXPECT_TRUE(window.queued.empty());
  EXPECT_EQ(window.wakes, 0);
}

TEST(DropTarget, PositionsInLogicalPoints) {
  struct Case {
    std::int32_t dpi;
    Point expected;
  };
  // The drop at (1300, 650) is (300, 150) in the client area. At 144 dpi the scale is 1.5, which
  // gives (200, 100); a dpi of 0 or below counts as 96.
  for (const Case& c :
       {Case{144, {200, 100}}, Case{96, {300, 150}}, Case{0, {300, 150}}, Case{-5, {300, 150}}}) {
    FakeWindow window;
    window.dots_per_inch = c.dpi;
    FakeFiles files;
    files.names = {"/tmp/x"};
    // A drop needs no enter before it: it reads the files itself and queues its own event.
    drop_target_drop(window, &files, Point{1300, 650});
    ASSERT_EQ(window.queued.size(), 1u);
    EXPECT_EQ(window.queued[0].position->x, c.expected.x) << c.dpi;
    EXPECT_EQ(window.queued[0].position->y, c.expected.y) << c.dpi;
  }
}

TEST(DropTarget, ANameThatChangesLengthIsLeftOut) {
  FakeFiles files;
  files.names = {"/tmp/one", "/tmp/two", "/tmp/three"};
  files.names_at_copy = {"/tmp/one", "/tmp/twotwo", "/tmp/three"};
  EXPECT_EQ(dropped_file_path(files, 0), std::filesystem::path("/tmp/one"));
  EXPECT_FALSE(dropped_file_path(files, 1));
  FakeWindow window;
  drop_target_drop(window, &files, Point{});
  // The name that changed is left out without stopping the drop, and the other two keep their
  // order.
  EXPECT_EQ(window.queued[0].paths, (std::vector<std::filesystem::path>{"/tmp/one", "/tmp/three"}));
}

}  // namespace
}  // namespace tarn
