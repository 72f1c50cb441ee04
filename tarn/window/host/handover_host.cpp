/*
 * Carries out the hand-over on a live window: it spawns the GPU start, adopts its result, has the
 * GPU draw a frame beside the CPU's, and commits that frame once its work is done. The start
 * thread and the frame-wait thread both report by posting to the loop, and the mode is changed
 * here in the host's methods, not on those threads. Failures from the various stages meet in one
 * method, which puts the window back in CPU mode and sets the next try. Replacing the mode
 * destroys the records inside it, so whatever is still needed must be copied or moved out first.
 */
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "base/thread_name.h"
#include "tarn-core/trace.h"
#include "tarn/env_settings.h"
#include "tarn/render/frame_drift.h"
#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/host/drift_count.h"
#include "tarn/window/host/gpu_context.h"
#include "tarn/window/host/gpu_start_thread.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {

namespace {

// The GPU's wait on a hand-over frame: the fence's end wakes the loop,
// whose next host frame commits it.
constexpr auto kHandOverFrameWait = std::chrono::seconds(10);

// These two flags are shared by the windows of the process, so a later window doesn't repeat the
// marks.
std::atomic<bool> why_recorded{false};
std::atomic<bool> first_gpu_marked{false};

void mark_once(std::atomic<bool>& done, std::string_view name) {
  // The exchange sets the flag and reads its old value in one step, so of several callers just one
  // writes the mark.
  if (!done.exchange(true)) trace_mark(name);
}

// "tarn-gpu-wait": polls the device until the frame's work is done (at
// most the wait's limit), then wakes the window. The loop's thread keeps
// the queue; this thread only waits.
void wait_for_hand_over_frame(std::shared_ptr<GpuContext> context, WindowHandle handle) {
  try {
    // The thread owns its share of the context and its own window handle, so a failed hand-over
    // may drop the GPU window while this wait goes on.
    std::thread([context = std::move(context), handle = std::move(handle)] {
      base::set_thread_name("tarn-gpu-wait");
      (void)context->device.poll(gpu::PollMode::Wait, kHandOverFrameWait);
      // Posted whatever the poll returned. The wake doesn't prove that the frame is done;
      // hand_over_to_gpu checks the device and the done flag itself.
      handle.post_gpu();
    }).detach();
  } catch (const std::system_error& error) {
    // Without the thread nothing posts the frame's end, but the frame stays pending and the
    // watchdog's 5 s limit still applies to it.
    std::fprintf(stderr, "tarn: could not wait for the GPU's frame: %s\n", error.what());
  }
}

std::string status_text(gpu::SurfaceStatus status) {
  switch (status) {
    case gpu::SurfaceStatus::Timeout:
      return "the present timed out";
    case gpu::SurfaceStatus::Lost:
      return "the surface was lost";
    case gpu::SurfaceStatus::DeviceLost:
      return "its device was lost";
    default:
      return "the surface refused the present";
  }
}

}  // namespace

bool AppHost::first_frame_finished() const {
  // An idle timer counts as finished once a frame has been counted; an idle timer with no frames
  // means the first one is still to come.
  return window_ && (window_->pacing.first_frame.phase == FirstFrameTimer::Phase::Finished ||
                     (window_->pacing.first_frame.phase == FirstFrameTimer::Phase::Idle &&
                      counters_.frames > 0));
}

void AppHost::share_motion_with_gpu_start(bool in_motion) {
  if (!window_) return;
  auto* boot = std::get_if<frame_mode::CpuBoot>(&window_->mode);
  // The flag lives in the running start, where adoption_now reads it; in any other state there is
  // nothing to defer and the value is dropped.
  if (auto* running = boot ? std::get_if<gpu_start::Running>(&boot->start) : nullptr)
    running->in_motion = in_motion;
}

