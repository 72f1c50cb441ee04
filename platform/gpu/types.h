#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The plain records of the GPU layer: formats, usages, errors, adapter
// facts and limits. Shaped after WebGPU's, spelled for C++.
namespace gpu {

enum class TextureFormat : std::uint8_t {
  R8Unorm,
  Rg8Unorm,
  Rgba8Unorm,
  Rgba8UnormSrgb,
  Bgra8Unorm,
  Bgra8UnormSrgb,
  Rgba16Float,
  Rgba32Uint,
};

// Bytes of one texel in a buffer copy; every format here has one.
std::uint32_t texel_block_copy_size(TextureFormat format);
bool is_srgb(TextureFormat format);
// The sRGB or plain twin of an 8-bit colour format.
std::optional<TextureFormat> twin_format(TextureFormat format);
std::string_view format_name(TextureFormat format);

template <class E>
struct Flags {
  std::uint32_t bits = 0;
  constexpr Flags() = default;
  constexpr Flags(E e) : bits(static_cast<std::uint32_t>(e)) {}
  constexpr Flags(std::uint32_t b, int) : bits(b) {}
  constexpr Flags operator|(Flags o) const { return Flags(bits | o.bits, 0); }
  // Every bit of `o` is set (and `o` has one).
  constexpr bool has(Flags o) const { return o.bits != 0 && (bits & o.bits) == o.bits; }
  constexpr bool any(Flags o) const { return (bits & o.bits) != 0; }
  constexpr bool operator==(const Flags&) const = default;
};
// Which enumerations are bits of a Flags set.
template <class E>
inline constexpr bool kFlagBits = false;
template <class E>
requires kFlagBits<E>
constexpr Flags<E> operator|(E a, E b) {
  return Flags<E>(a) | Flags<E>(b);
}

enum class BufferUsageBit : std::uint32_t {
  MapRead = 1,
  MapWrite = 2,
  CopySrc = 4,
  CopyDst = 8,
  Index = 16,
  Vertex = 32,
  Uniform = 64,
  Storage = 128,
};
using BufferUsage = Flags<BufferUsageBit>;
template <>
inline constexpr bool kFlagBits<BufferUsageBit> = true;

enum class TextureUsageBit : std::uint32_t {
  CopySrc = 1,
  CopyDst = 2,
  TextureBinding = 4,
  RenderAttachment = 16,
};
using TextureUsage = Flags<TextureUsageBit>;
template <>
inline constexpr bool kFlagBits<TextureUsageBit> = true;

enum class ShaderStageBit : std::uint32_t { Vertex = 1, Fragment = 2 };
using ShaderStages = Flags<ShaderStageBit>;
template <>
inline constexpr bool kFlagBits<ShaderStageBit> = true;
enum class ShaderStage : std::uint8_t { Vertex, Fragment };

enum class FeatureBit : std::uint32_t {
  // Modules made from SPIR-V built ahead of time: checked, never translated.
  PrecompiledShaders = 1,
  TimestampQuery = 2,
  DualSourceBlending = 4,
};
using Features = Flags<FeatureBit>;
template <>
inline constexpr bool kFlagBits<FeatureBit> = true;

enum class MapMode : std::uint8_t { Read, Write };
enum class MapState : std::uint8_t { Unmapped, Pending, Mapped };
enum class MapStatus : std::uint8_t {
  Success,
  // Unmapped or destroyed before it completed.
  Aborted,
  DeviceLost,
  ValidationError,
};

enum class ErrorFilter : std::uint8_t { Validation, OutOfMemory, Internal };
struct Error {
  ErrorFilter type = ErrorFilter::Validation;
  std::string message;
  bool operator==(const Error&) const = default;
};

enum class LostReason : std::uint8_t { Destroyed, Unknown };

enum class DeviceType : std::uint8_t { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };
enum class Backend : std::uint8_t { Vulkan };
std::string_view device_type_name(DeviceType type);
std::string_view backend_name(Backend backend);
// The layer's own short name, for diagnostics that say who drew.
inline constexpr std::string_view kLibraryName = "platform/gpu";

enum class PowerPreference : std::uint8_t { None, LowPower, HighPerformance };

// The adapter-name and power-preference variables the layer defines.
inline constexpr std::string_view kAdapterNameVar = "TARN_GPU_ADAPTER";
inline constexpr std::string_view kPowerPrefVar = "TARN_GPU_POWER";
// TARN_GPU_POWER lower-cased: "high", "low" or "none"; anything else is unset.
std::optional<PowerPreference> power_preference_from_env();

struct AdapterInfo {
  std::string name;
  std::uint32_t vendor_id = 0;
  std::uint32_t device_id = 0;
  DeviceType device_type = DeviceType::Other;
  Backend backend = Backend::Vulkan;
  // "dddd:bb:dd.f" from the PCI bus facts; empty when the driver gives none.
  std::string bus_id;
  std::string driver;
};

// WebGPU's limits, as far as Vulkan expresses them.
struct Limits {
  std::uint32_t max_texture_dimension_1d = 8192;
  std::uint32_t max_texture_dimension_2d = 8192;
  std::uint32_t max_texture_dimension_3d = 2048;
  std::uint32_t max_texture_array_layers = 256;
  std::uint32_t max_bind_groups = 4;
  std::uint32_t max_bind_groups_plus_vertex_buffers = 24;
  std::uint32_t max_bindings_per_bind_group = 1000;
  std::uint32_t max_dynamic_uniform_buffers_per_pipeline_layout = 8;
  std::uint32_t max_dynamic_storage_buffers_per_pipeline_layout = 4;
  std::uint32_t max_sampled_textures_per_shader_stage = 16;
  std::uint32_t max_samplers_per_shader_stage = 16;
  std::uint32_t max_storage_buffers_per_shader_stage = 8;
  std::uint32_t max_storage_textures_per_shader_stage = 4;
  std::uint32_t max_uniform_buffers_per_shader_stage = 12;
  std::uint64_t max_uniform_buffer_binding_size = 65536;
  std::uint64_t max_storage_buffer_binding_size = 134217728;
  std::uint32_t max_vertex_buffers = 8;
  std::uint64_t max_buffer_size = 268435456;
  std::uint32_t max_vertex_attributes = 16;
  std::uint32_t max_vertex_buffer_array_stride = 2048;
  std::uint32_t max_inter_stage_shader_variables = 16;
  std::uint32_t min_uniform_buffer_offset_alignment = 256;
  std::uint32_t min_storage_buffer_offset_alignment = 256;
  std::uint32_t max_color_attachments = 8;
  std::uint32_t max_color_attachment_bytes_per_sample = 32;
  std::uint32_t max_compute_workgroup_storage_size = 16384;
  std::uint32_t max_compute_invocations_per_workgroup = 256;
  std::uint32_t max_compute_workgroup_size_x = 256;
  std::uint32_t max_compute_workgroup_size_y = 256;
  std::uint32_t max_compute_workgroup_size_z = 64;
  std::uint32_t max_compute_workgroups_per_dimension = 65535;
  std::uint32_t max_push_constant_size = 0;
  bool operator==(const Limits&) const = default;
};

// How a surface's alpha reaches the window system's compositor.
enum class CompositeAlphaMode : std::uint8_t { Opaque, PreMultiplied, PostMultiplied, Inherit };
std::string_view alpha_mode_name(CompositeAlphaMode mode);

enum class PresentMode : std::uint8_t { Fifo, FifoRelaxed, Immediate, Mailbox };
std::string_view present_mode_name(PresentMode mode);

// What a surface offers one adapter, in the driver's order. Formats the
// layer has no name for are left out.
struct SurfaceCapabilities {
  std::vector<TextureFormat> formats;
  TextureUsage usages;
  std::vector<CompositeAlphaMode> alpha_modes;
  std::vector<PresentMode> present_modes;
  bool operator==(const SurfaceCapabilities&) const = default;
};

// A swap chain's shape. View formats are the textures' other formats
// (the sRGB or plain twin), through mutable-format images.
struct SurfaceConfiguration {
  TextureUsage usage = TextureUsageBit::RenderAttachment;
  TextureFormat format = TextureFormat::Bgra8UnormSrgb;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  PresentMode present_mode = PresentMode::Fifo;
  std::uint32_t desired_maximum_frame_latency = 1;
  CompositeAlphaMode alpha_mode = CompositeAlphaMode::Opaque;
  std::vector<TextureFormat> view_formats;
  bool operator==(const SurfaceConfiguration&) const = default;
};

// What taking a swap chain's texture or presenting it answered. Vulkan
// never answers "occluded".
enum class SurfaceStatus : std::uint8_t {
  Success,
  Suboptimal,
  Timeout,
  Outdated,
  Lost,
  DeviceLost,
  // Not configured, or another failure.
  Other,
};

enum class PollMode : std::uint8_t { Poll, Wait };
// Zero when no submitted work was left in flight.
enum class PollStatus : std::uint8_t { QueueEmpty = 0, WorkInFlight = 1 };
enum class PollFailure : std::uint8_t { Lost, TimedOut };

}  // namespace gpu
