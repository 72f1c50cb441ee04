#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarn-text/icon/records.h"

// Attributes read straight out of the raw text of an icon start tag, as the
// static icon renderer does, and the shapes they describe.
namespace tarn::icon {

// One entry of the static renderer's element stack.
struct GroupFrame {
  std::optional<std::string_view> tag_text;  // whole start tag of g, a or svg
  Matrix matrix;
  bool visible = true;
  bool has_layer = false;
};

// Unicode white space (the White_Space property) at the front and back.
std::string_view trim_unicode(std::string_view s);
// The decimal float syntax: sign, digits with optional point, exponent, or
// inf, infinity, nan in any case; no white space.
std::optional<float> parse_float_text(std::string_view s);

std::optional<std::string_view> tag_attribute(std::string_view tag_text, std::string_view name);
std::optional<std::string_view> inherited_attribute(std::string_view tag_text,
                                                    std::span<const GroupFrame> groups,
                                                    std::string_view name);
std::optional<float> parse_px_number(std::string_view text);
// stroke-linecap and stroke-linejoin keywords, compared as written; another
// text gives the initial value (butt, miter).
LineCap line_cap_of(std::string_view keyword);
LineJoin line_join_of(std::string_view keyword);
// Opacity text, a number or a percentage: the value clamped to 0..1, or none
// when it does not read as a finite number.
std::optional<float> parse_opacity(std::string_view text);
float read_opacity(std::optional<std::string_view> text);
std::vector<float> parse_number_list(std::string_view text);
Matrix transform_list_matrix(std::string_view text);
std::optional<DrawShape> shape_primitive(std::string_view tag_text, std::string_view name);
std::optional<std::string> shape_path_data(std::string_view tag_text, std::string_view name);
StrokeStyle stroke_style_of(std::string_view tag_text, std::span<const GroupFrame> groups);
std::optional<DrawShape> shape_geometry(std::string_view tag_text, std::string_view name);

}  // namespace tarn::icon