void AppHost::start_gpu(wsys::EventLoop& loop, bool below_normal, bool video_needs_gpu) {
  if (!window_ || state_ == host::WindowState::Closed) return;
  auto* boot = std::get_if<frame_mode::CpuBoot>(&window_->mode);
  if (boot == nullptr) return;
  // Requiring Idle keeps two starts from running at once and makes GaveUp final.
  auto* idle = std::get_if<gpu_start::Idle>(&boot->start);
  if (idle == nullptr) return;
  // A retry instant is set by a failure, so its presence tells a retry from the first start.
  if (idle->retry_at) trace_mark("gpu.window.retry");
  const std::uint8_t attempt = idle->attempts + 1;
  const std::optional<wsys::NativeWindow> native = loop.native_window(window_->id);
  // With no native window there is nothing to build a surface on, so the window gives up at once,
  // without using its remaining attempts.
  if (!native) {
    boot->start = gpu_start::GaveUp{};
    return;
  }
  GpuStartRequest request;
  request.native = *native;
  request.size = window_->size;
  request.below_normal = below_normal;
  request.video_needs_gpu = video_needs_gpu;
  request.packet = std::make_shared<GpuStartPacket>();
  request.display_list = std::make_shared<SharedDisplayList>();
  // The list is filled before the start thread exists, so its lock isn't needed yet.
  run_on_runtime(*hooks_, [&](Runtime& rt, AppHooks&) {
    request.srgb_blend = rt.paint.srgb_colors == SrgbColors::On;
    request.display_list->instances = rt.paint.display_list.instances;
  });
  request.post = [handle = spec_.handle] { handle.post_gpu(); };
  gpu_start::Running running;
  running.started = loop.now();
  // The packet and display list are shared with the thread. Both must be taken from the request
  // before it is moved into the spawn call.
  running.packet = request.packet;
  running.display_list = request.display_list;
  // A start at normal priority counts as already raised, so the watchdog leaves it alone.
  running.raised = !below_normal;
  running.for_video = video_needs_gpu;
  running.attempt = attempt;
  auto spawned = spawn_gpu_start(std::move(request));
  if (!spawned) {
    // The failed call replaces the mode, which leaves boot and idle dangling: return without
    // touching them.
    handover_failed(loop, "its thread couldn't start: " + spawned.error(), attempt);
    return;
  }
  trace_mark("gpu.window.start");
  running.thread = std::move(*spawned);
  // Lets the CPU's frames reach the list the start thread holds. It must be set before running is
  // moved into the mode below.
  first_frame_.frame_slot = running.display_list;
  boot->start = std::move(running);
}

