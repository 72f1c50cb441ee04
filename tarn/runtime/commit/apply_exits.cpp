#include <unordered_map>
#include <utility>

#include "base/fatal.h"
#include "base/fx_hash.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/el/text_prepare.h"
#include "tarn/runtime/commit/apply.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/virtual_list/table.h"

namespace tarn::commit {
namespace {

using IdIndex = std::unordered_map<std::uint64_t, std::uint32_t, base::FxIdHash>;

// A leaving node takes no input, keeps no editing state or live bindings
// and shows no secret: a secure text leaves as bullets, its bytes wiped.
void make_inert(RetainedNode& node) {
  node.detached = true;
  node.handlers.reset();
  if (node.semantics &&
      ((*node.semantics)->edit_field || !(*node.semantics)->live_bindings.empty())) {
    Semantics& s = node.semantics->make_mut();
    s.edit_field.reset();
    s.live_bindings.clear();
  }
  if (node.text && (*node.text)->secure != 0) {
    mask_secure_text(node.text->make_mut());
    node.measured_text.reset();
  }
}

// A row scrolled out of its virtual list's window is still one of the
// list's rows: it was not removed, and an exit would draw it where the
// list no longer is.
bool left_window(const ExitPass& pass, const RetainedNode& node, const RetainedNode* parent) {
  if (pass.lists == nullptr || parent == nullptr || !node.key) return false;
  const auto entry = pass.lists->entries().find(parent->path);
  return entry != pass.lists->entries().end() &&
         entry->second.list.index_of_key(*node.key).has_value();
}

}  // namespace

void apply_exits(const ExitPass& pass, std::vector<RetainedNode>& new_nodes,
                 std::vector<RetainedNode> old_nodes, std::vector<RetainedNode>& removed) {
  IdIndex index;
  index.reserve(new_nodes.size() + old_nodes.size());
  for (std::uint32_t i = 0; i < new_nodes.size(); ++i)
    index.emplace(new_nodes[i].node_id, i);
  std::vector<std::uint64_t> old_ids;
  old_ids.reserve(old_nodes.size());
  for (const RetainedNode& n : old_nodes)
    old_ids.push_back(n.node_id);

  Scene& scene = pass.scene;
  std::vector<std::uint8_t> gone(old_nodes.size(), 0);
  for (std::uint32_t i = 0; i < old_nodes.size(); ++i) {
    RetainedNode& node = old_nodes[i];
    if (node.taken != 0 || index.contains(node.node_id)) continue;
    const std::optional<std::uint32_t> up = node.parent;
    if (up && *up >= old_nodes.size()) base::fatal("apply_exits: a parent out of range");
    const auto kept_parent = up ? index.find(old_ids[*up]) : index.end();
    const RetainedNode* list = kept_parent != index.end() && kept_parent->second < pass.new_length
                                   ? &new_nodes[kept_parent->second]
                                   : nullptr;
    if ((up && gone[*up] != 0) || left_window(pass, node, list)) {
      gone[i] = 1;
      scene.remove(node.node_id);
      removed.push_back(std::move(node));
      continue;
    }
    if (scene.slot_of(node.node_id) == kNone) {
      removed.push_back(std::move(node));
      continue;
    }
    std::optional<std::uint64_t> parent_id;
    if (node.parent) {
      if (*node.parent >= old_ids.size()) base::fatal("apply_exits: a parent out of range");
      parent_id = old_ids[*node.parent];
    }
    const auto parent_at = parent_id ? index.find(*parent_id) : index.end();
    const bool parent_kept = parent_at != index.end() && parent_at->second < pass.new_length;
    // A node whose parent leaves too rides along with it.
    if (!parent_id || parent_kept) {
      const bool leaving = scene.presence_phase(node.node_id).phase == PresencePhase::Exiting;
      if (pass.urgency > 2 || (pass.instant && !leaving)) {
        scene.remove(node.node_id);
      } else {
        scene.exit(node.node_id);
      }
    }
    node.parent.reset();
    if (parent_at != index.end()) node.parent = parent_at->second;
    make_inert(node);
    index.emplace(node.node_id, static_cast<std::uint32_t>(new_nodes.size()));
    new_nodes.push_back(std::move(node));
  }
}

}  // namespace tarn::commit
