#pragma once

// The state of the Clip screen and its calls from the update and the
// clips list.

#include <memory>
#include <string>
#include <string_view>

#include "base/rc.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-media/video_player.h"

namespace tarn {
struct HandlerCx;
}

namespace morvex {

struct AppState;

struct ClipScreenState {
  base::Rc<tarn::EditBuffer> title = base::Rc<tarn::EditBuffer>::make();
  // The clip file's name without its extension.
  std::string name;
  // Looping; absent when opening failed.
  std::shared_ptr<tarn::VideoPlayer> player;
  double position = 0.0;
  double duration = 0.0;
  float timeline_width = 0.0f;
  bool muted = false;
};

// The clip screen's per-update step; true when it changed something.
bool clip_player_poll(AppState& state, tarn::HandlerCx& cx);

// Opens the clip of that name on the Clip screen, reloading the clips list
// once when it is not listed.
void open_clip(AppState& state, std::string_view name);

}  // namespace morvex
