/*
 * Turns shader sources and a pipeline descriptor into Vulkan objects, with faults reported on the
 * device and an invalid handle returned. GLSL is compiled when a module is created, while SPIR-V
 * given directly is stored as it is and validated when a pipeline uses it. Pipeline creation first
 * checks the descriptor by itself, collecting the vertex locations, then reads each module's
 * interface and compares it with the layout, locations, targets and constants. The Vulkan
 * structures are filled last and need both checks to have passed, since they follow pointers that
 * the checks proved present.
 */
#include <vulkan/vulkan.h>

#include <shaderc/shaderc.h>
#include <spirv-tools/libspirv.h>

#include <fmt/format.h>
#include <algorithm>

#include "platform/gpu/descriptors.h"
#include "platform/gpu/spirv_reader.h"
#include "platform/gpu/state.h"
#include "platform/gpu/vulkan_formats.h"

namespace gpu {

using detail::CallingDevice;
using detail::DeviceState;
using detail::quoted;

namespace detail {

// The handle stays null unless creation succeeded, so a state left by a failed check is destroyed
// without a Vulkan call.
RenderPipelineState::~RenderPipelineState() {
  if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(device->device, pipeline, nullptr);
}

}  // namespace detail

namespace {

// Compiles for Vulkan 1.1 with the entry point fixed to "main", the name that check_stage looks
// for and the pipeline stages use. The name argument only labels shaderc's messages. The value
// returned is either the SPIR-V words or shaderc's error text.
base::Result<std::vector<std::uint32_t>> compile_glsl(const std::string& text, ShaderStage stage,
                                                      const std::string& name) {
  shaderc_compiler_t compiler = shaderc_compiler_initialize();
  shaderc_compile_options_t options = shaderc_compile_options_initialize();
  shaderc_compile_options_set_source_language(options, shaderc_source_language_glsl);
  shaderc_compile_options_set_target_env(options, shaderc_target_env_vulkan,
                                         shaderc_env_version_vulkan_1_1);
  // Two stages are told apart here: whatever is not Vertex is compiled as a fragment shader.
  shaderc_shader_kind kind =
      stage == ShaderStage::Vertex ? shaderc_vertex_shader : shaderc_fragment_shader;
  shaderc_compilation_result_t result = shaderc_compile_into_spv(
      compiler, text.data(), text.size(), kind, name.c_str(), "main", options);
  base::Result<std::vector<std::uint32_t>> words;
  if (shaderc_result_get_compilation_status(result) != shaderc_compilation_status_success) {
    words = base::err(shaderc_result_get_error_message(result));
  } else {
    // shaderc gives the length in bytes and SPIR-V comes in 4-byte words, so 400 bytes become 100
    // words. They are copied because the bytes belong to the result, which is released below.
    const auto* bytes = reinterpret_cast<const std::uint32_t*>(shaderc_result_get_bytes(result));
    words = std::vector<std::uint32_t>(bytes, bytes + shaderc_result_get_length(result) / 4);
  }
  shaderc_result_release(result);
  shaderc_compile_options_release(options);
  shaderc_compiler_release(compiler);
  return words;
}

// Runs the SPIRV-Tools validator under Vulkan 1.3 rules. A default-built result means success, so
// it is replaced only when the validator refuses the module.
base::Result<void> validate_spirv(const std::vector<std::uint32_t>& words) {
  spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_3);
  spv_validator_options options = spvValidatorOptionsCreate();
  spv_const_binary_t binary{words.data(), words.size()};
  spv_diagnostic diagnostic = nullptr;
  spv_result_t valid = spvValidateWithOptions(context, options, &binary, &diagnostic);
  base::Result<void> result;
  if (valid != SPV_SUCCESS) {
    // The validator may fail without leaving a diagnostic or its text, hence the fixed message.
    // This must be read before the diagnostic is destroyed, as the text goes with it.
    result = base::err(diagnostic != nullptr && diagnostic->error != nullptr ? diagnostic->error
                                                                             : "invalid SPIR-V");
  }
  spvDiagnosticDestroy(diagnostic);
  spvValidatorOptionsDestroy(options);
  spvContextDestroy(context);
  return result;
}

// Tells whether a resource declared in a shader may sit in a layout slot of the given type. A
// shader storage buffer matches both the writable and the read-only slot; the other listed kinds
// match exactly one type, and a kind not listed matches none.
bool binds_as(ResourceKind kind, BindingType type) {
  switch (kind) {
    case ResourceKind::UniformBuffer:
      return type == BindingType::UniformBuffer;
    case ResourceKind::StorageBuffer:
      return type == BindingType::StorageBuffer || type == BindingType::ReadOnlyStorageBuffer;
    case ResourceKind::FloatTexture:
      return type == BindingType::FloatTexture;
    case ResourceKind::UintTexture:
      return type == BindingType::UintTexture;
    case ResourceKind::Sampler:
      return type == BindingType::Sampler;
    default:
      return false;
  }
}

// The module's interface against what the pipeline gives it.
base::Result<void> check_stage(const detail::ShaderModuleState& module,
                               const detail::PipelineLayoutState& layout,
                               const ProgrammableStage& stage,
                               const std::vector<std::uint32_t>& fed_locations,
                               std::size_t targets) {
  // Words that came from compile_glsl skip the validator; words supplied by the caller go through
  // it before the interface reader sees them. TRY leaves the function with the error if either
  // step fails.
  if (!module.compiled) TRY(validate_spirv(module.words));
  SpirvInterface interface = TRY(read_spirv_interface(module.words));
  SpirvModel wanted =
      module.stage == ShaderStage::Vertex ? SpirvModel::Vertex : SpirvModel::Fragment;
  // One module can hold several entry points, so both the execution model and the name have to
  // match. A fragment entry called "main" does not satisfy a vertex module.
  bool has_entry =
      std::any_of(interface.entry_points.begin(), interface.entry_points.end(),
                  [&](const SpirvEntryPoint& e) { return e.model == wanted && e.name == "main"; });
  if (!has_entry) return base::err("it has no main entry point of its stage");
  ShaderStageBit bit =
      module.stage == ShaderStage::Vertex ? ShaderStageBit::Vertex : ShaderStageBit::Fragment;
  for (const SpirvBinding& binding : interface.bindings) {
    // The set number indexes the layout's groups, so it is bounded first. With two groups, sets 0
    // and 1 pass and set 2 is refused before the lookup below could run past the end.
    if (binding.set >= layout.groups.size()) {
      return base::err(
          fmt::format("binding {}.{} has no group in the layout", binding.set, binding.binding));
    }
    const auto& entries = layout.groups[binding.set]->entries;
    auto entry = std::find_if(entries.begin(), entries.end(), [&](const BindGroupLayoutEntry& e) {
      return e.binding == binding.binding;
    });
    // The order matters: the end iterator is tested before the entry is read. A slot must exist,
    // have a matching type and be visible to this module's stage; slots that the shader does not
    // use are accepted.
    if (entry == entries.end() || !binds_as(binding.kind, entry->type) ||
        !entry->visibility.any(bit)) {
      return base::err(
          fmt::format("binding {}.{} differs from the layout's, or its stage cannot see it",
                      binding.set, binding.binding));
    }
  }
  // Vertex inputs must each be fed by an attribute, while an attribute that no input reads is no
  // error. Fragment inputs are not compared here, because they come from the vertex stage and not
  // from a buffer.
  for (std::uint32_t location : interface.input_locations) {
    if (module.stage == ShaderStage::Vertex &&
        std::find(fed_locations.begin(), fed_locations.end(), location) == fed_locations.end()) {
      return base::err(fmt::format("input location {} has no vertex attribute", location));
    }
  }
  if (module.stage == ShaderStage::Fragment) {
    // Output locations index the colour targets. With two targets, locations 0 and 1 pass and
    // location 2 is refused.
    for (std::uint32_t location : interface.output_locations) {
      if (location >= targets)
        return base::err(fmt::format("output location {} has no colour target", location));
    }
  }
  // A constant whose id the module does not declare is an error, so a mistyped id is reported and
  // not silently ignored. Declared ids that get no value keep the default in the shader.
  for (const Constant& constant : stage.constants) {
    if (std::find(interface.spec_ids.begin(), interface.spec_ids.end(), constant.id) ==
        interface.spec_ids.end()) {
      return base::err(fmt::format("it has no specialization constant {}", constant.id));
    }
  }
  return {};
}

VkBlendFactor blend_factor(BlendFactor factor) {
  switch (factor) {
    case BlendFactor::Zero:
      return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::One:
      return VK_BLEND_FACTOR_ONE;
    case BlendFactor::Src:
      return VK_BLEND_FACTOR_SRC_COLOR;
    case BlendFactor::OneMinusSrc:
      return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha:
      return VK_BLEND_FACTOR_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha:
      return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::Dst:
      return VK_BLEND_FACTOR_DST_COLOR;
    case BlendFactor::OneMinusDst:
      return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha:
      return VK_BLEND_FACTOR_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha:
      return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case BlendFactor::Src1:
      return VK_BLEND_FACTOR_SRC1_COLOR;
    case BlendFactor::OneMinusSrc1:
      return VK_BLEND_FACTOR_ONE_MINUS_SRC1_COLOR;
    case BlendFactor::Src1Alpha:
      return VK_BLEND_FACTOR_SRC1_ALPHA;
    case BlendFactor::OneMinusSrc1Alpha:
      return VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA;
  }
  // Reached only by a value outside the enumerators. A new factor needs its own case above, or it
  // would end up here and blend as One.
  return VK_BLEND_FACTOR_ONE;
}

// Depends on declaration order: the four Src1 factors must come after all the others in
// BlendFactor. A factor added behind them would be counted as dual-source too.
bool dual_source(BlendFactor factor) {
  return factor >= BlendFactor::Src1;
}

// One Src1 factor in any of the four positions is enough, whether it belongs to colour or alpha.
bool uses_dual_source(const BlendState& blend) {
  return dual_source(blend.color.src) || dual_source(blend.color.dst) ||
         dual_source(blend.alpha.src) || dual_source(blend.alpha.dst);
}

VkBlendOp blend_operation(BlendOperation operation) {
  switch (operation) {
    case BlendOperation::Add:
      return VK_BLEND_OP_ADD;
    case BlendOperation::Subtract:
      return VK_BLEND_OP_SUBTRACT;
    case BlendOperation::ReverseSubtract:
      return VK_BLEND_OP_REVERSE_SUBTRACT;
    case BlendOperation::Min:
      return VK_BLEND_OP_MIN;
    case BlendOperation::Max:
      return VK_BLEND_OP_MAX;
  }
  return VK_BLEND_OP_ADD;
}

VkFormat vertex_format(VertexFormat format) {
  switch (format) {
    case VertexFormat::Float32x2:
      return VK_FORMAT_R32G32_SFLOAT;
    case VertexFormat::Float32x4:
      return VK_FORMAT_R32G32B32A32_SFLOAT;
    case VertexFormat::Uint32x4:
      return VK_FORMAT_R32G32B32A32_UINT;
  }
  return VK_FORMAT_R32G32B32A32_SFLOAT;
}

// Bytes one attribute takes: two 32-bit parts make 8, and the other formats have four parts,
// making 16. A new format must be added here as well as in vertex_format, since the stride check
// relies on this size.
std::uint32_t vertex_size(VertexFormat format) {
  return format == VertexFormat::Float32x2 ? 8 : 16;
}

// The descriptor's own rules, before any module is read.
base::Result<void> check_descriptor(const DeviceState& device,
                                    const RenderPipelineDescriptor& descriptor,
                                    std::vector<std::uint32_t>& locations) {
  // This test lets create_render_pipeline dereference the layout state afterwards.
  if (!descriptor.layout.state() || !descriptor.layout.state()->valid)
    return base::err("its layout is invalid");
  // Both modules must be proved valid before their states are followed for the stage test below.
  for (const ProgrammableStage* stage : {&descriptor.vertex, &descriptor.fragment}) {
    if (!stage->module.valid()) return base::err("a shader module is invalid");
  }
  if (descriptor.vertex.module.state()->stage != ShaderStage::Vertex ||
      descriptor.fragment.module.state()->stage != ShaderStage::Fragment) {
    return base::err("a module is not of its stage");
  }
  const Limits& limits = device.limits;
  if (descriptor.targets.empty() || descriptor.targets.size() > limits.max_color_attachments) {
    return base::err(fmt::format("{} colour targets, outside 1..{} (maxColorAttachments)",
                                 descriptor.targets.size(), limits.max_color_attachments));
  }
  if (descriptor.buffers.size() > limits.max_vertex_buffers) {
    return base::err(fmt::format("{} vertex buffers exceed maxVertexBuffers {}",
                                 descriptor.buffers.size(), limits.max_vertex_buffers));
  }
  for (const VertexBufferLayout& buffer : descriptor.buffers) {
    // Strides are whole 4-byte steps. A stride of 0 passes by itself, but any attribute in such a
    // buffer then fails the range test below, as its end is past 0.
    if (buffer.stride > limits.max_vertex_buffer_array_stride || buffer.stride % 4 != 0) {
      return base::err(fmt::format("vertex stride {} is not a multiple of 4 up to {}",
                                   buffer.stride, limits.max_vertex_buffer_array_stride));
    }
    for (const VertexAttribute& attribute : buffer.attributes) {
      // The attribute has to end within the stride. With a stride of 24, a Float32x4 at offset 8
      // ends at 24 and fits; at offset 12 it would end at 28 and is refused.
      if (attribute.offset % 4 != 0 ||
          attribute.offset + vertex_size(attribute.format) > buffer.stride) {
        return base::err(fmt::format("vertex attribute at location {} lies outside its stride",
                                     attribute.location));
      }
      // Locations are shared by all the buffers, so the list runs on across them and a location
      // used in two buffers counts as repeated. A limit of 16 allows locations 0 to 15.
      if (std::find(locations.begin(), locations.end(), attribute.location) != locations.end() ||
          attribute.location >= limits.max_vertex_attributes) {
        return base::err(
            fmt::format("vertex location {} is repeated or too high", attribute.location));
      }
      locations.push_back(attribute.location);
    }
  }
  for (const ColorTargetState& target : descriptor.targets) {
    // Targets without blending, or with single-source factors only, have nothing more to satisfy
    // here.
    if (!target.blend || !uses_dual_source(*target.blend)) continue;
    if (!device.features.has(FeatureBit::DualSourceBlending)) {
      return base::err("dual-source blending needs the DualSourceBlending feature");
    }
    // The second colour output is an extra input to the blend of the first target, so it is
    // accepted only when that target stands alone.
    if (descriptor.targets.size() != 1)
      return base::err("dual-source blending takes one colour target");
  }
  return {};
}

}  // namespace

