#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/textlayout/font_data.h"
#include "tarn-text/fonts/font_tables.h"
#include "tarn-text/fonts/gasp.h"
#include "tarn-text/fonts/hidden_axes.h"
#include "tarn-text/fonts/support.h"
#include "tarn-text/fonts/trak.h"

namespace tarn {
namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}
void fixed(Bytes& b, float v) {
  put32(b, static_cast<uint32_t>(static_cast<int32_t>(v * 65536)));
}

// A minimal OpenType file holding the given tables.
Bytes sfnt(const std::map<std::string, Bytes>& tables) {
  Bytes out;
  put32(out, 0x00010000);
  put16(out, static_cast<uint32_t>(tables.size()));
  put16(out, 0), put16(out, 0), put16(out, 0);
  uint32_t offset = 12 + 16 * static_cast<uint32_t>(tables.size());
  Bytes data;
  for (const auto& [tag, table] : tables) {
    for (char c : tag)
      out.push_back(uint8_t(c));
    put32(out, 0);
    put32(out, offset + static_cast<uint32_t>(data.size()));
    put32(out, static_cast<uint32_t>(table.size()));
    data.insert(data.end(), table.begin(), table.end());
    while (data.size() % 4)
      data.push_back(0);
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

Bytes head(uint16_t upem) {
  Bytes b(54, 0);
  b[18] = uint8_t(upem >> 8);
  b[19] = uint8_t(upem);
  return b;
}

struct Axis {
  const char* tag;
  float def;
  bool hidden;
};

Bytes fvar(const std::vector<Axis>& axes, const std::vector<std::vector<float>>& instances) {
  Bytes b;
  put16(b, 1), put16(b, 0), put16(b, 16), put16(b, 2), put16(b, uint32_t(axes.size())),
      put16(b, 20);
  put16(b, uint32_t(instances.size())), put16(b, uint32_t(4 + 4 * axes.size()));
  for (const Axis& a : axes) {
    for (int i = 0; i < 4; ++i)
      b.push_back(uint8_t(a.tag[i]));
    fixed(b, 0), fixed(b, a.def), fixed(b, 1000), put16(b, a.hidden ? 1 : 0), put16(b, 256);
  }
  for (const auto& coords : instances) {
    put16(b, 256), put16(b, 0);
    for (float c : coords)
      fixed(b, c);
  }
  return b;
}

std::optional<std::vector<VariationSetting>> hidden_at(const Bytes& font, float weight) {
  return resolve_hidden_axes(font, 0, weight);
}

TEST(HiddenAxes, InterpolatesBetweenNamedInstances) {
  Bytes font =
      sfnt({{"fvar", fvar({{"wght", 400, false}, {"HIDN", 0, true}}, {{400, 10}, {700, 20}})}});
  struct Case {
    float weight, value;
  };
  for (Case c : {Case{550, 15}, Case{300, 10}, Case{900, 20}}) {
    auto settings = hidden_at(font, c.weight);
    ASSERT_TRUE(settings && settings->size() == 1) << c.weight;
    EXPECT_EQ((*settings)[0].tag, tag_of("HIDN"));
    EXPECT_FLOAT_EQ((*settings)[0].value, c.value) << c.weight;
  }
}

TEST(HiddenAxes, EdgeCases) {
  // Equal weights: the instance nearer the defaults stays.
  Bytes twins = sfnt(
      {{"fvar", fvar({{"wght", 400, false}, {"HIDN", 0, true}}, {{400, 8}, {400, 2}, {700, 4}})}});
  EXPECT_FLOAT_EQ((*hidden_at(twins, 400))[0].value, 2);
  // Within 0.001 of the default: no setting.
  Bytes near = sfnt({{"fvar", fvar({{"wght", 400, false}, {"HIDN", 0, true}},
                                   {{400, 0.0005f}, {700, 0.0005f}})}});
  EXPECT_TRUE(hidden_at(near, 500)->empty());
  // Every instance moves a visible axis: all instances are used.
  Bytes moved = sfnt({{"fvar", fvar({{"wght", 400, false}, {"wdth", 100, false}, {"HIDN", 0, true}},
                                    {{400, 80, 10}, {700, 80, 20}})}});
  EXPECT_FLOAT_EQ((*hidden_at(moved, 550))[0].value, 15);
  EXPECT_FALSE(hidden_at(sfnt({{"fvar", fvar({{"wght", 400, false}}, {{400}, {700}})}}), 500));
  EXPECT_FALSE(hidden_at(sfnt({{"head", head(1000)}}), 500));
}

TEST(HiddenAxes, InstanceCoordinatesAndOrder) {
  Bytes coords = {0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x80, 0x00, 0, 0, 0, 0};
  EXPECT_EQ(named_instance_coords(coords), (std::vector<float>{1.0f, -0.5f, 0.0f}));
  std::vector<float> values = {5, 6, 7};
  std::vector<size_t> indices = {2, 0};
  EXPECT_EQ(coords_at(indices, values), (std::vector<float>{7, 5}));
  std::vector<AxisEntry> axes = {{tag_of("wght"), 400, false}, {tag_of("HIDN"), 0, true}};
  std::vector<size_t> hidden = {1};
  NamedInstanceOrder order{hidden, axes};
  EXPECT_TRUE(compare_named_instances(order, {1.0f, {9}}, {2.0f, {0}}));
  EXPECT_TRUE(compare_named_instances(order, {1.0f, {1}}, {1.0f, {3}}));
  EXPECT_FALSE(compare_named_instances(order, {1.0f, {3}}, {1.0f, {3}}));
}

Bytes trak(const std::vector<std::pair<float, std::vector<int16_t>>>& tracks,
           const std::vector<float>& sizes) {
  Bytes b;
  put32(b, 0x00010000), put16(b, 0), put16(b, 12), put16(b, 0),
      put16(b, 0);  // header, horizOffset 12
  uint32_t entries = 12 + 8;
  uint32_t size_table = entries + 8 * uint32_t(tracks.size());
  uint32_t values = size_table + 4 * uint32_t(sizes.size());
  put16(b, uint32_t(tracks.size())), put16(b, uint32_t(sizes.size())), put32(b, size_table);
  for (size_t t = 0; t < tracks.size(); ++t) {
    fixed(b, tracks[t].first), put16(b, 256), put16(b, values + uint32_t(t * 2 * sizes.size()));
  }
  for (float s : sizes)
    fixed(b, s);
  for (const auto& track : tracks) {
    for (int16_t v : track.second)
      put16(b, uint16_t(v));
  }
  return b;
}

TEST(Trak, ReadsTheZeroTrackOrBlends) {
  Bytes stat(8, 0);
  Bytes exact = sfnt({{"STAT", stat},
                      {"head", head(2048)},
                      {"trak", trak({{-1, {5, 6}}, {0, {20, 30}}, {1, {9, 9}}}, {16, 32})}});
  std::optional<TrakCurve> curve = read_trak_curve(exact, 0);
  ASSERT_TRUE(curve);
  EXPECT_EQ(curve->points, (std::vector<TrakPoint>{{16, 20}, {32, 30}}));
  EXPECT_FLOAT_EQ(curve->adjustment(16, 0, false), -0.15625f);
  EXPECT_FLOAT_EQ(curve->value(24), 25);
  EXPECT_FLOAT_EQ(curve->value(8), 20);
  Bytes blended =
      sfnt({{"STAT", stat}, {"head", head(1000)}, {"trak", trak({{-1, {0}}, {2, {30}}}, {12})}});
  EXPECT_FLOAT_EQ(read_trak_curve(blended, 0)->points[0].tracking, 10);
  Bytes no_stat = sfnt({{"head", head(1000)}, {"trak", trak({{0, {1}}}, {12})}});
  EXPECT_FALSE(read_trak_curve(no_stat, 0));
  Bytes no_upem = sfnt({{"STAT", stat}, {"head", head(0)}, {"trak", trak({{0, {1}}}, {12})}});
  EXPECT_FALSE(read_trak_curve(no_upem, 0));
}

TEST(Trak, RoutinesOfTheReader) {
  Bytes six = {0, 1, 0xFF, 0xFF, 0, 3};
  EXPECT_EQ(read_track_values(six, 2), (std::vector<float>{1, -1, 3}));
  EXPECT_EQ(read_track_values(std::span(six).first(5), 2).size(), 2u);
  Bytes sizes;
  fixed(sizes, 10), fixed(sizes, 20), fixed(sizes, 30);
  std::vector<float> lower = {10, 0}, upper = {30, 50};
  EXPECT_EQ(track_curve(sizes, lower, upper, 0.5f), (std::vector<TrakPoint>{{10, 20}, {20, 25}}));
  EXPECT_EQ(track_curve(sizes, lower, upper, 0)[1].tracking, 0);
  TrakCurve same_size{{{10, 4}, {10, 8}}, 1000};
  EXPECT_FLOAT_EQ(same_size.value(10), 4);
}

TEST(Gasp, RangesAndGridFitting) {
  Bytes gasp;
  put16(gasp, 1), put16(gasp, 1), put16(gasp, 0xFFFF), put16(gasp, 0x000A);
  Bytes font = sfnt({{"gasp", gasp}});
  EXPECT_FALSE(gasp_wants_hinting(font, 0, 12));
  EXPECT_FALSE(gasp_wants_hinting(font, 0, 100));
  EXPECT_TRUE(gasp_wants_hinting(sfnt({{"head", head(1000)}}), 0, 12));
  Bytes two;
  put16(two, 1), put16(two, 2), put16(two, 8), put16(two, 0), put16(two, 0xFFFF), put16(two, 1);
  EXPECT_EQ(read_gasp_ranges(two, 2), (std::vector<GaspRange>{{8, 0}, {0xFFFF, 1}}));
  EXPECT_FALSE(read_gasp_ranges(two, 3));
  // A range cut short by the table's end is skipped; the whole one before it decides.
  Bytes cut;
  put16(cut, 1), put16(cut, 2), put16(cut, 8), put16(cut, 0), put16(cut, 0xFFFF);
  EXPECT_FALSE(gasp_wants_hinting(sfnt({{"gasp", cut}}), 0, 6));
  EXPECT_TRUE(gasp_wants_hinting(sfnt({{"gasp", cut}}), 0, 12));
}

TEST(ClassifyFont, KindsInOrder) {
  EXPECT_EQ(classify_font(sfnt({{"COLR", {0}}, {"fpgm", {0}}}), 0), FontKind::Colour);
  EXPECT_EQ(classify_font(sfnt({{"fpgm", {0}}}), 0), FontKind::Hinted);
  EXPECT_EQ(classify_font(sfnt({{"head", head(1000)}}), 0), FontKind::Plain);
  struct Case {
    const char* path;
    FontKind kind;
  };
  for (Case c : {Case{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", FontKind::Hinted},
                 Case{"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", FontKind::Colour},
                 Case{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", FontKind::Cjk},
                 Case{"/usr/share/fonts/opentype/inter/Inter-Regular.otf", FontKind::Plain}}) {
    auto data = textlayout::FontData::read_file(c.path);
    ASSERT_TRUE(data) << c.path;
    EXPECT_EQ(classify_font((*data)->bytes(), 0), c.kind) << c.path;
  }
}

TEST(FaceOffsets, CollectionsAndSignatures) {
  auto cjk =
      textlayout::FontData::read_file("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  ASSERT_TRUE(cjk);
  std::span<const uint8_t> bytes = (*cjk)->bytes();
  uint32_t faces = *read_u32(bytes, 8);
  EXPECT_TRUE(face_offset(bytes, faces - 1));
  EXPECT_FALSE(face_offset(bytes, faces));
  EXPECT_FALSE(face_offset(sfnt({}), 1));
  Bytes junk = {'n', 'o', 'p', 'e', 0, 0, 0, 0};
  EXPECT_FALSE(face_offset(junk, 0));
}

TEST(SupportRoutines, VariationSettingsNotIn) {
  std::vector<VariationSetting> chosen = {{tag_of("wght"), 700}, {tag_of("opsz"), 12}};
  std::vector<VariationSetting> further = {{tag_of("wght"), 400}, {tag_of("wdth"), 80}};
  EXPECT_EQ(variation_settings_not_in(chosen, further),
            (std::vector<VariationSetting>{{tag_of("wdth"), 80}}));
  EXPECT_EQ(variation_settings_not_in({}, further), further);
}

TEST(SupportRoutines, FallbackCharmaps) {
  auto cjk =
      textlayout::FontData::read_file("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  Bytes junk(64, 7);
  Bytes no_cmap = sfnt({{"head", head(1000)}});
  std::vector<std::span<const uint8_t>> blobs = {(*cjk)->bytes(), junk, no_cmap};
  std::vector<Charmap> maps = fallback_charmaps(blobs);
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_TRUE(maps[0].maps(U'\u65E5'));
  EXPECT_FALSE(maps[1].maps(U'a'));
}

TEST(SupportRoutines, KnownFamilyFilters) {
  textlayout::FontCollection fonts;
  fonts.register_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  std::vector<std::string> names = {"dejavu sans", "Missing", "DejaVu Sans"};
  EXPECT_EQ(filter_known_families(names, fonts),
            (std::vector<std::string_view>{"dejavu sans", "DejaVu Sans"}));
  retain_known_families(names, fonts);
  EXPECT_EQ(names, (std::vector<std::string>{"dejavu sans", "DejaVu Sans"}));
  std::vector<std::string> none = {"A", "B"};
  retain_known_families(none, fonts);
  EXPECT_TRUE(none.empty());
}

// A directory is trusted only when all the records it claims lie inside
// the file.
TEST(FindTable, DirectoryClaimingMoreRecordsThanTheFileHoldsIsAbsent) {
  for (const uint8_t count : {1, 2}) {
    // One record: "COLR" at offset 28, 4 bytes long, then the table.
    const std::vector<uint8_t> font{
        0,   1,   0,   0,   0, count, 0, 0, 0, 0, 0, 0,   // header
        'C', 'O', 'L', 'R', 0, 0,     0, 0,               // tag, checksum
        0,   0,   0,   28,  0, 0,     0, 4, 1, 2, 3, 4};  // where, table
    EXPECT_EQ(find_table(font, 0, tag_of("COLR")).has_value(), count == 1) << int{count};
  }
}

}  // namespace
}  // namespace tarn
