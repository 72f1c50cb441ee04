#pragma once

// The headless app driver: the application as tarn's runner would host it,
// without a window. The arguments go through the process-argument accessor,
// the init callback builds the state, the setup callback gets a wake
// callable that counts, and a runtime whose hooks call the callbacks runs
// the frames.

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/process_list.h"
#include "src/app/app_init.h"
#include "src/app/app_setup.h"
#include "src/app/process_args.h"
#include "src/app/scenes.h"
#include "src/app/update.h"
#include "src/screens/app_view.h"
#include "tarn/app/app_spec.h"
#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/frame/wheel_entries.h"
#include "tarn/runtime/input/key_entry.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/element_tree.h"
#include "testing/enchant_folder.h"
#include "testing/font_folder.h"
#include "testing/scoped_env.h"
#include "testing/spell_worker_drain.h"
#include "testing/temp_folder.h"

namespace morvex::app_testing {

// Sets the arguments every scan reads for one test, restoring the
// process's own afterwards.
class ScopedArgs {
 public:
  explicit ScopedArgs(std::vector<std::string> args) { set_process_args(std::move(args)); }
  ~ScopedArgs() { set_process_args(os::process_arguments()); }
  ScopedArgs(const ScopedArgs&) = delete;
  ScopedArgs& operator=(const ScopedArgs&) = delete;
};

// Folders and services of one private world: the recorder's home, the XDG
// folders, and a static-data service that refuses connections.
struct PrivateWorld {
  // A spelling batch the worker still holds would open its dictionary once
  // the folders are given back, and Enchant would make its word lists in
  // whatever folders the test had before.
  ~PrivateWorld() { (void)testing::drain_spell_worker(); }
  testing::TempFolder dir;
  testing::ScopedEnv home{"RECORD_DAEMON_HOME", (dir / "home").string()};
  testing::ScopedEnv runtime_dir{"XDG_RUNTIME_DIR", dir.path().string()};
  testing::ScopedEnv cache{"XDG_CACHE_HOME", (dir / "cache").string()};
  testing::ScopedEnv config{"XDG_CONFIG_HOME", (dir / "config").string()};
  testing::ScopedEnv words{testing::kEnchantFolderVariable,
                           testing::enchant_folder_below(dir / "config").second};
  testing::ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};
  testing::ScopedEnv static_data{"MORVEX_STATIC_DATA_URL", "http://127.0.0.1:9"};
  testing::ScopedEnv pause_at{"MV_DEMO_PAUSE_AT", std::nullopt};
};

// A key typed on a runtime's window: pressed and released through the
// window host's key entry, `frame` run after each, so it takes the
// runtime's whole routing. Modifiers are the event's.
inline void type_on(tarn::Runtime& rt, tarn::KeyEvent event, tarn::PhysicalKey physical,
                    const std::function<void()>& frame) {
  tarn::KeyHeader header;
  header.shift = event.shift ? 1 : 0;
  header.control = header.command = event.control ? 1 : 0;
  header.alt = event.alt ? 1 : 0;
  header.super_key = event.meta ? 1 : 0;
  header.physical = static_cast<std::uint8_t>(physical);
  header.pressed = 1;
  (void)tarn::key_entry(tarn::key_entry_records(rt), header, std::move(event));
  frame();
  header.pressed = 0;
  (void)tarn::key_entry(tarn::key_entry_records(rt), header, std::nullopt);
  frame();
}
inline void tab_on(tarn::Runtime& rt, bool shift, const std::function<void()>& frame) {
  tarn::KeyEvent event{tarn::Key::named(tarn::Key::Kind::Tab)};
  event.shift = shift;
  type_on(rt, std::move(event), tarn::PhysicalKey::Tab, frame);
}

// The runner's hooks over the application's callbacks.
class AppDriverHooks final : public tarn::AppHooks {
 public:
  explicit AppDriverHooks(AppState& state) : state_(state) {}

  tarn::StatesView state_handle() override { return tarn::StatesView::of(state_); }
  [[nodiscard]] bool has_window_focus() const override { return false; }
  void window_focus(bool, tarn::HandlerCx&) override {}
  [[nodiscard]] bool wants_tick() const override { return true; }
  bool tick(double clock, tarn::HandlerCx& cx) override { return app_update(state_, clock, cx); }
  tarn::El view() override { return app_view(state_, view_cx); }
  [[nodiscard]] bool has_key() const override { return true; }
  bool key(const tarn::KeyEvent& event, tarn::HandlerCx&) override {
    return app_key(state_, event);
  }