bool ShaderModule::valid() const {
  return state_ && state_->valid;
}
bool RenderPipeline::valid() const {
  return state_ && state_->valid;
}

// The span views the words held by the shared state and owns nothing, so it must not outlive the
// last handle to that state. An invalid module gives an empty span.
std::span<const std::uint32_t> ShaderModule::spirv() const {
  if (!valid()) return {};
  return state_->words;
}

ShaderModule Device::create_shader_module(const ShaderModuleDescriptor& descriptor) const {
  auto state = std::make_shared<detail::ShaderModuleState>();
  state->device = state_;
  state->stage = descriptor.stage;
  state->entry_point = descriptor.entry_point;
  state->label = descriptor.label;
  DeviceState& device = *state_;
  CallingDevice calling(&device);
  // On a lost device the handle comes back invalid with no validation message. Stage and label are
  // already filled in, so later errors can still name the module.
  if (device.lost.load()) return ShaderModule(state);
  if (const auto* spirv = std::get_if<SpirvSource>(&descriptor.source)) {
    // Here valid means only that words are present. The compiled flag is not set on this path,
    // which is what makes check_stage run the validator at pipeline creation.
    state->words = spirv->words;
    state->valid = true;
    return ShaderModule(state);
  }
  const auto& glsl = std::get<GlslSource>(descriptor.source);
  auto words = compile_glsl(glsl.text, descriptor.stage, descriptor.label);
  if (!words) {
    device.validation(fmt::format("create_shader_module {} ({}): {}", quoted(descriptor.label),
                                  descriptor.entry_point, words.error()));
    return ShaderModule(state);
  }
  state->words = std::move(*words);
  // Lets check_stage skip the validator for these words; it must not be set for words from another
  // source.
  state->compiled = true;
  state->valid = true;
  return ShaderModule(state);
}

RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& descriptor) const {
  auto state = std::make_shared<detail::RenderPipelineState>();
  state->device = state_;
  state->layout = descriptor.layout.state();
  state->label = descriptor.label;
  DeviceState& device = *state_;
  CallingDevice calling(&device);
  if (device.lost.load()) return RenderPipeline(state);
  std::string what = fmt::format("create_render_pipeline {}", quoted(descriptor.label));
  std::vector<std::uint32_t> locations;
  // A result is true on success, so the branch is taken on failure. The call also fills the
  // locations that check_stage needs, and it has to come first because the loop below dereferences
  // the modules and the layout.
  if (auto fault = check_descriptor(device, descriptor, locations); !fault) {
    device.validation(fmt::format("{}: {}", what, fault.error()));
    return RenderPipeline(state);
  }
  for (const ProgrammableStage* stage : {&descriptor.vertex, &descriptor.fragment}) {
    const detail::ShaderModuleState& module = *stage->module.state();
    if (auto fault =
            check_stage(module, *state->layout, *stage, locations, descriptor.targets.size());
        !fault) {
      device.validation(fmt::format("{}: module {} ({}): {}", what, quoted(module.label),
                                    module.entry_point, fault.error()));
      return RenderPipeline(state);
    }
  }

  // Null handles mark what has not been created, so the cleanup loop can run over both slots
  // wherever creation stopped.
  VkShaderModule modules[2] = {VK_NULL_HANDLE, VK_NULL_HANDLE};
  VkPipelineShaderStageCreateInfo stages[2]{};
  std::vector<VkSpecializationMapEntry> entries[2];
  std::vector<std::uint32_t> values[2];
  VkSpecializationInfo specialization[2]{};
  const ProgrammableStage* programmable[2] = {&descriptor.vertex, &descriptor.fragment};
  bool made = true;
  for (int i = 0; i < 2; ++i) {
    const auto& words = programmable[i]->module.state()->words;
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = words.size() * 4;
    info.pCode = words.data();
    // Once one creation fails, the short circuit skips the next one. The loop still fills the
    // plain structures, but the pipeline call below is then left out.
    made = made &&
           device.check(vkCreateShaderModule(device.device, &info, nullptr, &modules[i]), what);
    for (const Constant& constant : programmable[i]->constants) {
      // Values are packed as 4-byte words and the offset is taken before the push. Three constants
      // get offsets 0, 4 and 8, and the data size below becomes 12.
      entries[i].push_back({constant.id, static_cast<std::uint32_t>(values[i].size() * 4), 4});
      values[i].push_back(constant.bits);
    }
    // The pointers are taken only after the pushes are done, because a growing vector would move
    // its storage. The vectors live outside the loop, so they last until the pipeline is created.
    specialization[i].mapEntryCount = static_cast<std::uint32_t>(entries[i].size());
    specialization[i].pMapEntries = entries[i].data();
    specialization[i].dataSize = values[i].size() * 4;
    specialization[i].pData = values[i].data();
    stages[i] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    stages[i].stage = i == 0 ? VK_SHADER_STAGE_VERTEX_BIT : VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[i].module = modules[i];
    stages[i].pName = "main";
    stages[i].pSpecializationInfo = &specialization[i];
  }

  std::vector<VkVertexInputBindingDescription> bindings;
  std::vector<VkVertexInputAttributeDescription> attributes;
  // A buffer's position in the descriptor is its Vulkan binding number, and its attributes carry
  // the same number. Reordering the buffers therefore changes which slot each one must be bound
  // to.
  for (std::size_t b = 0; b < descriptor.buffers.size(); ++b) {
    const VertexBufferLayout& buffer = descriptor.buffers[b];
    bindings.push_back(
        {static_cast<std::uint32_t>(b), buffer.stride,
         buffer.per_instance ? VK_VERTEX_INPUT_RATE_INSTANCE : VK_VERTEX_INPUT_RATE_VERTEX});
    for (const VertexAttribute& attribute : buffer.attributes) {
      attributes.push_back({attribute.location, static_cast<std::uint32_t>(b),
                            vertex_format(attribute.format), attribute.offset});
    }
  }
  VkPipelineVertexInputStateCreateInfo vertex{
      VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
  vertex.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
  vertex.pVertexBindingDescriptions = bindings.data();
  vertex.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
  vertex.pVertexAttributeDescriptions = attributes.data();
  VkPipelineInputAssemblyStateCreateInfo assembly{
      VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
  assembly.topology = descriptor.topology == PrimitiveTopology::TriangleStrip
                          ? VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP
                          : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
  // Only the counts are fixed. The rectangles themselves are dynamic state, so they must be set
  // while recording, before a draw.
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo raster{
      VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  raster.cullMode = descriptor.cull_mode == CullMode::None    ? VK_CULL_MODE_NONE
                    : descriptor.cull_mode == CullMode::Front ? VK_CULL_MODE_FRONT_BIT
                                                              : VK_CULL_MODE_BACK_BIT;
  // The viewport is flipped to WebGPU's clip space, which turns the
  // winding Vulkan sees.
  raster.frontFace = descriptor.front_face == FrontFace::Ccw ? VK_FRONT_FACE_CLOCKWISE
                                                             : VK_FRONT_FACE_COUNTER_CLOCKWISE;
  raster.lineWidth = 1;
  VkPipelineMultisampleStateCreateInfo multisample{
      VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
  multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  std::vector<VkPipelineColorBlendAttachmentState> blends;
  std::vector<VkFormat> formats;
  for (const ColorTargetState& target : descriptor.targets) {
    VkPipelineColorBlendAttachmentState blend{};
    // Keeps the four channel bits that Vulkan defines: a mask of 0x1F becomes 0xF.
    blend.colorWriteMask = target.write_mask & 0xF;
    // Without blend state the zeroed structure leaves blending off, and the fragment's colour
    // replaces the target's.
    if (target.blend) {
      blend.blendEnable = VK_TRUE;
      blend.srcColorBlendFactor = blend_factor(target.blend->color.src);
      blend.dstColorBlendFactor = blend_factor(target.blend->color.dst);
      blend.colorBlendOp = blend_operation(target.blend->color.operation);
      blend.srcAlphaBlendFactor = blend_factor(target.blend->alpha.src);
      blend.dstAlphaBlendFactor = blend_factor(target.blend->alpha.dst);
      blend.alphaBlendOp = blend_operation(target.blend->alpha.operation);
    }
    // The three lists grow together, so index i means the same target in the blend states, the
    // Vulkan formats and the formats kept in the state.
    blends.push_back(blend);
    formats.push_back(detail::vulkan_format<VkFormat>(target.format));
    state->target_formats.push_back(target.format);
  }
  VkPipelineColorBlendStateCreateInfo blend{
      VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
  blend.attachmentCount = static_cast<std::uint32_t>(blends.size());
  blend.pAttachments = blends.data();
  VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
  dynamic.dynamicStateCount = 2;
  dynamic.pDynamicStates = dynamic_states;
  VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
  rendering.colorAttachmentCount = static_cast<std::uint32_t>(formats.size());
  rendering.pColorAttachmentFormats = formats.data();
  VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
  // No render pass is given. The chained structure names the colour formats instead, as dynamic
  // rendering requires, so the pipeline has to be used with attachments of these formats.
  info.pNext = &rendering;
  info.stageCount = 2;
  info.pStages = stages;
  info.pVertexInputState = &vertex;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pColorBlendState = &blend;
  info.pDynamicState = &dynamic;
  info.layout = state->layout->layout;
  if (made) {
    made = device.check(vkCreateGraphicsPipelines(device.device, VK_NULL_HANDLE, 1, &info, nullptr,
                                                  &state->pipeline),
                        what);
  }
  // Vulkan needs the modules only during pipeline creation, so they are dropped on success and
  // failure alike.
  for (VkShaderModule module : modules) {
    if (module != VK_NULL_HANDLE) vkDestroyShaderModule(device.device, module, nullptr);
  }
  if (!made) {
    // Keeps the destructor from destroying a handle that was never made.
    state->pipeline = VK_NULL_HANDLE;
    return RenderPipeline(state);
  }
  detail::name_object(device.device, VK_OBJECT_TYPE_PIPELINE,
                      reinterpret_cast<std::uint64_t>(state->pipeline), descriptor.label);
  // Written only on success, together with the valid flag, which is set last so that a handle
  // reads as valid only when the pipeline exists.
  state->vertex_buffers = static_cast<std::uint32_t>(descriptor.buffers.size());
  state->valid = true;
  return RenderPipeline(state);
}

}  // namespace gpu