void AppHost::adopt_started_gpu(wsys::EventLoop& loop) {
  if (!window_ || state_ == host::WindowState::Closed) return;
  // A wake doesn't say which thread sent it. In the hand-over phase it concerns a submitted frame
  // rather than the start, so it goes to the commit.
  if (std::holds_alternative<frame_mode::HandingOver>(window_->mode)) {
    hand_over_to_gpu(loop);
    return;
  }
  auto* boot = std::get_if<frame_mode::CpuBoot>(&window_->mode);
  auto* running = boot ? std::get_if<gpu_start::Running>(&boot->start) : nullptr;
  if (running == nullptr) return;
  std::unique_ptr<GpuWindow> started;
  std::string reason;
  {
    // The lock is confined to this block. The code after it may replace the mode, which drops a
    // reference to the packet that owns this mutex.
    const std::lock_guard guard(running->packet->lock);
    GpuStartPacket& packet = *running->packet;
    if (packet.state == GpuStartPacket::State::Empty) return;
    const bool ready = packet.state == GpuStartPacket::State::Ready;
    // A deferred result stays in the packet untouched, for a later frame or the watchdog to take.
    if (adoption_now(*running, ready, loop.now()) == Adoption::Deferred) {
      trace_mark("gpu.window.deferred");
      return;
    }
    started = std::move(packet.window);
    reason = std::move(packet.reason);
    // Marks the packet as taken, so a second wake finds nothing and returns above.
    packet.state = GpuStartPacket::State::Empty;
  }
  // Copied out because both ways on from here replace the mode and destroy running.
  const std::uint8_t attempt = running->attempt;
  const bool for_video = running->for_video;
  if (!started) {
    handover_failed(loop, reason, attempt);
    return;
  }
  trace_mark("gpu.window.ready");
  const bool wish = runtime_view().paint.srgb_colors == SrgbColors::On;
  // The start was built for the blend the runtime wished then.
  if (!blend_matches(*started, wish) && !reconfigure_for_blend(*started, wish)) {
    handover_failed(loop, "couldn't reconfigure the surface for the window's blend mode", attempt);
    return;
  }
  // The list served the start thread; the CPU's frames need not fill it any longer.
  first_frame_.frame_slot.reset();
  HandOver hand_over;
  hand_over.phase_start = loop.now();
  hand_over.attempt = attempt;
  hand_over.for_video = for_video;
  // Destroys the running start and its hold on the thread. If that was the last hold, the
  // destructor waits up to 5 s for the thread's end before detaching it.
  window_->mode = frame_mode::HandingOver{std::move(hand_over)};
  window_->pacing.swap_wait_registered = false;
  window_->gpu = std::move(started);
  // The start was given the size the window had then, and it may have been resized since. A client
  // area with a zero side is skipped.
  const wsys::PhysicalSize inner = client_size(loop);
  if (inner.width != 0 && inner.height != 0)
    (void)resize_surface(*window_->gpu, inner.width, inner.height);
  // The adopted GPU has received none of the glyphs and images sent before, so they are marked to
  // be sent again.
  forget_gpu_uploads();
  request_window_redraw(loop);
}

void AppHost::hand_over_to_gpu(wsys::EventLoop& loop) {
  if (!window_ || state_ == host::WindowState::Closed || !window_->gpu) return;
  auto* handing = std::get_if<frame_mode::HandingOver>(&window_->mode);
  if (handing == nullptr || !handing->hand_over.pending) return;
  GpuWindow& gpu = *window_->gpu;
  const std::uint8_t attempt = handing->hand_over.attempt;
  (void)gpu.context->device.poll(gpu::PollMode::Poll, std::chrono::nanoseconds(0));
  // Checked before the done flag: a lost device may never finish the frame, and this fails at once
  // instead of waiting for the limit.
  if (!device_usable(*gpu.context)) {
    handover_failed(loop, "the GPU couldn't take over the window: its device was lost", attempt);
    return;
  }
  if (!handing->hand_over.pending->done->load()) return;
  const gpu::SurfaceStatus status =
      commit_composition(gpu.composition.value_or(CompositionTree{}), gpu);
  if (status == gpu::SurfaceStatus::Outdated) {
    // A resize came between: the surface takes the new size and the next
    // hand-over frame is the one committed.
    const wsys::PhysicalSize client = client_size(loop);
    configure_gpu_surface(gpu, client.width, client.height);
    // With no frame pending the gate stops waiting and lets the next one be drawn at the new size.
    // The readback belongs to the dropped frame and goes with it.
    handing->hand_over.pending.reset();
    handing->hand_over.readback.reset();
    request_window_redraw(loop);
    return;
  }
  // Suboptimal counts as success, since the frame was presented.
  if (status != gpu::SurfaceStatus::Success && status != gpu::SurfaceStatus::Suboptimal) {
    handover_failed(loop, "the GPU couldn't take over the window: " + status_text(status), attempt);
    return;
  }
  // Moved out because the readback is used after this, while setting the mode to Composed destroys
  // the record.
  HandOver done = std::move(handing->hand_over);
  window_->replacement = {};
  trace_mark("gpu.window.handed");
  // A window not yet mapped is shown after the commit, so the GPU's frame is already in place when
  // it appears.
  if (!window_->mapped) {
    map_window(loop);
    trace_mark("window.shown");
  }
  release_cpu_frame(std::move(done.readback));
  window_->mode = frame_mode::Composed{};
  // The GPU's frames are whole from here: nothing of the CPU's frames is
  // compared against.
  frame_pending_ = true;
  request_window_redraw(loop);
}

