#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "base/fx_hash.h"
#include "tarn/runtime/tree/key_index.h"

namespace tarn {

struct RetainedTree;

// The children of each scroll container, by index, for the node list as it
// stands: a container's extent is read every frame, and finding its
// children by a walk over its subtree read every node of every row. Who a
// container's children are changes only with the list, which the list's
// stamp and the tree summary's stamp both follow; the children's boxes and
// whether they leave are read live.
class ContainerChildren {
 public:
  // The children of node `container`, in tree order, under commit
  // `generation`'s list.
  [[nodiscard]] std::span<const std::uint32_t> of(const RetainedTree& tree,
                                                  std::uint64_t generation,
                                                  std::uint32_t container);

 private:
  NodeListStamp list_;
  std::uint64_t summary_ = 0;
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>, base::FxIdHash> by_container_;
};

}  // namespace tarn
