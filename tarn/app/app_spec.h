#pragma once

// What an application hands tarn: its description, `AppSpec`, wrapped in
// an `AppBuilder` with the runner's settings, and run by `app_spec_run`.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "tarn-core/color.h"
#include "tarn/el/el.h"
#include "tarn/popup_menu/popup_menu_view.h"
#include "tarn/runtime/window_link/app_requests.h"
#include "tarn/runtime/window_link/contrast_palette.h"
#include "tarn/shortcuts/shortcut_service.h"
#include "tarn/states/key.h"
#include "tarn/window/window_handle.h"

namespace tarn {

struct HandlerCx;

// What the view callback is given besides the state: the window's scale,
// the widths kept free at both ends of the title bar for the window's own
// caption controls, and the contrast theme in effect, whose colours the
// view takes in place of its own, with the wish for more contrast. The
// view sets the window's background colour here.
struct ViewCx {
  float scale = 1.0f;
  float reserved_left = 0.0f;
  float reserved_right = 0.0f;
  std::optional<ContrastPalette> contrast_palette;
  bool increase_contrast = false;
  std::optional<Color> window_background;
};

// Makes the event loop run a frame soon; callable from any thread.
using WakeFn = std::function<void()>;

// A named state for the developer tooling: the builder rearranges the
// state the init callback made.
template <class State>
struct AppScene {
  std::string_view name;
  void (*build)(State&) = nullptr;
};

struct WindowSize {
  float width = 0.0f;
  float height = 0.0f;
};

// The application description. The callbacks are plain functions: nothing
// is captured.
template <class State>
struct AppSpec {
  std::string title;
  State (*init)() = nullptr;
  El (*view)(State&, ViewCx&) = nullptr;
  std::vector<AppScene<State>> scenes;
  std::vector<AppScene<State>> second_scenes;
  std::string font_family;
  std::string second_font_family;
  WindowSize size;
  void (*setup)(State&, WakeFn) = nullptr;
  bool (*update)(State&, double clock, HandlerCx&) = nullptr;
  bool (*key)(State&, const KeyEvent&) = nullptr;
  std::optional<WindowSize> min_size;
};

// The description with the runner's settings for the window host.
template <class State>
class AppBuilder {
 public:
  using StateHook = void (*)(State&, HandlerCx&);

  explicit AppBuilder(AppSpec<State> spec)
      : spec_(std::move(spec)), requests_(std::make_shared<AppRequests>()) {}

  // The developer command line reads these instead of the process arguments.
  AppBuilder& with_args(std::vector<std::string> args) {
    args_ = std::move(args);
    return *this;
  }
  // Once the main window exists the runner hands its handle to `remember`
  // and, when `hidden`, asks the window to hide.
  AppBuilder& start_hidden(bool hidden, void (*remember)(WindowHandle)) {
    window_created_ = [hidden, remember](WindowHandle handle) {
      remember(handle);
      if (hidden) handle.post(WindowRequest::Hide);
    };
    return *this;
  }

  [[nodiscard]] const AppSpec<State>& spec() const { return spec_; }
  [[nodiscard]] const std::optional<std::vector<std::string>>& args() const { return args_; }
  // Shared with every service that queues requests for the application.
  [[nodiscard]] const std::shared_ptr<AppRequests>& requests() const { return requests_; }
  [[nodiscard]] const std::function<void(WindowHandle)>& window_created() const {
    return window_created_;
  }
  // A system-wide shortcut ("ctrl+alt+r") whose handler runs on the main
  // thread while another program has the focus. A text that names no
  // shortcut is reported when the window starts.
  AppBuilder& global_shortcut(std::string_view text, StateHook handler) {
    auto run = std::make_shared<const std::function<void(StatesView, HandlerCx&)>>(
        [handler](StatesView state, HandlerCx& cx) { handler(state.get<State>(), cx); });
    shortcuts_->declarations.with([&](std::vector<ShortcutDeclaration>& list) {
      list.push_back({parse_shortcut_text(text), std::move(run)});
    });
    return *this;
  }
  [[nodiscard]] const std::shared_ptr<ShortcutShared>& shortcuts() const { return shortcuts_; }

  // The application draws its own title bar in a strip this many points high.
  std::optional<float> custom_frame_title_height;
  // Closing the main window hides it instead of ending the program, while
  // the program has a tray icon to bring it back.
  bool hide_on_close = false;
  StateHook on_close = nullptr;
  StateHook on_quit = nullptr;
  // Runs before the window gives back the memory it does not draw with;
  // true asks for a frame.
  bool (*on_idle_trim)(State&, HandlerCx&) = nullptr;
  // A command number the window delivers (an activation of the running
  // program); true when the application handled it.
  bool (*on_command)(State&, std::uint8_t number, HandlerCx&) = nullptr;
  // What the window draws the pop-up menus handlers ask for with; without
  // one, every such request is answered with nothing.
  PopupMenuLook popup_menu_look;

 private:
  AppSpec<State> spec_;
  std::optional<std::vector<std::string>> args_;
  std::shared_ptr<AppRequests> requests_;
  std::shared_ptr<ShortcutShared> shortcuts_ = std::make_shared<ShortcutShared>();
  std::function<void(WindowHandle)> window_created_;
};

}  // namespace tarn
