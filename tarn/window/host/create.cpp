#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include "base/thread_name.h"
#include "tarn-core/trace.h"
#include "tarn-media/vblank_timing.h"
#include "tarn/env_settings.h"
#include "tarn/runtime/frame/caption_sync.h"
#include "tarn/runtime/runtime.h"
#include "tarn/window/app_icon.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/frame_log.h"
#include "tarn/window/host/system_theme.h"
#include "tarn/window/monitors.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {

namespace {

constexpr double kResizeBorder = 8.0;

std::optional<wsys::WindowIcon> window_icon() {
  std::optional<AppIconImages> images = app_icon_images();
  if (!images) return std::nullopt;
  if (images->large_rgba.size() == std::size_t{kAppIconLarge} * kAppIconLarge * 4) {
    return wsys::WindowIcon{kAppIconLarge, kAppIconLarge, std::move(images->large_rgba)};
  }
  if (images->small_rgba.size() == std::size_t{kAppIconSmall} * kAppIconSmall * 4) {
    return wsys::WindowIcon{kAppIconSmall, kAppIconSmall, std::move(images->small_rgba)};
  }
  return std::nullopt;
}

// Said once a process: why a window that was to draw on the GPU draws on
// the CPU. A name that matches no adapter was said by the adapter choice.
void report_no_gpu(const std::string& why) {
  static std::atomic<bool> said{false};
  if (why.starts_with("no GPU adapter matches ") || said.exchange(true)) return;
  std::fprintf(stderr, "tarn: no GPU: %s\n", why.c_str());
}

}  // namespace

wsys::PhysicalSize AppHost::gpu_window_size() const {
  return {std::max(window_->size.width, 1u), std::max(window_->size.height, 1u)};
}

void AppHost::start_gpu_window(wsys::EventLoop& loop) {
  trace_mark("gpu.begin");
  auto made = make_gpu_window(loop, window_->id, gpu_window_size(), true);
  if (!made) {
    report_no_gpu(made.error());
    return;
  }
  window_->gpu = std::move(*made);
  trace_mark("gpu.renderer");
}

void AppHost::open_runtime_to_window(wsys::EventLoop& loop, wsys::PhysicalSize size, double scale) {
  const std::optional<Appearance> appearance =
      opening_appearance(spec_.appearance_override, loop.system_theme_is_dark());
  const auto factor = static_cast<float>(scale);
  run_on_runtime(*hooks_, [&](Runtime& rt, AppHooks& app) {
    if (appearance) (void)set_runtime_appearance(rt, *appearance);
    // The glyph masks are filled on the CPU: no GPU takes them.
    rt.texts.text->atlas.gpu_fill_state = GpuFillState::CpuFills;
    // The bitmap's bytes are shown as sRGB: colours are encoded before
    // they are blended.
    rt.paint.srgb_colors = SrgbColors::On;
    if (rt.paint.images == nullptr) rt.paint.images = &images_;
    rt.pointer.state.double_click_interval =
        std::chrono::duration<double>(loop.double_click_time()).count();
    rt.set_window_metrics(static_cast<float>(size.width) / factor,
                          static_cast<float>(size.height) / factor, factor);
    rt.run_host_hook(app, true);
  });
}

// The runtime was opened to the window the loop foretold. A window that
// came out at another size or scale is followed as a resize is, its
// elements taking their boxes at once, and the first step lays the frame
// out again; one as foretold changes nothing, and its first step paints
// the layout made ahead.
void AppHost::follow_made_window(wsys::EventLoop& loop, const wsys::NewWindowMetrics& made) {
  if (made == first_frame_.ahead->expected) return;
  set_metrics(loop, made.size, MetricsCall::Full);
}

bool AppHost::may_start_gpu() const {
  return !env::cpu_first_only() && !spec_.transparent;
}

// Its round trips to the server would keep the first frame waiting on the
// main thread; opened this early, before the window exists, it meets the
// same server the window's making does, and its fault watch holds it from
// its return, as it would on the main thread.
void AppHost::open_gpu_connection_ahead(wsys::EventLoop& loop) {
  std::optional<std::string> display = loop.display_name();
  if (!display) return;
  try {
    first_frame_.gpu_connection = std::jthread([display = std::move(*display)] {
      base::set_thread_name("tarn-x-gpu");
      prepare_gpu_connection(display);
    });
  } catch (const std::system_error&) {
    // Without the thread the window opens the connection itself.
  }
}

// The window system's start and the window's making need no frame, and the
// first frame's layout needs no window: only its size and scale, which the
// loop knows before it makes the window. A window made the first time on
// the CPU is laid out here, while the window system finishes its start;
// its first step paints this layout when the window came out as expected.
void AppHost::lay_out_ahead(wsys::EventLoop& loop, const wsys::WindowAttributes& attributes) {
  if (created_once_ || env::gpu_first()) return;
  const std::optional<wsys::NewWindowMetrics> expected = loop.new_window_metrics(attributes);
  if (!expected) return;
  // Its frame buffer's pages are touched while it is laid out. A touch of
  // memory reserved before ends before the loop lets that memory go.
  if (first_frame_.reserved_touch.joinable()) first_frame_.reserved_touch.join();
  first_frame_.reserved = loop.reserve_cpu_bitmap(frame_buffer_size(std::nullopt, expected->size));
  if (first_frame_.reserved)
    first_frame_.reserved_touch =
        start_reserved_touch(*first_frame_.reserved, expected->size.height);
  if (may_start_gpu()) open_gpu_connection_ahead(loop);
  open_runtime_to_window(loop, expected->size, expected->scale);
  sync_caption_with(NativeCaption{.maximised = false,
                                  .minimise_box = true,
                                  .maximise_box = spec_.resizable,
                                  .full_caption = true});
  log_host_frame(runtime_view(), {.whole = true, .first_frame = true, .now = loop.now()});
  first_frame_.ahead = FirstLayoutAhead{*expected, first_frame_layout(*this, loop)};
}

