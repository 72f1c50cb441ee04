#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/flexgrid/layout.h"
#include "tarn-layout/store.h"
#include "tarn-layout/unpacked_styles.h"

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
  [[nodiscard]] bool reads_definite_height(flexgrid::NodeId node, int depth = 0);
  void hidden_layout(flexgrid::NodeId node);
  [[gnu::noinline]] void note_written(flexgrid::NodeId node);

  LayoutStore& store_;
  LeafMeasure* measure_;
  std::vector<std::uint32_t>* written_;
  bool snap_ = false;
  // The store's: a relayout finds the room the last layout took.
  UnpackedStyles& unpacked_;
  bool laid_out_ = false;
};

}  // namespace tarn
