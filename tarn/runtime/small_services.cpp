/*
 * Holds small, mostly independent rules: rectangle and colour arithmetic, adapter ordering, file
 * URIs, the hover search, and filters over nodes and staging entries. The one state kept here is
 * the colour-mode byte, which BuildColourModeScope sets and puts back and build_colour_mode reads.
 * It exists once per thread, so a scope affects only reads on the thread that opened it.
 */
#include "tarn/runtime/small_services.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "tarn/runtime/input/hover_tests.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

thread_local std::uint8_t thread_colour_mode = 0;

// IEC 61966-2-1.
float srgb_encode(float x) {
  return x <= 0.0031308f ? x * 12.92f : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
}
float srgb_decode(float x) {
  return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
}

constexpr std::array<float, 3> kLuminanceWeights = {0.2126f, 0.7152f, 0.0722f};

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char ch) {
      return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// RFC 3986 section 2.3 unreserved characters, and the path separator.
bool kept_in_uri_path(unsigned char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
         ch == '-' || ch == '.' || ch == '_' || ch == '~' || ch == '/';
}

std::string file_uri(const std::filesystem::path& path) {
  constexpr char kHex[] = "0123456789ABCDEF";
  // A relative path is resolved against the current directory. The normalising works on the text
  // alone, so "." and ".." go away but symbolic links are not followed.
  const std::string bytes = std::filesystem::absolute(path).lexically_normal().string();
  std::string uri = "file://";
  for (const char c : bytes) {
    // Where char is signed, bytes from 0x80 up are negative and would index outside kHex. As
    // unsigned values, the bytes C3 A9 become %C3%A9.
    const auto ch = static_cast<unsigned char>(c);
    if (kept_in_uri_path(ch)) {
      uri.push_back(c);
    } else {
      uri.push_back('%');
      uri.push_back(kHex[ch >> 4]);
      uri.push_back(kHex[ch & 0xF]);
    }
  }
  return uri;
}

}  // namespace

std::vector<std::array<float, 4>> rect_difference(const std::array<float, 4>& a,
                                                  const std::array<float, 4>& b) {
  const auto [al, at, ar, ab] = a;
  const auto [bl, bt, br, bb] = b;
  // Rectangles that merely share an edge do not overlap, so `a` comes back whole.
  const bool overlap = al < br && bl < ar && at < bb && bt < ab;
  if (!overlap) return {a};
  const float top = std::max(at, bt);
  const float bottom = std::min(ab, bb);
  // The bands take the full width of `a` and the side pieces only the height between them, so no
  // two pieces overlap. For a = {0, 0, 10, 10} and b = {2, 3, 6, 20} the result is {0, 0, 10, 3},
  // {0, 3, 2, 10} and {6, 3, 10, 10}; the lower band is empty and dropped.
  const std::array<std::array<float, 4>, 4> pieces = {{
      {al, at, ar, top},
      {al, bottom, ar, ab},
      {al, top, std::max(al, bl), bottom},
      {std::min(ar, br), top, ar, bottom},
  }};
  std::vector<std::array<float, 4>> out;
  for (const auto& p : pieces)
    if (p[0] < p[2] && p[1] < p[3]) out.push_back(p);
  return out;
}

Color alpha_for_linear_blend(const Color& c, const Color& g) {
  if (c.a >= 0.999f || c.a <= 0.0f) return c;
  const std::array<float, 3> cs = {c.r, c.g, c.b};
  const std::array<float, 3> gs = {g.r, g.g, g.b};
  float numerator = 0.0f;
  float denominator = 0.0f;
  for (std::size_t i = 0; i < 3; ++i) {
    const float encoded = srgb_encode(cs[i]) * c.a + srgb_encode(gs[i]) * (1.0f - c.a);
    const float target = srgb_decode(encoded);
    const float d = cs[i] - gs[i];
    // Least squares: the blend g + alpha * d should meet the target in each channel, and the
    // weighted squared error is smallest at sum(w * d * (target - g)) / sum(w * d * d).
    numerator += kLuminanceWeights[i] * d * (target - gs[i]);
    denominator += kLuminanceWeights[i] * d * d;
  }
  // Equal colours give a denominator of 0. The negated test also catches NaN, which a plain <=
  // would let through.
  if (!(denominator > 1e-9f)) return c;
  return Color{c.r, c.g, c.b, std::clamp(numerator / denominator, 0.0f, 1.0f)};
}

bool env_flag_on(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return false;
  const std::string_view v(value);
  return v == "1" || v == "yes" || v == "true" || v == "TRUE";
}

bool adapter_order(const AdapterDesc& a, const AdapterDesc& b,
                   std::optional<std::string_view> requested) {
  if (requested) {
    const bool a_named = ascii_equal_ignoring_case(a.name, *requested);
    const bool b_named = ascii_equal_ignoring_case(b.name, *requested);
    if (a_named != b_named) return a_named;
  }
  // Kinds compare by their order in AdapterKind, so reordering the enum changes which adapter is
  // preferred. Equal kinds give false both ways, as a sort's comparison must.
  return a.kind < b.kind;
}

std::string item_id_lists(std::span<const std::filesystem::path> paths) {
  std::string list;
  for (const std::filesystem::path& path : paths) {
    list += file_uri(path);
    list += "\r\n";
  }
  return list;
}

HoverBest hover_target_rest(const Runtime& runtime, std::uint32_t from, std::uint32_t to, float x,
                            float y, HoverBest best) {
  for (std::uint32_t i = from; i < to && i < runtime.nodes.size(); ++i) {
    if (!hover_tracked_hit(runtime, i, x, y)) continue;
    const std::size_t length = runtime.nodes[i].path.size();
    // Because >= lets the later of two equally long paths win, the ranges of a split search must
    // be walked in ascending order, with `best` handed on.
    if (length >= best.path_length) best.index = i;
    best.path_length = std::max(best.path_length, length);
  }
  return best;
}

std::vector<std::uint8_t> caption_marks(std::span<const RetainedNode> nodes, std::size_t limit) {
  std::vector<std::uint8_t> marks(nodes.size(), 0);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& node = nodes[i];
    // The parent index is applied to this span, so the span must begin at the tree's first node.
    const bool caption =
        node.key == "tarn-caption" && node.parent && nodes[*node.parent].key == "tarn-frame";
    marks[i] = i >= limit || caption ? 1 : 0;
  }
  return marks;
}

void keep_ready_staging_entries(std::vector<StagingEntry>& entries, std::uint64_t limit) {
  std::erase_if(entries, [&](const StagingEntry& e) { return e.bytes.empty() || e.frame > limit; });
}

bool memo_key_equal(const MemoCompareKey& a, const MemoCompareKey& b) {
  // The float compare treats 0.0 and -0.0 as equal, which comparing raw bytes would not.
  return a.lead == b.lead && a.bytes == b.bytes && a.tail == b.tail;
}

std::uint8_t build_colour_mode() {
  return thread_colour_mode;
}

BuildColourModeScope::BuildColourModeScope(std::uint8_t mode)
    : previous_(std::exchange(thread_colour_mode, mode)) {}

BuildColourModeScope::~BuildColourModeScope() {
  // Each scope restores the value it found, so nested scopes must end in reverse order, on the
  // thread that opened them.
  thread_colour_mode = previous_;
}

}  // namespace tarn
