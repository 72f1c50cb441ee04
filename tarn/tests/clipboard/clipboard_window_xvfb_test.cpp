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

#include "tarn/el/el.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/child_window.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/window/event_loop.h"
#include "tarn/window/host/app_host.h"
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

  pid_t owner = -1;
  {
    std::string args[] = {"xclip",     "-quiet", "-i",        "-selection",
                          "clipboard", "-t",     "text/html", html.string()};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(),
                    args[5].data(), args[6].data(), args[7].data(), nullptr};
    std::vector<std::string> env_text{"DISPLAY=" + (*server)->display()};
    for (char** e = environ; *e != nullptr; ++e)
      if (!std::string_view(*e).starts_with("DISPLAY=")) env_text.emplace_back(*e);
    std::vector<char*> env;
    for (std::string& e : env_text)
      env.push_back(e.data());
    env.push_back(nullptr);
    ASSERT_EQ(posix_spawnp(&owner, "xclip", nullptr, nullptr, argv, env.data()), 0);
  }
  // xclip serves the selection until it is stopped, by its process id.
  struct StopOwner {
    pid_t pid;
    ~StopOwner() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } const stop_owner{owner};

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

}  // namespace
}  // namespace tarn
