/*
 * Reads a SPIR-V module's words in one pass and joins what it found at the end. Reader::run checks
 * the header and steps from instruction to instruction. Each one goes to instruction(), which
 * files facts about types, decorations and variables under their ids. Only finish() relates those
 * facts, since a module's decorations come ahead of the types and variables they name. It sorts
 * the variables into locations and bindings, asking kind_of what a binding holds. The first error
 * ends the read with no partial result.
 */
#include "platform/gpu/spirv_reader.h"

#include <fmt/format.h>
#include <map>
#include <optional>
#include <unordered_map>

namespace gpu {

namespace {

// Compared as a whole word, so a module in the opposite byte order is refused too.
constexpr std::uint32_t kMagic = 0x07230203;

enum Op : std::uint32_t {
  OpEntryPoint = 15,
  OpTypeInt = 21,
  OpTypeFloat = 22,
  OpTypeImage = 25,
  OpTypeSampler = 26,
  OpTypeSampledImage = 27,
  OpTypeArray = 28,
  OpTypeRuntimeArray = 29,
  OpTypeStruct = 30,
  OpTypePointer = 32,
  OpVariable = 59,
  OpDecorate = 71,
};

enum Decoration : std::uint32_t {
  SpecId = 1,
  Block = 2,
  BufferBlock = 3,
  BuiltIn = 11,
  Location = 30,
  Binding = 33,
  DescriptorSet = 34,
};

enum StorageClass : std::uint32_t {
  UniformConstant = 0,
  Input = 1,
  Uniform = 2,
  Output = 3,
  StorageBuffer = 12,
};

struct TypeFact {
  std::uint32_t op = 0;
  // Pointee, element or sampled type, by the op.
  std::uint32_t inner = 0;
  std::uint32_t storage = 0;
};

struct Decorations {
  // Optional because 0 is a valid number, distinct from no decoration at all.
  std::optional<std::uint32_t> set;
  std::optional<std::uint32_t> binding;
  std::optional<std::uint32_t> location;
  bool block = false;
  bool buffer_block = false;
  bool builtin = false;
};

struct VariableFact {
  std::uint32_t type = 0;
  std::uint32_t storage = 0;
};

// A literal string from `words`, ended by a zero byte inside them.
std::optional<std::string> literal_string(std::span<const std::uint32_t> words) {
  std::string text;
  for (std::uint32_t word : words) {
    for (int b = 0; b < 4; ++b) {
      // The first character sits in the lowest byte: 0x6E69616D yields "main", and the zero byte
      // must then come from the next word.
      char c = static_cast<char>((word >> (8 * b)) & 0xFF);
      if (c == '\0') return text;
      text.push_back(c);
    }
  }
  return std::nullopt;
}

SpirvModel model_of(std::uint32_t model) {
  if (model == 0) return SpirvModel::Vertex;
  if (model == 4) return SpirvModel::Fragment;
  return SpirvModel::Other;
}

class Reader {
 public:
  explicit Reader(std::span<const std::uint32_t> words) : words_(words) {}

  base::Result<SpirvInterface> run() {
    // The header is five words, with the id bound in the fourth; instructions start at word 5.
    if (words_.size() < 5 || words_[0] != kMagic)
      return base::err("not a SPIR-V module (bad header)");
    bound_ = words_[3];
    std::size_t at = 5;
    while (at < words_.size()) {
      // The high half counts the whole instruction, this word included: 0x0004003B is op 59 with a
      // count of 4, so three operands follow.
      std::uint32_t count = words_[at] >> 16;
      std::uint32_t op = words_[at] & 0xFFFF;
      // A zero count would never advance `at`, and count - 1 below would wrap.
      if (count == 0) return base::err(fmt::format("SPIR-V: a zero word count at word {}", at));
      if (at + count > words_.size())
        return base::err(fmt::format("SPIR-V: an instruction at word {} runs past the end", at));
      TRY(instruction(op, words_.subspan(at + 1, count - 1)));
      at += count;
    }
    return finish();
  }

 private:
  // With a bound of 10, ids 1 to 9 pass. Only ids being defined or decorated are checked here; an
  // id used as a reference is looked up later through type(), which tolerates unknown ones.
  base::Result<void> id_ok(std::uint32_t id) const {
    if (id == 0 || id >= bound_)
      return base::err(fmt::format("SPIR-V: id {} outside the bound {}", id, bound_));
    return {};
  }

