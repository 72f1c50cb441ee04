#pragma once

namespace tarn {

class LayoutStore;
class LayoutTreeView;

// Settles the caches the store holds for nodes changed only below (the
// dirty list's entries without the dirty mark), before a layout reads
// them. A held node none of whose children changed answers as before and
// keeps its cache. Otherwise the node's cached requests are laid out again
// where its flex container asks it nothing its cache does not hold: when
// every answer is the one held, the node's ancestors keep their caches,
// and the final request, laid out last, has placed its subtree as a full
// layout would. Any other held node is cleared, so that its ancestors lay
// out again.
void settle_held_caches(LayoutStore& store, LayoutTreeView& view);

}  // namespace tarn
