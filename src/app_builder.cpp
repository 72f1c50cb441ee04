/*
 * Describes the application to tarn as a set of callbacks and window sizes, then wraps that
 * description in a builder and adds what depends on the command line and on closing. The builder
 * is returned without being run, so the caller decides when the application starts.
 */
#include "src/app_builder.h"

#include <utility>

#include "src/app/app_init.h"
#include "src/app/app_setup.h"
#include "src/app/scenes.h"
#include "src/app/update.h"
#include "src/ffmpeg.h"
#include "src/screens/app_view.h"
#include "src/ui/popup_menu_look.h"

namespace morvex {
namespace {

tarn::AppSpec<AppState> app_spec() {
  return tarn::AppSpec<AppState>{
      .title = "Morvex",
      .init = app_init,
      .view = app_view,
      .scenes = app_scenes(),
      .second_scenes = {},
      .font_family = "Inter",
      .second_font_family = "Inter",
      .size = {1200.0f, 800.0f},
      .setup = app_setup,
      .update = app_update,
      .key = app_key,
      .min_size = tarn::WindowSize{640.0f, 480.0f},
  };
}

}  // namespace

tarn::AppBuilder<AppState> app_builder(ArgsWithoutHidden args) {
  tarn::AppBuilder<AppState> builder(app_spec());
  // Only args.args is moved from, so args.hidden can still be read in the same chain.
  builder.with_args(std::move(args.args)).start_hidden(args.hidden, remember_app_handle);
  builder.custom_frame_title_height = kTitleBarHeight;
  builder.popup_menu_look = kit_popup_menu;
  // A tooling run has no tray and no single-instance check: a hidden
  // window could never come back.
  builder.hide_on_close = !has_tooling_flag();
  builder.on_close = pause_all_players;
  // A close only pauses the players and leaves a running ffmpeg alone; quitting stops both.
  builder.on_quit = [](AppState& state, tarn::HandlerCx& cx) {
    pause_all_players(state, cx);
    stop_running_ffmpeg();
  };
  return builder;
}

}  // namespace morvex