  base::Result<void> instruction(std::uint32_t op, std::span<const std::uint32_t> operands) {
    auto need = [&](std::size_t n) -> base::Result<void> {
      if (operands.size() < n)
        return base::err(fmt::format("SPIR-V: op {} has too few operands", op));
      return {};
    };
    switch (op) {
      case OpEntryPoint: {
        TRY(need(3));
        // The name starts at the third operand. The ids listed after it are never reached, as
        // reading stops at the zero byte.
        auto name = literal_string(operands.subspan(2));
        if (!name) return base::err("SPIR-V: an entry point's name is not ended");
        interface_.entry_points.push_back({model_of(operands[0]), *name});
        return {};
      }
      case OpDecorate: {
        TRY(need(2));
        TRY(id_ok(operands[0]));
        // One id may be decorated by several instructions, so each adds to the same entry.
        Decorations& d = decorations_[operands[0]];
        std::uint32_t kind = operands[1];
        bool literal = operands.size() >= 3;
        if (kind == Block) d.block = true;
        if (kind == BufferBlock) d.buffer_block = true;
        if (kind == BuiltIn) d.builtin = true;
        if (kind == SpecId && literal) interface_.spec_ids.push_back(operands[2]);
        if (kind == Location && literal) d.location = operands[2];
        if (kind == Binding && literal) d.binding = operands[2];
        if (kind == DescriptorSet && literal) d.set = operands[2];
        return {};
      }
      case OpTypeInt:
      case OpTypeFloat:
      case OpTypeSampler:
      case OpTypeStruct:
        TRY(need(1));
        TRY(id_ok(operands[0]));
        types_[operands[0]] = {op, 0, 0};
        return {};
      case OpTypeImage:
      case OpTypeSampledImage:
      case OpTypeArray:
      case OpTypeRuntimeArray:
        TRY(need(2));
        TRY(id_ok(operands[0]));
        types_[operands[0]] = {op, operands[1], 0};
        return {};
      case OpTypePointer:
        TRY(need(3));
        TRY(id_ok(operands[0]));
        // The storage class comes before the pointee in the instruction, hence the swapped order.
        types_[operands[0]] = {op, operands[2], operands[1]};
        return {};
      case OpVariable:
        TRY(need(3));
        TRY(id_ok(operands[1]));
        // Here the result type comes first and the variable's own id second, unlike the type
        // instructions above.
        variables_[operands[1]] = {operands[0], operands[2]};
        return {};
      default:
        return {};
    }
  }

  const TypeFact* type(std::uint32_t id) const {
    auto found = types_.find(id);
    return found == types_.end() ? nullptr : &found->second;
  }

  // Follows pointer, then arrays, to the resource itself. A pointer to an array of four Block
  // structs in Uniform storage gives UniformBuffer, because the block decorations are looked up on
  // the struct's id, not on the variable's.
  ResourceKind kind_of(std::uint32_t pointer, std::uint32_t storage) const {
    const TypeFact* t = type(pointer);
    if (t == nullptr || t->op != OpTypePointer) return ResourceKind::Other;
    std::uint32_t id = t->inner;
    // Arrays of resources bind as their element; the depth is bounded by
    // the number of types.
    for (std::size_t hops = 0; hops <= types_.size(); ++hops) {
      t = type(id);
      if (t == nullptr) return ResourceKind::Other;
      if (t->op != OpTypeArray && t->op != OpTypeRuntimeArray) break;
      id = t->inner;
    }
    if (t == nullptr) return ResourceKind::Other;
    auto decorated = decorations_.find(id);
    bool block = decorated != decorations_.end() && decorated->second.block;
    bool buffer_block = decorated != decorations_.end() && decorated->second.buffer_block;
    switch (t->op) {
      case OpTypeStruct:
        // Tested before the uniform case, so a Uniform struct marked both Block and BufferBlock
        // counts as a storage buffer.
        if (storage == StorageBuffer || (storage == Uniform && buffer_block))
          return ResourceKind::StorageBuffer;
        if (storage == Uniform && block) return ResourceKind::UniformBuffer;
        return ResourceKind::Other;
      case OpTypeImage: {
        const TypeFact* sampled = type(t->inner);
        if (sampled != nullptr && sampled->op == OpTypeInt) return ResourceKind::UintTexture;
        return ResourceKind::FloatTexture;
      }
      case OpTypeSampler:
        return ResourceKind::Sampler;
      case OpTypeSampledImage:
        return ResourceKind::CombinedImageSampler;
      // Arrays that name each other in a circle also end here, with `t` still an array when the
      // hops run out.
      default:
        return ResourceKind::Other;
    }
  }

  base::Result<SpirvInterface> finish() {
    // The map is ordered, so the lists follow variable ids and come out the same on each run; they
    // are not sorted by set, binding or location.
    for (const auto& [id, variable] : variables_) {
      auto decorated = decorations_.find(id);
      Decorations d = decorated == decorations_.end() ? Decorations{} : decorated->second;
      if (variable.storage == Input || variable.storage == Output) {
        if (d.builtin || !d.location) continue;
        auto& list =
            variable.storage == Input ? interface_.input_locations : interface_.output_locations;
        list.push_back(*d.location);
        continue;
      }
      bool resource = variable.storage == UniformConstant || variable.storage == Uniform ||
                      variable.storage == StorageBuffer;
      if (!resource || !d.binding) continue;
      // A missing set counts as 0: a variable with only binding 3 is listed as set 0, binding 3.
      interface_.bindings.push_back(
          {d.set.value_or(0), *d.binding, kind_of(variable.type, variable.storage)});
    }
    // Moves the member out, so a Reader serves a single run.
    return std::move(interface_);
  }

  // A view only: the caller's words must stay alive during the run, while the result holds its own
  // copies.
  std::span<const std::uint32_t> words_;
  std::uint32_t bound_ = 0;
  SpirvInterface interface_;
  std::unordered_map<std::uint32_t, TypeFact> types_;
  // Keyed by the decorated id, whether that is a type or a variable.
  std::unordered_map<std::uint32_t, Decorations> decorations_;
  std::map<std::uint32_t, VariableFact> variables_;
};

}  // namespace

base::Result<SpirvInterface> read_spirv_interface(std::span<const std::uint32_t> words) {
  return Reader(words).run();
}

}  // namespace gpu
