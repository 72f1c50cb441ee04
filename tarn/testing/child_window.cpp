/*
 * Runs one scripted window inside a forked test process and lets the parent follow it through a
 * bounded wait for its exit and a bounded read of its output lines. In the child, the event loop
 * asks ChildDecl for a host, which gets a fresh runtime and the scene's callbacks.
 */
#include "tarn/testing/child_window.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/window/event_loop.h"
#include "tarn/window/host/app_host.h"
#include "testing/font_folder.h"

namespace tarn::testing {
namespace {

struct ChildDecl final : WindowDecl {
  ChildDecl(int& app, ChildWindow window, ChildWindowHooks extra)
      : app(app), window(std::move(window)), extra(std::move(extra)) {}
  std::string key() const override { return "main"; }
  std::unique_ptr<WindowHost> build_host(DevOptions, WindowBuildContext& context) override {
    // The callbacks are copied out of the declaration, not moved, so it still has them for another
    // build.
    auto hooks = std::make_unique<ScriptedHooks>(StatesView::of(app));
    hooks->held_runtime = std::make_unique<Runtime>(window.width, window.height, 1.0f, 1,
                                                    TextContext::create({}, "Inter", "Inter"));
    hooks->on_view = window.view;
    hooks->held_runtime->window.popup_menu.look = extra.popup_look;
    hooks->on_key = extra.on_key;
    hooks->on_tick = extra.on_tick;
    WindowSpec spec;
    spec.title = window.title;
    spec.size = {window.width, window.height};
    spec.keep_alive_when_closed = true;
    return open_window(std::move(spec), std::move(hooks), context.sender, context.slot);
  }
  int& app;
  ChildWindow window;
  ChildWindowHooks extra;
};

}  // namespace

void run_child_window(const std::string& display, ChildWindow window, ChildWindowHooks extra) {
  setenv("DISPLAY", display.c_str(), 1);
  ::testing::use_private_font_folder();
  // The view needs some primary state and the scene has none, so an int serves; it outlives the
  // loop that borrows it.
  int app = 0;
  const auto result = run_event_loop(
      [&](const MonitorList&) {
        std::vector<std::unique_ptr<WindowDecl>> decls;
        decls.push_back(std::make_unique<ChildDecl>(app, std::move(window), std::move(extra)));
        return decls;
      },
      {}, [] {});
  // _exit skips the exit handlers and static destructors that the child inherited from its parent
  // at the fork.
  _exit(result ? 0 : 3);
}

void use_gpu_child_environment(const std::string& display) {
  setenv("DISPLAY", display.c_str(), 1);
  setenv("TARN_CPU_FIRST", "0", 1);
  setenv("TARN_GPU_ADAPTER", "llvmpipe", 1);
  // A last argument of 0 keeps a value the environment already has, where 1 replaces it.
  setenv("LP_NUM_THREADS", "2", 0);
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  ::testing::use_private_font_folder();
}

int wait_child_exit(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    // WNOHANG gives 0 while the child still runs. A child ended by a signal has no exit status and
    // yields -1.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  // Blocks until the killed child is reaped, so no zombie stays behind.
  waitpid(pid, &status, 0);
  return -1;
}

// The limit covers the whole line, since the time left is worked out anew before each byte. A
// timeout or the end of the stream drops a partial line.
std::string read_child_line(int fd, std::chrono::milliseconds limit) {
  std::string line;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (line.empty() || line.back() != '\n') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
    char c = 0;
    // Reads one byte at a time, so text after the newline stays in the descriptor for the next
    // call.
    if (read(fd, &c, 1) != 1) return {};
    line.push_back(c);
  }
  line.pop_back();
  return line;
}

// A host without pacing counts as not settled.
bool window_settled(AppHost& host) {
  const WindowPacing* pacing = host.pacing();
  return pacing != nullptr && !pacing->retry.deadline &&
         pacing->redraw.state == RedrawState::Idle && !host.hooks().runtime()->next_deadline();
}

}  // namespace tarn::testing
