#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Which languages spelling runs in: the user's choice from a field's menu,
// else the preferred interface languages, with American English added when
// none is English. The choice lives for the process only.
namespace tarn {

// Advances on every change of the chosen languages (and of the checker
// back end); every spelling cache and checker set rebuilds when it
// differs from the value it was built under.
[[nodiscard]] std::uint64_t spelling_generation();
void advance_spelling_generation();

// Replaces the chosen list; a list equal entry by entry, bytewise, changes
// nothing. An empty list chooses none.
void set_spelling_languages(std::vector<std::string> tags);
[[nodiscard]] std::vector<std::string> chosen_spelling_languages();

// Two tags are the same tag trimmed, ignoring ASCII case, "_" equal to "-".
[[nodiscard]] bool same_language_tag(std::string_view a, std::string_view b);

// The supported tag, spelled as the supported list has it, for a requested
// one: the same tag, else its primary subtag alone, else the first with the
// same primary subtag.
[[nodiscard]] std::optional<std::string> match_spelling_language(
    std::string_view requested, std::span<const std::string> supported);

// The languages in effect for these inputs: the chosen ones that are
// supported, else one per primary subtag of the preferred ones, with
// `en_us` (the checker's American English, when it has one) added when no
// English is among them.
[[nodiscard]] std::vector<std::string> derive_spelling_languages(
    std::span<const std::string> chosen, std::span<const std::string> preferred,
    std::span<const std::string> supported, const std::optional<std::string>& en_us);

// The languages the checkers of every thread are built for.
[[nodiscard]] std::vector<std::string> effective_spelling_languages();

}  // namespace tarn
