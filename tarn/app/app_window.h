#pragma once

// The builder's one window, keyed "main": when the event loop first
// resumes it builds the application state, applies the developer scene,
// makes the text system and the runtime, runs the application's setup and
// opens the window through the window host.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tarn-core/trace.h"
#include "tarn/app/app_spec.h"
#include "tarn/app/host_record.h"
#include "tarn/app/opening_state.h"
#include "tarn/app/quit_links.h"
#include "tarn/app/spec_hooks.h"
#include "tarn/app/window_presence.h"
#include "tarn/shortcuts/x_engine.h"
#include "tarn/tray/tray.h"
#include "tarn/window/contrast_settings.h"
#include "tarn/window/event_loop.h"
#include "tarn/window/host/app_host.h"

namespace tarn {

// "no scene "nope"; scenes: a, b": the name quoted as a debug rendering
// quotes it.
std::string no_scene_text(std::string_view name, const std::vector<std::string_view>& scenes);

// Runs the scene named `name` on the state; no name leaves it unchanged,
// a name the table lacks ends the process with status 2.
template <class State>
State scene_lookup(const std::vector<AppScene<State>>& scenes, State state,
                   const std::optional<std::string>& name) {
  if (!name) return state;
  for (const AppScene<State>& scene : scenes) {
    if (scene.name != *name) continue;
    if (scene.build != nullptr) scene.build(state);
    return state;
  }
  std::vector<std::string_view> names;
  for (const AppScene<State>& scene : scenes)
    names.push_back(scene.name);
  exit_with_message(no_scene_text(*name, names));
}

template <class State>
class AppWindow final : public WindowDecl {
 public:
  explicit AppWindow(AppBuilder<State> builder) : builder_(std::move(builder)) {}

  [[nodiscard]] std::string key() const override { return "main"; }

  std::unique_ptr<WindowHost> build_host(DevOptions options, WindowBuildContext& context) override {
    link_quit_services(context.sender);
    const AppSpec<State>& spec = builder_.spec();
    State state = scene_lookup(spec.scenes, spec.init(), options.scene);
    const float width = options.size ? options.size->first : spec.size.width;
    const float height = options.size ? options.size->second : spec.size.height;
    const bool dark = options.theme != std::optional<std::string>("light");

    trace_mark("text.begin");
    std::unique_ptr<TextContext> text =
        TextContext::create({}, spec.font_family, spec.second_font_family);
    trace_mark("text.fonts");
    auto record = app_runtime_new(std::move(state), 0, width, height, 1.0f, dark, std::move(text));
    set_opening_state(record->runtime, OpeningState{spec.title, contrast_theme_palette(),
                                                    increase_contrast_forced()});
    record->runtime.window.popup_menu.look = builder_.popup_menu_look;

    WindowSpec window;
    window.title = spec.title;
    window.size = {width, height};
    if (spec.min_size) window.min_size = LogicalPair{spec.min_size->width, spec.min_size->height};
    if (builder_.custom_frame_title_height) {
      window.custom_frame = CustomFrame{*builder_.custom_frame_title_height};
    }
    if (options.theme == "dark" || options.theme == "light") {
      window.appearance_override = *options.theme == "dark" ? Appearance::Dark : Appearance::Light;
    }
    window.keep_alive_when_closed = true;
    if (options.trace && options.native) {
      window.native_trace = NativeTraceOptions{*options.trace, options.trace_all, options.frames};
    }
    if (builder_.window_created()) {
      window.on_created = [created = builder_.window_created()](
                              const WindowHandle& handle, const std::string&) { created(handle); };
    }
    const std::shared_ptr<WindowLink>& link = builder_.requests()->link();
    if (spec.setup != nullptr) {
      trace_mark("app.setup");
      spec.setup(record->state, [link] { link->flag_and_wake(); });
      trace_mark("app.setup.done");
    }
    // The loop's waker: the window syncs and takes the link's requests.
    link->register_waker(
        std::make_shared<const std::function<void()>>([handle = window.handle] { handle.wake(); }));
    // Hiding on close needs a way back to the window: the tray's, for as
    // long as a tray host runs.
    window.hide_on_close = builder_.hide_on_close;
    window.hide_on_close_while = tray_running;
    present_main_window(window.handle);

    // Registers what the application declared; with nothing declared no
    // engine is made.
    ShortcutService shortcuts = start_global_shortcuts(
        builder_.requests(), builder_.shortcuts(),
        std::make_shared<const std::function<void()>>([handle = window.handle] { handle.wake(); }),
        make_x_shortcut_engine);

    auto hooks = std::make_unique<SpecHooks<State>>(
        std::move(record),
        typename SpecHooks<State>::Callbacks{spec.view, spec.update, builder_.on_close,
                                             builder_.on_quit, spec.key, builder_.on_idle_trim,
                                             builder_.on_command},
        builder_.requests());
    hooks->keep_shortcuts(std::move(shortcuts));
    return open_window(std::move(window), std::move(hooks), context.sender, context.slot);
  }

 private:
  AppBuilder<State> builder_;
};

}  // namespace tarn