void AppHost::release_cpu_frame(std::optional<HandOverReadback> readback) {
  // The window's show state stays; its painters end with the old frame.
  auto shown = std::make_unique<CpuFrame>(1);
  shown->show_pending = window_->cpu->show_pending;
  // Read before the exchange below takes the old CPU frame away.
  const bool copied_whole = window_->cpu->copy_state == CopyState::Whole;
  std::unique_ptr<wsys::CpuBitmap> bitmap_taken =
      take_frame_buffer_result(std::exchange(window_->cpu, std::move(shown)));
  if (bitmap_taken && readback) {
    if (copied_whole) {
      const wsys::CpuBitmap& bitmap = *bitmap_taken;
      CpuFrameCopy copy;
      copy.stride = static_cast<std::uint32_t>(bitmap.pitch());
      copy.width = bitmap.width();
      copy.height = bitmap.height();
      // The drift count gets its own copy of the pixels, because the bitmap is handed off to be
      // freed at the end of this method.
      copy.pixels.resize(bitmap.length());
      std::memcpy(copy.pixels.data(), bitmap.pixels(), copy.pixels.size());
      spawn_drift_count(window_->gpu->context, std::move(*readback), std::move(copy));
    } else {
      std::fputs(
          "tarn: cpu boot drift: none to count, the CPU showed no frame (the first needed the "
          "GPU)\n",
          stderr);
    }
  }
  free_frame_buffer_on_worker(std::move(bitmap_taken));
}

void AppHost::handover_failed(wsys::EventLoop& loop, const std::string& reason,
                              std::uint8_t attempt) {
  // Reported before the window is checked, so a failure is still printed and traced when the
  // window has closed meanwhile.
  std::fputs(handover_failure_line(attempt, reason).c_str(), stderr);
  if (reason.starts_with("no GPU adapter: ")) note_no_adapter_said();
  trace_mark("gpu.window.failed");
  if (!why_recorded.exchange(true)) trace_mark_value("gpu.window.why", reason);
  if (!window_ || state_ == host::WindowState::Closed) return;
  // Must be read before the next line overwrites the mode.
  const bool handing = std::holds_alternative<frame_mode::HandingOver>(window_->mode);
  window_->mode = frame_mode::CpuBoot{start_after_failure(attempt, loop.now())};
  first_frame_.frame_slot.reset();
  // A start that failed left the CPU's frame as it was; a hand-over that
  // failed has the CPU draw the next frame.
  if (handing) {
    window_->pacing.swap_wait_registered = false;
    // The GPU window goes before glyph fills return to the CPU and a redraw is requested, so the
    // next frame is drawn entirely by the CPU.
    window_->gpu.reset();
    return_glyph_fills_to_cpu();
    request_window_redraw(loop);
  }
}

void AppHost::gpu_watchdog(wsys::EventLoop& loop) {
  if (!window_) return;
  const WatchdogStep step = watchdog_turn(window_->mode, loop.now(), first_frame_finished());
  if (step.adopt) {
    adopt_started_gpu(loop);
    // Adoption may have replaced the mode, so the rest of this step no longer describes it.
    return;
  }
  if (step.raise) {
    // These gets can't throw: raise is set just for a running start in CpuBoot, and nothing has
    // changed the mode since the turn.
    const auto& running =
        std::get<gpu_start::Running>(std::get<frame_mode::CpuBoot>(window_->mode).start);
    (void)raise_gpu_start_thread(*running.packet);
    trace_mark("gpu.window.raised");
  }
  if (step.slow) trace_mark("gpu.window.slow");
  if (step.nudge) {
    trace_mark("gpu.window.nudged");
    request_window_redraw(loop);
  }
  if (step.failure) handover_failed(loop, *step.failure, step.attempt);
  // Retries start below normal priority and are raised after 500 ms if still running. A step never
  // holds both a failure and a retry, as they come from different modes.
  if (step.retry) start_gpu(loop, true);
}

