#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tarn {

// Keeps an element in place within its scroll container while rows around it
// change.
struct ScrollAnchor {
  std::string element_path;
  std::string container_path;
  double offset = 0.0;
  // Set by the sticky-header pass.
  std::optional<std::string> header_path;
  // The anchored element's top within its container, in content units.
  float relative_position = 0.0f;
};

namespace scroll {

// A pending scroll of a container that brings an element into view.
struct RevealRequest {
  std::string target_path;
  std::string container_path;
  std::optional<std::string> scope;
  std::uint8_t mode = 0;  // non-zero: centred
  std::uint8_t follow = 0;
};

}  // namespace scroll

struct SetAnchorDropReveal {
  ScrollAnchor anchor;
};
struct SetAnchor {
  ScrollAnchor anchor;
};
struct SetReveal {
  scroll::RevealRequest reveal;
};
struct RevealStep {
  std::string container_path;
  double current = 0.0;
  double target = 0.0;
  bool record = false;
  std::uint8_t mode = 0;
  std::uint8_t follow = 0;
  std::string target_path;
  std::optional<std::string> scope;
};
struct RetargetReveal {
  std::string container_path;
  std::string target_path;
};
struct ClearAll {};
struct ClearReveals {};
using ScrollCommand = std::variant<SetAnchorDropReveal, SetAnchor, SetReveal, RevealStep,
                                   RetargetReveal, ClearAll, ClearReveals>;

// Scroll to `target` when `move` is set.
struct ScrollTo {
  bool move = false;
  double target = 0.0;
};

// The pending scroll anchors and reveals, at most one of each per container.
class ScrollRequestBook {
 public:
  void push(SetAnchorDropReveal command);
  void push(SetAnchor command);
  void push(SetReveal command);
  // Commands 3 and 4 may answer with a scroll; the others answer none.
  std::optional<ScrollTo> apply(ScrollCommand command);
  void replace_anchors(std::vector<ScrollAnchor> anchors) { anchors_ = std::move(anchors); }

  [[nodiscard]] bool names_container(std::string_view path) const;
  [[nodiscard]] const std::vector<ScrollAnchor>& anchors() const { return anchors_; }
  [[nodiscard]] const std::vector<scroll::RevealRequest>& reveals() const { return reveals_; }
  [[nodiscard]] bool empty() const { return anchors_.empty() && reveals_.empty(); }

  std::vector<ScrollAnchor> take_anchors() { return std::exchange(anchors_, {}); }
  std::vector<scroll::RevealRequest> take_reveals() { return std::exchange(reveals_, {}); }
  void restore(std::vector<ScrollAnchor> anchors, std::vector<scroll::RevealRequest> reveals) {
    anchors_ = std::move(anchors);
    reveals_ = std::move(reveals);
  }

 private:
  void drop_anchor(std::string_view container);
  void drop_reveal(std::string_view container);
  scroll::RevealRequest* reveal_of(std::string_view container);
  std::optional<ScrollTo> reveal_step(RevealStep step);

  std::vector<ScrollAnchor> anchors_;
  std::vector<scroll::RevealRequest> reveals_;
};

}  // namespace tarn
