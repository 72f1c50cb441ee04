#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct UCollator;

namespace tarn {

// ICU's collator for a language, ordering texts as people of that
// language expect.
class Collator {
 public:
  // None for a locale id that is not plain or that ICU cannot open.
  static std::optional<Collator> open(std::string_view locale_id);

  // Both texts compared as UTF-16; true when `a` sorts first.
  friend bool collation_less(std::string_view a, std::string_view b, const Collator& collator);

 private:
  struct Close {
    void operator()(UCollator* collator) const;
  };
  explicit Collator(UCollator* collator) : collator_(collator) {}

  std::unique_ptr<UCollator, Close> collator_;
};

[[nodiscard]] bool collation_less(std::string_view a, std::string_view b, const Collator& collator);

}  // namespace tarn
