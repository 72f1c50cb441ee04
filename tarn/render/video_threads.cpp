// The threads around video drawing: the picture pipeline compiled off the
// rendering thread, and the completion thread that keeps the device polled
// while frames that drew video are in flight, so their reports go soon
// after the GPU is done.

#include <chrono>
#include <cstdio>
#include <system_error>

#include "base/fatal.h"
#include "base/thread_name.h"
#include "tarn/render/surface_renderer.h"

namespace tarn {
namespace {

// Brings up a SurfaceRenderer in two stages and runs the threads it depends on. A detached thread
// compiles the pipeline and sends it over a channel to PendingSurfaceRenderer::poll, which passes
// it to build; build starts the completion thread, and the destructor closes and joins it.
// finish_frame ties the reports of drawn entries to the submitted work, then wakes the completion
// thread to poll the device until its queue is empty. The wake-up flags in CompletionSignal are
// read and written under its mutex.
constexpr auto kInFlightPause = std::chrono::milliseconds(1);

void pipeline_thread_main(base::Sender<gpu::RenderPipeline> sender, gpu::Device device,
                          gpu::BindGroupLayout layout, gpu::TextureFormat format,
                          std::function<void()> wake) {
  base::set_thread_name("tarn-video-pipeline");
  // A receiver that is gone drops the pipeline here.
  (void)sender.send(create_video_pipeline(device, layout, format, VideoBlend::Picture));
  // Called after the send, so that a poll prompted by this wake finds the pipeline already in the
  // channel.
  if (wake) wake();
}

// Waits for a wake-up; false once the renderer is gone.
bool wait_for_wake(CompletionSignal& signal) {
  std::unique_lock lock(signal.mutex);
  signal.ready.wait(lock, [&] { return signal.pending || signal.closed; });
  if (signal.closed) return false;
  // Cleared before the polling starts: a frame finished while the device is being drained sets the
  // flag again and gets another round.
  signal.pending = false;
  return true;
}

void completion_thread_main(std::shared_ptr<CompletionSignal> signal, gpu::Device device) {
  base::set_thread_name("tarn-video-completion");
  while (wait_for_wake(*signal)) {
    // The closed flag is not looked at in this loop, so the destructor's join lasts until the
    // queue is empty or a poll fails.
    for (;;) {
      const auto polled = device.poll(gpu::PollMode::Poll);
      if (!polled) return;
      if (*polled == gpu::PollStatus::QueueEmpty) break;
      std::this_thread::sleep_for(kInFlightPause);
    }
  }
}

std::vector<CompletionReport> collect_completion_reports(const std::vector<SurfaceEntry>& entries) {
  std::vector<CompletionReport> reports;
  for (const SurfaceEntry& entry : entries) {
    if (entry.drawn) reports.push_back({entry.surface, entry.prepared});
  }
  return reports;
}

}  // namespace

std::unique_ptr<SurfaceRenderer> SurfaceRenderer::build(const gpu::Device& device,
                                                        gpu::TextureFormat format,
                                                        gpu::BindGroupLayout layout,
                                                        gpu::RenderPipeline picture) {
  std::unique_ptr<SurfaceRenderer> made(new SurfaceRenderer());
  // The signal has to exist before the thread that waits on it, and the destructor locks it
  // without a null check.
  made->completion_ = std::make_shared<CompletionSignal>();
  try {
    made->completion_thread_ = std::thread(completion_thread_main, made->completion_, device);
  } catch (const std::system_error& error) {
    base::fatal(std::string("video completion thread: ") + error.what());
  }
  made->sampler_ = device.create_sampler({"video linear", true});
  made->device_ = device;
  made->primary_ = format;
  made->layout_ = std::move(layout);
  made->picture_ = std::move(picture);
  made->max_texture_side = device.limits().max_texture_dimension_2d;
  return made;
}

SurfaceRenderer::~SurfaceRenderer() {
  {
    // Under the mutex the change can't fall between the waiting thread's test of the flags and its
    // sleep, where the notify would be missed.
    std::lock_guard lock(completion_->mutex);
    completion_->closed = true;
  }
  completion_->ready.notify_all();
  if (completion_thread_.joinable()) completion_thread_.join();
}

void SurfaceRenderer::finish_frame(const gpu::Queue& queue, gpu::CommandEncoder& encoder) {
  std::vector<CompletionReport> reports = collect_completion_reports(entries);
  queue.submit(encoder.finish());
  if (reports.empty()) return;
  ++made.callbacks;
  // Registered after the submit, so that it covers this frame's work, and before the wake-up: a
  // thread woken earlier could find the queue empty and go back to sleep before the callback was
  // in place.
  push_completion_reports(queue, std::move(reports));
  bool woke = false;
  {
    std::lock_guard lock(completion_->mutex);
    // Only the change from false to true needs a notify. If two frames finish before the thread
    // takes the flag, the first exchange returns false and wakes it, the second returns true and
    // doesn't: two callbacks, one wake.
    woke = !std::exchange(completion_->pending, true);
  }
  if (woke) {
    ++made.wakes;
    completion_->ready.notify_one();
  }
}

void push_completion_reports(const gpu::Queue& queue, std::vector<CompletionReport> reports) {
  queue.on_submitted_work_done(
      [reports = std::move(reports)]() mutable { deliver_cpu_completion(reports); });
}

void deliver_cpu_completion(std::vector<CompletionReport>& reports) {
  for (CompletionReport& report : reports) {
    report.prepared.reset();
    report.surface.reset();
  }
}

PendingSurfaceRenderer spawn_video_pipeline_thread(const gpu::Device& device,
                                                   gpu::TextureFormat format,
                                                   std::function<void()> wake) {
  PendingSurfaceRenderer pending;
  pending.layout = create_video_layout(device);
  pending.format = format;
  auto [sender, receiver] = base::channel<gpu::RenderPipeline>();
  try {
    std::thread(pipeline_thread_main, std::move(sender), device, pending.layout, format,
                std::move(wake))
        .detach();
    // Set only once the thread has started; an empty picture is what tells poll to compile the
    // pipeline itself.
    pending.picture = std::move(receiver);
  } catch (const std::system_error&) {
    // The first poll builds the pipeline on the rendering thread.
  }
  return pending;
}

std::unique_ptr<SurfaceRenderer> PendingSurfaceRenderer::poll(const gpu::Device& device) {
  gpu::RenderPipeline pipeline;
  if (!picture) {
    pipeline = create_video_pipeline(device, layout, format, VideoBlend::Picture);
  } else if (std::optional<gpu::RenderPipeline> arrived = picture->try_recv()) {
    pipeline = std::move(*arrived);
  } else {
    return nullptr;
  }
  return SurfaceRenderer::build(device, format, layout, std::move(pipeline));
}

}  // namespace tarn