void AppHost::forget_gpu_uploads() {
  run_on_runtime(*hooks_, [](Runtime& rt, AppHooks&) {
    rt.texts.text->atlas.reset_gpu_state();
    // Nor any cache layer's picture: paint sends their content again.
    if (!rt.paint.pass.layer_registry.empty()) {
      rt.paint.pass.layer_registry.clear();
      rt.commit.dirty = 1;
    }
  });
  for (image::AtlasPage& page : images_.pages) {
    // Marks the rows from 0 to the page's height, so the whole page is uploaded again.
    if (!page.pixels.empty()) page.dirty = std::pair<std::uint32_t, std::uint32_t>{0, page.height};
  }
}

void AppHost::return_glyph_fills_to_cpu() {
  run_on_runtime(*hooks_,
                 [](Runtime& rt, AppHooks&) { rt.texts.text->atlas.return_gpu_fills_to_cpu(); });
}

bool AppHost::hand_over_gate_allows(GateContext& cx, bool& needs_gpu_frame) {
  needs_gpu_frame = false;
  // The window is used without a check here, so callers must have one.
  auto* handing = std::get_if<frame_mode::HandingOver>(&window_->mode);
  if (handing == nullptr) return true;
  const bool input_queued = !runtime_view().input.input_queue.empty();
  bool newly_paused = false;
  switch (hand_over_gate(handing->hand_over, input_queued, cx.loop.now(), newly_paused)) {
    case HandOverGate::Wait: {
      // X keeps nothing of an exposed window: the CPU's frame goes in again.
      CpuFrame& frame = *window_->cpu;
      // Copies just a frame that had been shown whole, so a partial one never reaches the window.
      if (cx.exposed && frame.copy_state == CopyState::Whole && frame.bitmap)
        log_copy(copy_cpu_frame_to_window(*frame.bitmap, client_size(cx.loop), nullptr));
      return false;
    }
    case HandOverGate::Paused:
      // needs_gpu_frame stays false, so the step goes on with the CPU alone.
      if (newly_paused) trace_mark("gpu.window.paused");
      return true;
    case HandOverGate::Run:
      needs_gpu_frame = true;
      return true;
  }
  return true;
}

Instant AppHost::gpu_first_frame(GateContext& cx, const HostStepRecord& record) {
  wsys::EventLoop& loop = cx.loop;
  const Instant now = loop.now();
  if (!window_ || state_ == host::WindowState::Closed) return now;
  auto* handing = std::get_if<frame_mode::HandingOver>(&window_->mode);
  if (handing == nullptr) return now;
  HandOver& hand_over = handing->hand_over;
  const bool input_queued = !runtime_view().input.input_queue.empty();
  if (window_->gpu && !hand_over.paused) {
    GpuWindow& gpu = *window_->gpu;
    // Starts out as a failure, so a draw that doesn't happen leaves no pending frame and the
    // watchdog's nudge asks for another.
    HandOverDraw drawn = AcquireFailure::TimedOut;
    run_on_runtime(*hooks_, [&](Runtime& rt, AppHooks&) {
      const GpuFrameInput input = gpu_frame_input(rt, images_.pages);
      drawn = draw_hand_over_frame(gpu, input, cpu_boot_drift_enabled(), stats_, now);
    });
    if (auto* frame = std::get_if<HandOverDrawn>(&drawn)) {
      hand_over.pending = PendingHandOverFrame{frame->done, now};
      hand_over.readback = std::move(frame->readback);
      wait_for_hand_over_frame(gpu.context, spec_.handle);
      mark_once(first_gpu_marked, "frame.first.gpu");
    }
  }
  // Comes after the draw, so a pause lifted here takes effect with the next frame, not this one.
  resume_hand_over(hand_over, input_queued, record.in_motion, now);
  return now;
}

}  // namespace tarn
