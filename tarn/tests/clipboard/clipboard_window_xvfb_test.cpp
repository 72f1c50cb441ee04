#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tarn-edit/edit_buffer.h"
#include "tarn/el/el.h"
#include "tarn/runtime/commit/text_input.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/child_window.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/window/event_loop.h"
#include "tarn/window/host/app_host.h"
#include "testing/command_run.h"
#include "testing/font_folder.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"
#include "testing/xvfb.h"

extern char** environ;

namespace tarn {
namespace {

using namespace std::chrono_literals;

constexpr float kWidth = 400.0f;
constexpr float kHeight = 300.0f;

// A button whose press reads the clipboard; the read's callback writes the
// HTML it got into `out`, where the test reads it.
El scene(const std::string& out) {
  return El{}
      .key("content")
      .background(Color{0.05f, 0.06f, 0.08f, 1.0f})
      .child(El{}.key("read")
                 .absolute_at(100, 100)
                 .width(Dimension::points(120))
                 .height(Dimension::points(40))
                 .background(Color{0.2f, 0.5f, 0.9f, 1.0f})
                 .on_press([out](int&, HandlerCx& cx) {
                   auto slot = std::make_shared<ClipboardReadSlot>();
                   slot->callback = [out](const StatesView&, const PasteContent& content,
                                          HandlerCx&) {
                     std::ofstream(out) << content.html.value_or("(no html)");
                   };
                   cx.clipboard_reads.push_back(std::move(slot));
                 }));
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `xclip -i` owning the file's bytes under `target` on the display, until
// the object goes; it stops by its process id.
struct XclipOwner {
  XclipOwner(const std::string& display, const std::string& target,
             const std::filesystem::path& file) {
    std::string args[] = {"xclip",     "-quiet", "-i",          "-selection",
                          "clipboard", "-t",     target.c_str(), file.string()};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(),
                    args[5].data(), args[6].data(), args[7].data(), nullptr};
    std::vector<std::string> env_text{"DISPLAY=" + display};
    for (char** e = environ; *e != nullptr; ++e)
      if (!std::string_view(*e).starts_with("DISPLAY=")) env_text.emplace_back(*e);
    std::vector<char*> env;
    for (std::string& e : env_text)
      env.push_back(e.data());
    env.push_back(nullptr);
    if (posix_spawnp(&pid, "xclip", nullptr, nullptr, argv, env.data()) != 0) pid = -1;
  }
  ~XclipOwner() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  XclipOwner(const XclipOwner&) = delete;
  XclipOwner& operator=(const XclipOwner&) = delete;
  pid_t pid = -1;
};

// A rich field's text, its styles with the text each covers and its
// paragraphs' kinds, a line each: what a paste must keep.
std::string rich_field_record(const EditBuffer& b) {
  const std::string_view text = b.text.view();
  std::string out = "text " + std::string(text) + "\n";
  for (const EditSpan& s : b.styles) {
    out += "style " + std::to_string(static_cast<int>(s.kind)) + " " + s.text + " over \"" +
           std::string(text.substr(s.start, s.end - s.start)) + "\"\n";
  }
  for (const BlockStyle& k : b.blocks)
    out += "block " + std::to_string(static_cast<int>(k.kind)) + " " + std::to_string(k.level) +
           "\n";
  return out;
}

// Two empty rich fields, "first" above "second"; every change writes the
// field's record into `out` + its key.
El rich_fields_scene(const std::string& out) {
  static EditBuffer buffers[2];
  El root = El{}.key("content").background(Color{0.05f, 0.06f, 0.08f, 1.0f}).column();
  for (int i = 0; i < 2; ++i) {
    EditBuffer& b = buffers[i];
    b.rich = true;
    const std::string key = i == 0 ? "first" : "second";
    root = std::move(root).child(
        build_text_input_element(b, {0, 13.0f, 400.0f})
            .key(key)
            .focusable(true)
            .text_area_field()
            .width(Dimension::points(360))
            .height(Dimension::points(100))
            .field_buffer([&b](int&) -> EditBuffer& { return b; })
            .on_field_change(
                [&b, file = out + key](int&) { std::ofstream(file) << rich_field_record(b); }));
  }
  return root;
}

// HTML that xclip owns reaches the window's read callback sanitised: the
// event attribute, the script and the javascript link are gone.
TEST(ClipboardWindowOnX, PastedHtmlReachesTheReadCallbackSanitised) {
  auto server = ::testing::Xvfb::start(
      {.width = 800, .height = 600, .resources = std::nullopt, .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  const ::testing::TempFolder folder;
  const std::filesystem::path html = folder.path() / "in.html";
  std::ofstream(html) << "<p onclick=x()>a <script>alert(1)</script><a "
                         "href=\"javascript:x\">b</a></p>";
  const std::filesystem::path out = folder.path() / "read.html";
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
    testing::run_child_window((*server)->display(), {"tarn clipboard window", kWidth, kHeight,
                                                     [out = out.string()] { return scene(out); }});
  auto window = (*server)->find_window("tarn clipboard window", 30s);
  ASSERT_TRUE(window) << window.error();
  ASSERT_TRUE((*server)->wait_mapped(*window));

  const XclipOwner owner((*server)->display(), "text/html", html);
  ASSERT_GT(owner.pid, 0);

  (*server)->move_pointer_in(*window, 160, 120);
  // xclip may not own the selection yet when the first press reads it.
  const bool read = ::testing::wait_until(
      [&] {
        (*server)->click(1);
        return ::testing::wait_until([&] { return read_file(out) == "<p>a <a>b</a></p>"; }, 1s);
      },
      15s);
  EXPECT_TRUE(read) << read_file(out);
  (*server)->send_close(*window);
  EXPECT_EQ(testing::wait_child_exit(child), 0);
}


// Rich HTML from another program pastes into a rich field with its bold,
// link and list and without its script; the field's copy goes out as
// text/html that pastes back into an empty rich field the same.
TEST(ClipboardWindowOnX, RichHtmlPastesIntoARichFieldAndCopiesBackTheSame) {
  auto server = ::testing::Xvfb::start(
      {.width = 800, .height = 600, .resources = std::nullopt, .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  ::testing::Xvfb& x = **server;
  const ::testing::TempFolder folder;
  const std::filesystem::path html = folder.path() / "in.html";
  std::ofstream(html) << "<p><b>Bold</b> and <a href=\"https://example.org\">link</a></p>"
                         "<ul><li>one</li><li>two</li></ul><script>x()</script>";
  const std::string out = (folder.path() / "field-").string();
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
    testing::run_child_window(x.display(), {"tarn rich fields", kWidth, kHeight,
                                            [out] { return rich_fields_scene(out); }});
  auto window = x.find_window("tarn rich fields", 30s);
  ASSERT_TRUE(window) << window.error();
  ASSERT_TRUE(x.wait_mapped(*window));

  const std::string pasted =
      "text Bold and link\none\ntwo\n"
      "style 0  over \"Bold\"\n"
      "style 5 https://example.org over \"link\"\n"
      "block 0 0\nblock 1 0\nblock 1 0\n";
  // A paste into the field at `y`, again until it shows: xclip may not own
  // the selection yet when the first one reads it.
  const auto paste_into = [&](int y, const std::string& file, const std::string& want) {
    return ::testing::wait_until(
        [&] {
          x.move_pointer_in(*window, 100, y);
          x.click(1);
          x.tap_chord({"Control_L"}, "v");
          return ::testing::wait_until([&] { return read_file(file) == want; }, 2s);
        },
        20s);
  };
  {
    const XclipOwner owner(x.display(), "text/html", html);
    ASSERT_GT(owner.pid, 0);
    EXPECT_TRUE(paste_into(50, out + "first", pasted)) << read_file(out + "first");
  }

  x.tap_chord({"Control_L"}, "a");
  x.tap_chord({"Control_L"}, "c");
  std::string exported;
  EXPECT_TRUE(::testing::wait_until(
      [&] {
        exported = ::testing::run_command("DISPLAY=" + x.display() +
                                          " timeout 5 xclip -o -selection clipboard -t text/html")
                       .out;
        return exported.find("<ul>") != std::string::npos;
      },
      10s))
      << exported;
  EXPECT_NE(exported.find("<a href=\"https://example.org\">link</a>"), std::string::npos)
      << exported;
  EXPECT_EQ(exported.find("x()"), std::string::npos) << exported;

  const std::filesystem::path again = folder.path() / "again.html";
  std::ofstream(again) << exported;
  {
    const XclipOwner owner(x.display(), "text/html", again);
    ASSERT_GT(owner.pid, 0);
    EXPECT_TRUE(paste_into(150, out + "second", pasted)) << read_file(out + "second");
  }
  x.send_close(*window);
  EXPECT_EQ(testing::wait_child_exit(child), 0);
}

}  // namespace
}  // namespace tarn
