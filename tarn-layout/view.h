#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/flexgrid/layout.h"
#include "tarn-layout/store.h"

namespace tarn {

// The content measurement of measured leaves (text, images): the commit's
// leaf measure, given the leaf's flat-list position. Its answer never
// depends on the available height: text and images are laid out along
// their width, and their height follows from it.
class LeafMeasure {
 public:
  virtual flexgrid::Size<float> measure_leaf(
      std::uint32_t owner, flexgrid::Size<std::optional<float>> known,
      flexgrid::Size<flexgrid::AvailableSpace> available) = 0;

 protected:
  ~LeafMeasure() = default;
};

// The tree the engine walks over a layout store, for one root layout.
class LayoutTreeView final : public flexgrid::LayoutTree {
 public:
  // With `written`, each slot whose box a layout of this view marks
  // written is appended to it once, so that a read-back can go straight to
  // the boxes that changed.
  LayoutTreeView(LayoutStore& store, LeafMeasure* measure,
                 std::vector<std::uint32_t>* written = nullptr);

  // Lays out the root into the available space.
  flexgrid::LayoutOutput layout_root(std::uint32_t root,
                                     flexgrid::Size<flexgrid::AvailableSpace> available);

  [[nodiscard]] std::size_t child_count(flexgrid::NodeId node) const override;
  [[nodiscard]] flexgrid::NodeId child_at(flexgrid::NodeId node, std::size_t index) const override;
  [[nodiscard]] const flexgrid::BoxStyle& style(flexgrid::NodeId node) const override;
  [[nodiscard]] const flexgrid::FullStyle& grid_style(flexgrid::NodeId node) const override;
  [[nodiscard]] flexgrid::Line<flexgrid::GridPlacement> grid_row(
      flexgrid::NodeId node) const override;
  [[nodiscard]] flexgrid::Line<flexgrid::GridPlacement> grid_column(
      flexgrid::NodeId node) const override;
  [[nodiscard]] bool snap() const override { return snap_; }
  std::optional<flexgrid::LayoutOutput> cache_get(flexgrid::NodeId node,
                                                  const flexgrid::LayoutRequest& request) override;
  void cache_store(flexgrid::NodeId node, const flexgrid::LayoutRequest& request,
                   const flexgrid::LayoutOutput& output) override;
  void set_layout(flexgrid::NodeId node, const flexgrid::Layout& layout) override;
  void set_grid_detail(flexgrid::NodeId node, flexgrid::GridDetail detail) override;
  flexgrid::LayoutOutput layout_child(flexgrid::NodeId node,
                                      const flexgrid::LayoutRequest& request) override;
  [[nodiscard]] bool has_content(flexgrid::NodeId node) const override;
  [[nodiscard]] bool reads_available(flexgrid::NodeId node, bool horizontal) const override;

 private:
  flexgrid::LayoutOutput dispatch(flexgrid::NodeId node, const flexgrid::LayoutRequest& request);
  void hidden_layout(flexgrid::NodeId node);
  [[gnu::noinline]] void note_written(flexgrid::NodeId node);

  LayoutStore& store_;
  LeafMeasure* measure_;
  std::vector<std::uint32_t>* written_;
  bool snap_ = false;
  // The compact styles a layout has read, unpacked once for each distinct
  // style: an algorithm asks for a node's style at each of its several
  // layouts of the node and of its parent, and the nodes of a tree share
  // few styles (every row of a list has the same). A compact style unpacks
  // from its data bytes alone, so nodes whose bytes are equal share one
  // entry, and a layout writes one pointer a node rather than a whole
  // style. Nothing writes a style while a layout runs, and each layout
  // starts with no node's entry known; entries never move, so the engine
  // may hold a style while it lays out further nodes.
  class UnpackedStyles {
   public:
    explicit UnpackedStyles(std::size_t count)
        : filled_(count, 0),
          of_node_(std::make_unique_for_overwrite<const flexgrid::BoxStyle*[]>(count)),
          room_(count),
          styles_(std::allocator<flexgrid::BoxStyle>().allocate(count)) {}
    UnpackedStyles(const UnpackedStyles&) = delete;
    UnpackedStyles& operator=(const UnpackedStyles&) = delete;
    // Styles hold no resources: the room goes back without destroying them.
    ~UnpackedStyles() { std::allocator<flexgrid::BoxStyle>().deallocate(styles_, room_); }

    // A view may lay out again after styles or nodes changed: from its
    // second layout on, each layout starts with nothing unpacked.
    void begin_layout(std::size_t count);
    // The node's style if this layout has read it: the engine asks again
    // and again, and the answer then needs no read of the node's record.
    [[nodiscard]] const flexgrid::BoxStyle* known(std::uint32_t node) const {
      return node < filled_.size() && filled_[node] != 0 ? of_node_[node] : nullptr;
    }
    const flexgrid::BoxStyle& fill(std::uint32_t node, const PackedStyle& packed) {
      of_node_[node] = &unpack(node, packed);
      filled_[node] = 1;
      return *of_node_[node];
    }

   private:
    // A compact style's data bytes: all but the box pointer.
    using DataWords = std::array<std::uint64_t, 7>;
    struct Entry {
      DataWords words{};
      const flexgrid::BoxStyle* style = nullptr;
    };
    // A tree this small unpacks into each node's own slot: looking its
    // styles up would cost more than it saves.
    static constexpr std::size_t kOwnSlots = 32;
    const flexgrid::BoxStyle& unpack(std::uint32_t node, const PackedStyle& packed);
    const flexgrid::BoxStyle& shared(const PackedStyle& packed);
    void grow_table();

    // Each node's entry, where its byte in `filled_` is set: a layout
    // marks a byte a node, not a pointer, before it reads a style. A boxed
    // style's entry is its box.
    std::vector<std::uint8_t> filled_;
    std::unique_ptr<const flexgrid::BoxStyle*[]> of_node_;
    // Room for one style a node, the most a layout can unpack; taken at
    // once but filled only where written.
    std::size_t room_;
    flexgrid::BoxStyle* styles_;
    std::size_t used_ = 0;
    // Open addressing over the styles by their data bytes; a power of two
    // long, at most half full, and made on the first style unpacked.
    std::vector<Entry> table_;
    bool laid_out_ = false;
  };
  mutable UnpackedStyles unpacked_;
};

}  // namespace tarn
