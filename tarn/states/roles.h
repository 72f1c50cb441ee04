#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarn {

enum class Politeness : std::uint8_t { Polite = 1, Assertive = 2, None = 3 };

struct RoleEntry {
  std::string_view html_tag;          // empty: none
  std::string_view aria_role;         // given together with a tag
  std::string_view interactive_role;  // equal to the name where present
  std::string_view name;
  // The accessibility bridge's role; roles that read alike share a code.
  std::uint8_t a11y_code = 0;
  Politeness politeness = Politeness::None;
  bool interactive = false;
  bool focus = false;
};

inline constexpr std::size_t kRoleCount = 82;
// An element's role byte past the table: the name is the custom one kept in
// its semantics.
inline constexpr std::uint8_t kCustomRole = 255;

enum RoleIndex : std::uint8_t {
  kRoleGroup = 0,
  kRoleText = 1,
  kRoleButton = 2,
  kRoleSlider = 6,
  kRoleSwitch = 17,
  kRoleLink = 18,
};

const std::array<RoleEntry, kRoleCount>& role_table();

[[nodiscard]] std::optional<std::uint8_t> role_index(std::string_view name);

}  // namespace tarn
