/*
 * Plain records that a caller fills in and hands to the device to create buffers, textures,
 * bindings, shaders and pipelines, or to describe passes and copies. They build on one another:
 * bind group layouts go into a pipeline layout, which goes into a render pipeline together with
 * shader modules, vertex layouts and colour targets. The defaults describe a simple case, so a
 * caller sets just what differs.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/gpu/objects.h"
#include "platform/gpu/types.h"

// What the device is asked to make: one record per object kind.
namespace gpu {

struct RequestAdapterOptions {
  PowerPreference power = PowerPreference::None;
  // Only a CPU-type device answers a fallback request.
  bool force_fallback_adapter = false;
};

struct DeviceDescriptor {
  std::string label;
  Features required_features;
  // Left empty, the default limits apply, lowered to what the adapter offers. Once set, a limit
  // above the adapter's makes the device request fail instead.
  std::optional<Limits> required_limits;
};

struct BufferDescriptor {
  std::string label;
  std::uint64_t size = 0;
  BufferUsage usage;
  bool mapped_at_creation = false;
};

struct TextureDescriptor {
  std::string label;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  TextureUsage usage;
};

struct SamplerDescriptor {
  std::string label;
  bool linear = false;
};

// The layout entry's type decides which member of a BindGroupEntry counts: the buffer types take
// buffer, the texture types view, and Sampler takes sampler.
enum class BindingType : std::uint8_t {
  UniformBuffer,
  StorageBuffer,
  ReadOnlyStorageBuffer,
  FloatTexture,
  UintTexture,
  Sampler,
};

struct BindGroupLayoutEntry {
  std::uint32_t binding = 0;
  ShaderStages visibility;
  BindingType type = BindingType::UniformBuffer;
};

struct BindGroupLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;
};

// One of buffer, view or sampler, by the layout entry's type.
struct BindGroupEntry {
  std::uint32_t binding = 0;
  Buffer buffer;
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> size;
  TextureView view;
  Sampler sampler;

  static BindGroupEntry of_buffer(std::uint32_t binding, Buffer buffer);
  static BindGroupEntry of_view(std::uint32_t binding, TextureView view);
  static BindGroupEntry of_sampler(std::uint32_t binding, Sampler sampler);
};

struct BindGroupDescriptor {
  std::string label;
  BindGroupLayout layout;
  std::vector<BindGroupEntry> entries;
};

struct PipelineLayoutDescriptor {
  std::string label;
  // The position in this list is the group's number in the shader, so reordering the layouts
  // changes which set each one describes.
  std::vector<BindGroupLayout> bind_group_layouts;
};

struct SpirvSource {
  std::vector<std::uint32_t> words;
};
struct GlslSource {
  std::string text;
};

// A module has one entry, GLSL's `main`; `entry_point` names the stage's
// text in messages.
struct ShaderModuleDescriptor {
  std::string label;
  ShaderStage stage = ShaderStage::Vertex;
  std::string entry_point;
  // A default-made descriptor holds an empty SpirvSource, the first alternative.
  std::variant<SpirvSource, GlslSource> source;
};

// The sizes in bytes are 8 for Float32x2 and 16 for the other two, which matters when offsets and
// strides are worked out.
enum class VertexFormat : std::uint8_t { Float32x2, Float32x4, Uint32x4 };

struct VertexAttribute {
  VertexFormat format = VertexFormat::Float32x4;
  std::uint32_t offset = 0;
  std::uint32_t location = 0;
};

// An attribute of element i is read at i * stride + offset. With a stride of 24, an attribute at
// offset 8 in element 2 starts at byte 56. With per_instance set, i counts instances instead of
// vertices.
struct VertexBufferLayout {
  std::uint32_t stride = 0;
  bool per_instance = false;
  std::vector<VertexAttribute> attributes;
};

// The Src1 factors read the fragment shader's second colour output. They need a device made with
// the DualSourceBlending feature, since dual-source blending is otherwise left off.
enum class BlendFactor : std::uint8_t {
  Zero,
  One,
  Src,
  OneMinusSrc,
  SrcAlpha,
  OneMinusSrcAlpha,
  Dst,
  OneMinusDst,
  DstAlpha,
  OneMinusDstAlpha,
  Src1,
  OneMinusSrc1,
  Src1Alpha,
  OneMinusSrc1Alpha,
};
enum class BlendOperation : std::uint8_t { Add, Subtract, ReverseSubtract, Min, Max };

// The defaults work out as source * 1 + destination * 0, so the new colour replaces the old one.
struct BlendComponent {
  BlendFactor src = BlendFactor::One;
  BlendFactor dst = BlendFactor::Zero;
  BlendOperation operation = BlendOperation::Add;
};

struct BlendState {
  BlendComponent color;
  BlendComponent alpha;
};

// One, OneMinusSrcAlpha, Add for colour and alpha.
BlendState premultiplied_blend();

struct ColorTargetState {
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::optional<BlendState> blend;
  std::uint8_t write_mask = 0xF;
};

// A specialization constant, GLSL's `layout(constant_id = id)`, as its 32
// bits.
struct Constant {
  std::uint32_t id = 0;
  std::uint32_t bits = 0;
  static Constant f32(std::uint32_t id, float value);
  static Constant boolean(std::uint32_t id, bool value);
};

struct ProgrammableStage {
  ShaderModule module;
  std::vector<Constant> constants;
};

enum class PrimitiveTopology : std::uint8_t { TriangleList, TriangleStrip };
enum class FrontFace : std::uint8_t { Ccw, Cw };
enum class CullMode : std::uint8_t { None, Front, Back };

struct RenderPipelineDescriptor {
  std::string label;
  PipelineLayout layout;
  ProgrammableStage vertex;
  std::vector<VertexBufferLayout> buffers;
  ProgrammableStage fragment;
  // One entry for each colour output, in order. Vulkan expects the formats to match the
  // attachments of the pass in which the pipeline draws.
  std::vector<ColorTargetState> targets;
  PrimitiveTopology topology = PrimitiveTopology::TriangleList;
  FrontFace front_face = FrontFace::Ccw;
  CullMode cull_mode = CullMode::None;
};

enum class LoadOp : std::uint8_t { Load, Clear };

struct ColorAttachment {
  TextureView view;
  LoadOp load = LoadOp::Clear;
  // Read only when load is Clear; with Load the earlier contents stay.
  float clear[4] = {0, 0, 0, 0};
};

struct RenderPassDescriptor {
  std::string label;
  std::vector<ColorAttachment> color_attachments;
};

// Describes texels laid out row by row in a buffer: row r starts at offset + r * bytes_per_row.
// With offset 256 and 512 bytes per row, row 2 starts at 1280.
struct BufferLayout {
  Buffer buffer;
  std::uint64_t offset = 0;
  std::uint32_t bytes_per_row = 0;
};

struct TextureRegion {
  Texture texture;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

struct Extent {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

}  // namespace gpu