  tarn::ViewCx view_cx;

 private:
  AppState& state_;
};

// Where the last frame of `rt` drew the element keyed `key`.
inline std::optional<tarn::Rect> box_in(const tarn::Runtime& rt, std::string_view key) {
  const std::vector<tarn::RetainedNode>& nodes = rt.tree.nodes;
  for (std::size_t i = 0; i < nodes.size() && i < rt.paint.painted.size(); ++i) {
    const tarn::Rect& r = rt.paint.painted[i].rect;
    if (nodes[i].key == key && r.width > 0.0f && r.height > 0.0f) return r;
  }
  return std::nullopt;
}

// The vertical offset of the nearest scroll container around the element
// keyed `key` in `rt`; none without one.
// The centre of that box.
inline std::optional<tarn::Point> centre_in(const tarn::Runtime& rt, std::string_view key) {
  const std::optional<tarn::Rect> r = box_in(rt, key);
  if (!r) return std::nullopt;
  return tarn::Point{r->x + r->width / 2, r->y + r->height / 2};
}

inline std::optional<double> scroll_offset_in(const tarn::Runtime& rt, std::string_view key) {
  const std::vector<tarn::RetainedNode>& nodes = rt.tree.nodes;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].key != key) continue;
    for (std::optional<std::uint32_t> at = nodes[i].parent; at; at = nodes[*at].parent)
      if (const tarn::ScrollState* s = rt.scroll.states.find(nodes[*at].node_id)) return s->y;
  }
  return std::nullopt;
}

class AppDriver {
 public:
  // `args` after the program path; "--snap=demo" gives the demo mode.
  explicit AppDriver(std::vector<std::string> args)
      : args_(with_program(std::move(args))), state_(app_init()), hooks_(state_) {}

  AppState& state() { return state_; }

  void setup() {
    app_setup(state_, [wakes = wakes_] { ++*wakes; });
  }
  [[nodiscard]] int wakes() const { return wakes_->load(); }

  // Runs the named scene's builder.
  void scene(std::string_view name) {
    for (const tarn::AppScene<AppState>& s : app_scenes())
      if (s.name == name) return s.build(state_);
    ADD_FAILURE() << "no scene " << name;
  }

  tarn::El view() { return app_view(state_, hooks_.view_cx); }
  std::string tree() { return tarn::testing::dump_element_tree(view()); }
  bool key(tarn::KeyEvent event) { return app_key(state_, event); }

  // A key typed on the window: pressed and released through the window
  // host's key entry, each followed by a frame, so it takes the runtime's
  // whole routing. Modifiers are the event's.
  void type(tarn::KeyEvent event, tarn::PhysicalKey physical) {
    type_on(*runtime_, std::move(event), physical, [this] { frame(0.0); });
  }
  void tab(bool shift = false) {
    tab_on(*runtime_, shift, [this] { frame(0.0); });
  }
  // The path of the element keyboard focus is on; none without focus.
  [[nodiscard]] std::optional<std::string> focused_path() const {
    return runtime_ ? runtime_->focus_state.focus.focused_key : std::nullopt;
  }
  tarn::Runtime& runtime() { return *runtime_; }

  // One frame of `dt` seconds on a headless runtime of the main window's size.
  bool frame(double dt) {
    if (!runtime_) {
      // Frames commit the view, whose text looks fonts up: in the private
      // folder, so fontconfig's machine-wide state never leaks into a test.
      ::testing::use_private_font_folder();
      runtime_ =
          std::make_unique<tarn::Runtime>(1200.0f, 800.0f, 1.0f, 1, tarn::TextContext::empty());
    }
    return runtime_->run_frame(hooks_, dt, 0.0);
  }

  // The pointer on the element keyed `key` where the last frame drew it
  // (entering elements may still be fading in): a move to its centre, or a
  // press and release there; each then runs a frame. False when the last
  // frame drew no element with the key.
  bool move_to(std::string_view key) {
    const std::optional<tarn::Point> at = centre_of(key);
    if (!at) return false;
    tarn::host_pointer_move(*runtime_, *at, runtime_->motion.clock);
    frame(0.0);
    return true;
  }
  bool press(std::string_view key) {
    const std::optional<tarn::Point> at = centre_of(key);
    if (!at) return false;
    tarn::host_pointer_move(*runtime_, *at, runtime_->motion.clock);
    tarn::host_pointer_press(*runtime_, *at, runtime_->motion.clock);
    tarn::host_pointer_release(*runtime_, *at, runtime_->motion.clock);
    frame(0.0);
    return true;
  }