base::Result<void> AppHost::create_window(wsys::EventLoop& loop, bool activate) {
  trace_mark("window.create");
  // A window made again after a close first runs the frame its runtime
  // has waiting, so that it opens on the current state.
  if (created_once_) (void)run_on_runtime(*hooks_, frame_if_needed);
  std::string title = spec_.title;
  run_on_runtime(*hooks_, [&](Runtime& rt, AppHooks&) {
    if (std::optional<std::string> asked = title_text(rt.window.title_request)) title = *asked;
  });
  const bool show = spec_.visible || started_;
  // The window is made hidden: it is mapped once its first frame is in.
  wsys::WindowAttributes attributes = build_window_attributes(
      spec_, title, spec_.size.width, spec_.size.height, min_override_, show);
  attributes.visible = false;
  attributes.inactive = true;
  if (show) lay_out_ahead(loop, attributes);
  attributes.icon = window_icon();
  auto id = loop.create_window(attributes);
  if (!id) return base::err(id.error());
  // From now on players follow real time.
  set_live_window(true);
  // A window that draws its own caption keeps its edges, as wide as a
  // system frame's border at scale 1.
  if (spec_.custom_frame && spec_.resizable) loop.set_resize_border(*id, kResizeBorder);
  trace_mark("window.native");
  trace_mark("window.frame_installed");
  // Without a GPU no surface can show through: every window is opaque.
  if (spec_.transparent) {
    std::fprintf(stderr, "transparency unavailable for %s; using an opaque window\n",
                 spec_.label->c_str());
  }
  trace_mark("window.framed");
  install_a11y(loop, *id);

  window_ =
      Window{*id, {}, nullptr, nullptr, false, loop.inner_size(*id).value_or(wsys::PhysicalSize{}),
             {},  {}, {}};
  const wsys::PhysicalSize size{std::max(window_->size.width, 1u),
                                std::max(window_->size.height, 1u)};
  auto cpu = std::make_unique<CpuFrame>(painter_count(std::thread::hardware_concurrency()));
  cpu->show_pending = activate ? ShowPending::Activate : ShowPending::Quiet;
  std::optional<wsys::PhysicalSize> monitor;
  if (const auto m = loop.window_monitor(*id)) {
    monitor = wsys::PhysicalSize{static_cast<std::uint32_t>(std::max(m->width, 0)),
                                 static_cast<std::uint32_t>(std::max(m->height, 0))};
  }
  // The loop takes or drops the reserved memory: its touch ends first.
  if (first_frame_.reserved_touch.joinable()) first_frame_.reserved_touch.join();
  const std::optional<wsys::ReservedPixels> reserved =
      std::exchange(first_frame_.reserved, std::nullopt);
  auto bitmap = loop.create_cpu_bitmap(*id, frame_buffer_size(monitor, size));
  if (!bitmap) {
    loop.destroy_window(*id);
    window_.reset();
    return base::err("no memory for the window's frame buffer");
  }
  cpu->monitor = monitor;
  if (reserved && (*bitmap)->pixels() == reserved->pixels &&
      (*bitmap)->pitch() <= std::uint64_t{reserved->width} * 4) {
    cpu->touch = FrameBufferTouch{std::thread{}, std::move(*bitmap)};
  } else {
    cpu->touch = start_frame_buffer_touch(std::move(*bitmap), size.height);
  }
  window_->cpu = std::move(cpu);
  trace_mark("cpu.side");
  // A see-through window needs a 32-bit visual, which SDL's windows lack:
  // it stays with the CPU.
  // A window that may start the GPU later opens its connection now.
  // A window wsys cannot present to never starts the GPU.
  if (const std::optional<wsys::NativeWindow> native = loop.native_window(*id)) {
    if (may_start_gpu() && !first_frame_.gpu_connection.joinable())
      prepare_gpu_connection(native->display);
  } else {
    window_->mode = frame_mode::CpuBoot{gpu_start::GaveUp{}};
  }
  if (env::gpu_first() && !spec_.transparent) {
    start_gpu_window(loop);
    // A GPU-first window that found no GPU said why once; it is not
    // started again in the background.
    window_->mode = window_->gpu ? FrameMode{frame_mode::Gpu{}}
                                 : FrameMode{frame_mode::CpuBoot{gpu_start::GaveUp{}}};
  }

  if (first_frame_.ahead) {
    follow_made_window(loop, {size, loop.scale_factor(*id)});
  } else {
    open_runtime_to_window(loop, size, loop.scale_factor(*id));
  }
  // The first frame already leaves the caption buttons their room.
  (void)sync_caption(loop);
  created_once_ = true;
  if (show) state_ = host::WindowState::Shown;
  frame_pending_ = true;
  trace_mark("window.created");
  if (spec_.on_created) {
    spec_.on_created(spec_.handle, *spec_.label);
    spec_.on_created = nullptr;
  }
  if (spec_.on_window) spec_.on_window(spec_.handle);
  if (!show) return {};

  trace_mark("frame.first.begin");
  draw_window_frame(loop, false, true);
  trace_mark("frame.first.done");
  // The first frame is in and the window mapped; a window that painted
  // nothing waits, unmapped, for the cloak's deadline.
  if (window_ && window_->cpu && !window_->mapped) {
    cloak_event(loop,
                {CloakEvent::Cloak, add_to_instant(loop.now(), std::chrono::seconds(1)), activate});
  }
  return {};
}

}  // namespace tarn
