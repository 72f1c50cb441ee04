#include "tarn/runtime/interaction/drag_ends.h"

#include <variant>

namespace tarn {
namespace {

class DragEndMerge {
 public:
  DragEndMerge(const std::vector<ExternalDragEnd>& ends, std::uint32_t open_drags)
      : ends_(ends), open_(open_drags) {}

  std::vector<QueuedInput> run(std::vector<QueuedInput> events) {
    // With no end waiting, nothing joins the events: they stay in their
    // own buffer, which the input queue takes back after dispatch.
    if (ends_.empty()) {
      for (const QueuedInput& event : events)
        count(event);
      return events;
    }
    output_.reserve(events.size() + ends_.size());
    for (QueuedInput& event : events) {
      count(event);
      output_.push_back(std::move(event));
    }
    deliver_remaining_ends();
    return std::move(output_);
  }

  [[nodiscard]] std::uint32_t open_drags() const { return open_; }

 private:
  [[nodiscard]] bool ends_left() const { return !stopped_ && next_ < ends_.size(); }

  // Takes the next end; false when it carries no key, which ends delivery.
  bool deliver_next_end() {
    const ExternalDragEnd& end = ends_[next_++];
    if (!end.key) {
      stopped_ = true;
      return false;
    }
    output_.push_back(QueuedInput{input::DragEnd{*end.key, end.outcome}, std::nullopt, true});
    return true;
  }

  // Ends due before a drag start go out ahead of it.
  void count(const QueuedInput& event) {
    if (std::holds_alternative<input::DragStart>(event.event)) close_drags_before_start();
    if (std::holds_alternative<input::DragEnd>(event.event)) lower_open();
  }

  // A new drag start: the ends waiting outside close the drags still open,
  // so that the start is not counted twice.
  void close_drags_before_start() {
    if (open_ == 0) {
      open_ = 1;
      return;
    }
    if (!ends_left()) {
      ++open_;
      return;
    }
    while (true) {
      if (!deliver_next_end()) {
        ++open_;
        return;
      }
      if (open_ - 1 == 0) {
        open_ = 1;
        return;
      }
      if (!ends_left()) return;
      --open_;
    }
  }

  void lower_open() {
    if (open_ != 0) --open_;
  }

  void deliver_remaining_ends() {
    while (ends_left() && deliver_next_end())
      lower_open();
  }

  const std::vector<ExternalDragEnd>& ends_;
  std::size_t next_ = 0;
  bool stopped_ = false;
  std::uint32_t open_;
  std::vector<QueuedInput> output_;
};

}  // namespace

std::vector<QueuedInput> merge_drag_ends(std::vector<QueuedInput> events,
                                         const std::vector<ExternalDragEnd>& ends,
                                         std::uint32_t& open_drags) {
  DragEndMerge merge(ends, open_drags);
  std::vector<QueuedInput> merged = merge.run(std::move(events));
  open_drags = merge.open_drags();
  return merged;
}

}  // namespace tarn