  // The pointer pressed, moved and released at window points, each step
  // followed by a frame, as a drag reaches the runtime.
  void pointer_press(tarn::Point at) {
    tarn::host_pointer_move(*runtime_, at, runtime_->motion.clock);
    tarn::host_pointer_press(*runtime_, at, runtime_->motion.clock);
    frame(0.0);
  }
  void pointer_move(tarn::Point at) {
    tarn::host_pointer_move(*runtime_, at, runtime_->motion.clock);
    frame(0.0);
  }
  void pointer_release(tarn::Point at) {
    tarn::host_pointer_release(*runtime_, at, runtime_->motion.clock);
    frame(0.0);
  }

  // Wheel notches (negative: toward the end of the content) with the
  // pointer over the part of the element keyed `key` inside the window,
  // then frames until the glide ends. False when the last frame drew no
  // element with the key.
  bool wheel(std::string_view key, float notches) {
    std::optional<tarn::Point> at = centre_of(key);
    if (!at) return false;
    at->y = std::min(at->y, runtime_->metrics.logical_height / 2);
    tarn::host_pointer_move(*runtime_, *at, runtime_->motion.clock);
    tarn::host_wheel_notches(*runtime_, *at, tarn::WheelNotches{.dy = notches},
                             runtime_->motion.clock);
    for (int i = 0; i < 120 && frame(1.0 / 60.0); ++i) {
    }
    return true;
  }
  // The vertical offset of the nearest scroll container around the element
  // keyed `key`; none without one.
  std::optional<double> scroll_offset_around(std::string_view key) const {
    return scroll_offset_in(*runtime_, key);
  }

  // Builds and paints the view, as a window's first frame does.
  void show() {
    frame(0.0);
    runtime_->commit.dirty = 1;
    frame(0.0);
  }

  tarn::ViewCx& view_cx() { return hooks_.view_cx; }
  // The hooks a runner would give a window: for pictures of the app.
  tarn::AppHooks& hooks() { return hooks_; }

  // Where the last frame drew the element keyed `key`, and its centre.
  std::optional<tarn::Rect> box_of(std::string_view key) const {
    if (!runtime_) return std::nullopt;
    return box_in(*runtime_, key);
  }
  std::optional<tarn::Point> centre_of(std::string_view key) const {
    if (!runtime_) return std::nullopt;
    return centre_in(*runtime_, key);
  }

 private:
  static std::vector<std::string> with_program(std::vector<std::string> args) {
    args.insert(args.begin(), "morvex");
    return args;
  }

  ScopedArgs args_;
  AppState state_;
  AppDriverHooks hooks_;
  std::shared_ptr<std::atomic<int>> wakes_ = std::make_shared<std::atomic<int>>(0);
  std::unique_ptr<tarn::Runtime> runtime_;
};

// The element keyed `key` anywhere under `root`; nullptr when none is. An
// element's children are, as the commit reads them, those its memo holds
// and then its own.
inline const tarn::El* find_key(const tarn::El& root, std::string_view key) {
  if (root.key_text && *root.key_text == key) return &root;
  for (const tarn::El& c : root.memo_children())
    if (const tarn::El* found = find_key(c, key)) return found;
  for (const tarn::El& c : root.children_list)
    if (const tarn::El* found = find_key(c, key)) return found;
  return nullptr;
}

// The text of the element keyed `key` under `root`.
inline std::string text_of(const tarn::El& root, std::string_view key) {
  const tarn::El* e = find_key(root, key);
  if (e == nullptr || !e->text) return "<none: " + std::string(key) + ">";
  return (*e->text)->text;
}

// The keys of an element's children, in order.
inline std::vector<std::string> child_keys(const tarn::El& e) {
  std::vector<std::string> keys;
  for (const tarn::El& c : e.children_list)
    keys.push_back(c.key_text ? *c.key_text : "-");
  return keys;
}

}  // namespace morvex::app_testing
