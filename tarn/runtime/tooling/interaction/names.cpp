/*
 * Turns route and control paths into short masked names and interns them by hash. A path is split
 * at slashes, its leading components are dropped until few enough remain, and the rest are masked
 * into the table's scratch string, which is then hashed and looked up. Because scratch is shared
 * by every name built on a table, a name must be interned before the next one is started, and one
 * table cannot serve two threads at once without a lock.
 */
#include "tarn/runtime/tooling/interaction/names.h"

#include <algorithm>
#include <span>

#include "base/siphash.h"

namespace tarn {
namespace {

constexpr std::size_t kComponentBytes = 32;
constexpr std::size_t kControlComponents = 4;
constexpr std::size_t kRouteComponents = 3;
constexpr std::size_t kModalComponents = 1;
// Long runs with a digit are identifiers, masked whole.
constexpr std::size_t kIdentifierRun = 8;
constexpr base::SipKey kNameKey{0x7461726e2d6e616dULL, 0x652d7461626c6531ULL};

// Decides which components use up the keep limit; both passes of append_trace_path must ask the
// same question or the skip count goes wrong.
bool counts(std::string_view component) {
  return !component.empty() && component.front() != '#';
}

// Length of the UTF-8 sequence that starts at `at`, taken from its lead byte. Stray continuation
// bytes and invalid leads count as 1, so scanning always advances, and the result is cut to what
// is left, so a truncated sequence is never read past the end.
std::size_t sequence_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  if (lead >= 0xf0 && lead < 0xf8)
    length = 4;
  else if (lead >= 0xe0)
    length = lead < 0xf0 ? 3 : 1;
  else if (lead >= 0xc0)
    length = 2;
  return std::min(length, text.size() - at);
}

char32_t code_point(std::string_view text, std::size_t at, std::size_t length) {
  // The mask removes the sign extension that a byte above 0x7f gets where char is signed.
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(text[at + i]) & 0xff; };
  switch (length) {
    case 2:
      return ((byte(0) & 0x1f) << 6) | (byte(1) & 0x3f);
    case 3:
      return ((byte(0) & 0x0f) << 12) | ((byte(1) & 0x3f) << 6) | (byte(2) & 0x3f);
    case 4:
      return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3f) << 12) | ((byte(2) & 0x3f) << 6) |
             (byte(3) & 0x3f);
    default:
      return byte(0);
  }
}

bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

bool has_white_space(std::string_view component) {
  for (std::size_t at = 0; at < component.size();) {
    const std::size_t length = sequence_length(component, at);
    if (white_space(code_point(component, at, length))) return true;
    at += length;
  }
  return false;
}

bool ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Adjacent masks collapse into one star, so names differing only in how many digits they carry
// come out equal. The start check keeps the look back inside the current component.
void append_star(std::string& out, std::size_t component_start) {
  if (out.size() > component_start && out.back() == '*') return;
  out.push_back('*');
}

// Masks one run of ASCII letters and digits: "row" stays, "item42" becomes "item*", "a1b2" becomes
// "a*b*", and "abc12345", with 8 bytes and a digit, becomes "*".
void append_run(std::string& out, std::size_t component_start, std::string_view run) {
  const bool digit = run.find_first_of("0123456789") != std::string_view::npos;
  if (!digit) {
    out.append(run);
  } else if (run.size() >= kIdentifierRun) {
    append_star(out, component_start);
  } else {
    for (const char c : run) {
      if (c >= '0' && c <= '9')
        append_star(out, component_start);
      else
        out.push_back(c);
    }
  }
}

void append_component(std::string& out, std::string_view component) {
  const std::size_t start = out.size();
  // One white space character anywhere marks the whole component as free text, so none of its
  // words reach the name.
  if (has_white_space(component)) {
    out.push_back('~');
    return;
  }
  for (std::size_t at = 0; at < component.size();) {
    if (ascii_alnum(component[at])) {
      std::size_t end = at;
      while (end < component.size() && ascii_alnum(component[end]))
        ++end;
      append_run(out, start, component.substr(at, end - at));
      at = end;
    } else {
      const char c = component[at];
      const bool kept = c == '-' || c == '.' || c == ':' || c == '_';
      out.push_back(kept ? c : '_');
      // Steps over the whole sequence, so a multi-byte character yields one "_" rather than one
      // per byte.
      at += sequence_length(component, at);
    }
    // Everything written here is ASCII, so the cut cannot split a character.
    if (out.size() - start >= kComponentBytes) {
      out.resize(start + kComponentBytes);
      return;
    }
  }
}

NamedTrace intern_scratch(TraceNameTable& table) {
  const std::uint64_t hash = trace_name_hash(table.scratch);
  auto [entry, added] = table.names.try_emplace(hash);
  // Only a new hash allocates a string; a known one shares the stored name.
  if (added) entry->second = std::make_shared<const std::string>(table.scratch);
  return {hash, entry->second};
}

}  // namespace

std::uint64_t trace_name_hash(std::string_view bytes) {
  return base::sip_hash_1_3(
      kNameKey, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void append_trace_path(std::string& out, std::string_view path, std::size_t keep) {
  std::size_t counting = 0;
  // The bound is inclusive so that the piece after the last slash is visited too; it may be empty
  // and then does not count.
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    counting += counts(path.substr(at, slash - at)) ? 1 : 0;
    at = slash + 1;
  }
  std::size_t skip = counting > keep ? counting - keep : 0;
  bool first = true;
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    const std::string_view component = path.substr(at, slash - at);
    at = slash + 1;
    if (!counts(component)) continue;
    if (skip > 0) {
      --skip;
      continue;
    }
    // Keyed to this call's own output, since `out` may already hold a prefix such as "+modal:".
    if (!first) out.push_back('/');
    first = false;
    append_component(out, component);
  }
}

// Takes the text as it is, without masking or cutting.
NamedTrace intern_trace_name(TraceNameTable& table, std::string_view text) {
  table.scratch.assign(text);
  return intern_scratch(table);
}

NamedTrace route_trace_name(TraceNameTable& table, std::optional<std::string_view> route,
                            std::optional<std::string_view> modal) {
  table.scratch.clear();
  if (route) append_trace_path(table.scratch, *route, kRouteComponents);
  // A counting component writes at least one byte, so an empty scratch means the route had none.
  if (table.scratch.empty()) table.scratch = "root";
  if (modal) {
    table.scratch += "+modal:";
    const std::size_t before = table.scratch.size();
    append_trace_path(table.scratch, *modal, kModalComponents);
    if (table.scratch.size() == before) table.scratch.push_back('*');
  }
  return intern_scratch(table);
}

NamedTrace write_trace_text(TraceNameTable& table, std::string_view control) {
  table.scratch.clear();
  append_trace_path(table.scratch, control, kControlComponents);
  return intern_scratch(table);
}

}  // namespace tarn
