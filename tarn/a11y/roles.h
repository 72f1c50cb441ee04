#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/atspi/role.h"
#include "tarn/states/roles.h"

namespace tarn {

using A11yRole = atspi::Role;

// How a role name of the framework's table becomes a bridge role.
enum class RoleRule : std::uint8_t {
  Direct,
  NoRole,
  GroupRule,
  ButtonRule,
  IconRule,
  TextBoxRule,
  SeparatorRule,
  Fallback,
};

struct RoleTableEntry {
  RoleRule rule = RoleRule::Direct;
  // Meaningful for Direct entries.
  A11yRole role = A11yRole::Group;
};

// One entry per role of `role_table()` (tarn/states), in its order; the
// names and default live settings are that table's.
extern const std::array<RoleTableEntry, kRoleCount> ROLE_TABLE;

// The twelve facts about one element the role rules read.
struct RoleInputs {
  bool activatable = false;
  bool focus_eligible = false;
  bool text_field = false;
  bool multi_line = false;
  bool secure = false;
  bool scroll_view = false;
  bool modal = false;
  bool is_default = false;
  bool labelled = false;
  bool keyed = false;
  bool has_text = false;
  bool has_media = false;
};

// The bridge role of a role name with its inputs; none when the element
// gets no node of its own.
[[nodiscard]] std::optional<A11yRole> a11y_role_from_name(std::string_view name,
                                                          const RoleInputs& inputs);

struct RoleFeatures {
  bool name_from_content = false;
  bool selectable = false;
  bool folds_text_children = false;
};

[[nodiscard]] RoleFeatures role_features(A11yRole role);

// Node ids: an element's node is its retained node id shifted left by 16
// bits; the low bits tell its sub-nodes apart.
inline constexpr std::uint64_t kWindowNodeId = 1;
inline constexpr std::uint64_t kTooltipNodeId = 2;
inline constexpr std::uint64_t kStatusNodeId = 3;
inline constexpr std::uint64_t kLongFieldSubId = 0x7FFF;
inline constexpr std::uint64_t kFirstLinkSubId = 0x8000;

[[nodiscard]] constexpr std::uint64_t element_node_id(std::uint64_t retained_id) {
  return retained_id << 16;
}
[[nodiscard]] constexpr std::uint64_t retained_id_of(std::uint64_t node_id) {
  return node_id >> 16;
}
[[nodiscard]] constexpr std::uint64_t sub_id_of(std::uint64_t node_id) {
  return node_id & 0xFFFF;
}

}  // namespace tarn
