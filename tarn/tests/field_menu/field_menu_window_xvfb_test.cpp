#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tarn-edit/edit_buffer.h"
#include "tarn/el/el.h"
#include "tarn/popup_menu/popup_menu_view.h"
#include "tarn/runtime/commit/text_input.h"
#include "tarn/testing/child_window.h"
#include "tarn/tests/selection/selection_menu_look.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"
#include "testing/xvfb.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kDocs = "https://example.org/docs";

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A rich field at (20, 20) whose first word, "docs", is a link. A
// secondary press on the link appends "link" and its target to
// `links`; the field's menu writes its labels into `menu`.
struct LinkFieldFiles {
  std::string links;
  std::string menu;
};

El link_field_scene(const LinkFieldFiles& files) {
  static EditBuffer buffer = [] {
    EditBuffer b = EditBuffer::from_rich(
        "docs and more", {{StyleKind::Link, std::string(kDocs), 0, 4}}, {{}});
    b.rich = true;
    return b;
  }();
  return El{}
      .key("content")
      .background(Color{0.05f, 0.06f, 0.08f, 1.0f})
      .child(build_text_input_element(buffer, {0, 13.0f, 400.0f})
                 .key("field")
                 .focusable(true)
                 .text_area_field()
                 .absolute_at(20, 20)
                 .width(Dimension::points(360))
                 .height(Dimension::points(100))
                 .field_buffer([](int&) -> EditBuffer& { return buffer; })
                 .on_link_secondary([file = files.links](int&, const std::string& target, float,
                                                         float, HandlerCx&) {
                   std::ofstream(file, std::ios::app) << "link " << target << "\n";
                 }));
}

// The plain menu look, writing the rows' labels as the menu opens.
PopupMenuLook labels_written_to(const std::string& file) {
  return [file](const std::shared_ptr<PopupMenuView>& view) {
    std::string labels;
    for (const PopupMenuRow& row : view->rows)
      if (row.kind == PopupMenuRowKind::Item) labels += row.label + ";";
    std::ofstream(file) << labels;
    return test::selection_menu_look(view);
  };
}

// Whether the window shows the menu's light rows at `y`, right of their
// labels.
bool menu_shows(::testing::Xvfb& x, std::uint64_t window, int y) {
  const auto shot = x.grab(window);
  if (!shot || shot->width <= 350 || shot->height <= static_cast<std::uint32_t>(y)) return false;
  return shot->pixels[(static_cast<std::size_t>(y) * shot->width + 350) * 4] > 200;
}

// A right click on a link of a rich field goes to the field's link
// handler, every time; one beside the link opens the field's menu, and
// once a choice has closed it the link takes its right clicks again.
TEST(FieldMenuWindowOnX, ARightClickOnALinkGoesToItsHandlerEachTimeAndBesideItOpensTheMenu) {
  auto server = ::testing::Xvfb::start(
      {.width = 800, .height = 600, .resources = std::nullopt, .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  ::testing::Xvfb& x = **server;
  const ::testing::TempFolder folder;
  const LinkFieldFiles files{(folder.path() / "links").string(),
                             (folder.path() / "menu").string()};
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
    testing::run_child_window(x.display(),
                              {"tarn link field", 400.0f, 300.0f,
                               [files] { return link_field_scene(files); }},
                              {labels_written_to(files.menu), {}, {}});
  auto window = x.find_window("tarn link field", 30s);
  ASSERT_TRUE(window) << window.error();
  ASSERT_TRUE(x.wait_mapped(*window));

  const std::string one = "link " + std::string(kDocs) + "\n";
  const auto right_click = [&](int at_x, int at_y) {
    x.move_pointer_in(*window, at_x, at_y);
    x.click(3);
  };
  const auto links_become = [&](const std::string& want) {
    return ::testing::wait_until([&] { return file_text(files.links) == want; }, 10s);
  };
  // The link: "docs" at the start of the field's first line.
  right_click(30, 28);
  EXPECT_TRUE(links_become(one)) << file_text(files.links);
  right_click(31, 28);
  EXPECT_TRUE(links_become(one + one)) << file_text(files.links);

  right_click(250, 28);
  EXPECT_TRUE(::testing::wait_until(
      [&] { return file_text(files.menu) == "Cut;Copy;Paste;Select All;"; }, 10s))
      << file_text(files.menu);
  EXPECT_EQ(file_text(files.links), one + one) << "the press beside the link is the menu's";
  // "Select All", the menu's fourth row, closes it.
  const int select_all_y = 28 + static_cast<int>(3.5f * test::kSelectionMenuRow);
  EXPECT_TRUE(::testing::wait_until([&] { return menu_shows(x, *window, select_all_y); }, 10s))
      << "the menu never showed";
  x.move_pointer_in(*window, 350, select_all_y);
  x.click(1);
  EXPECT_TRUE(::testing::wait_until([&] { return !menu_shows(x, *window, select_all_y); }, 10s))
      << "the menu stayed";
  right_click(30, 28);
  EXPECT_TRUE(links_become(one + one + one)) << file_text(files.links);

  x.send_close(*window);
  EXPECT_EQ(testing::wait_child_exit(child), 0);
}

}  // namespace
}  // namespace tarn
