// The build's shader tool, in two modes:
//   embed_shaders compose <out.glsl> <define>... -- <piece>...
//     writes a stage's whole text: the version line, the texel-load
//     extension, one #define line per define, then the pieces in order;
//   embed_shaders embed <out.cpp> <function> (<variant> <label> <entry> <stage> <text> <spv>)...
//     writes the table of stage texts with their SPIR-V and digests, which
//     tarn::shaders::<function>() answers;
//   embed_shaders damage <spv>
//     changes the program's magic number, so no reader takes it for SPIR-V.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tarn/render/shaders/text_digest.h"

namespace {

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int compose(int argc, char** argv) {
  std::ostringstream text;
  text << "#version 450\n#extension GL_EXT_samplerless_texture_functions : require\n";
  int i = 3;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) {
    std::string define = argv[i];
    auto equals = define.find('=');
    if (equals == std::string::npos) {
      text << "#define " << define << " 1\n";
    } else {
      text << "#define " << define.substr(0, equals) << " " << define.substr(equals + 1) << "\n";
    }
  }
  for (++i; i < argc; ++i)
    text << read_file(argv[i]);
  std::ofstream(argv[2], std::ios::binary) << text.str();
  return 0;
}

int embed(int argc, char** argv) {
  std::ostringstream out;
  out << "// Written by embed_shaders from the shader texts; do not edit.\n"
         "#include \"tarn/render/shaders/stage_text.h\"\n\n"
         "namespace tarn::shaders {\nnamespace {\n\n";
  std::vector<std::string> rows;
  int index = 0;
  for (int i = 4; i + 5 < argc; i += 6, ++index) {
    std::string variant = argv[i];
    std::string text = read_file(argv[i + 4]);
    std::string spirv = read_file(argv[i + 5]);
    out << "constexpr char kText" << index << "[] = {";
    for (unsigned char c : text)
      out << static_cast<int>(c) << ",";
    out << "0};\n";
    out << "constexpr std::uint32_t kSpirv" << index << "[] = {";
    for (std::size_t w = 0; w + 3 < spirv.size(); w += 4) {
      std::uint32_t word = 0;
      for (int b = 3; b >= 0; --b)
        word = (word << 8) | static_cast<unsigned char>(spirv[w + b]);
      out << word << "u,";
    }
    out << "};\n";
    std::string stage = std::string(argv[i + 3]) == "vert" ? "gpu::ShaderStage::Vertex"
                                                           : "gpu::ShaderStage::Fragment";
    rows.push_back("    {\"" + std::string(argv[i + 1]) + "\", \"" + argv[i + 2] + "\", " + stage +
                   ", std::string_view(kText" + std::to_string(index) + ", " +
                   std::to_string(text.size()) + "), kSpirv" + std::to_string(index) + ", \"" +
                   tarn::shaders::text_digest(text) + "\"},  // " + variant + "\n");
  }
  out << "\nconst StageText kStageTexts[] = {\n";
  for (const std::string& row : rows)
    out << row;
  out << "};\n\n}  // namespace\n\n"
         "std::span<const StageText> "
      << argv[3]
      << "() { return kStageTexts; }\n\n"
         "}  // namespace tarn::shaders\n";
  std::ofstream(argv[2], std::ios::binary) << out.str();
  return 0;
}

int damage(const char* path) {
  std::string spirv = read_file(path);
  if (spirv.size() < 4) return 1;
  spirv[2] = static_cast<char>(spirv[2] ^ 0xFF);
  std::ofstream(path, std::ios::binary) << spirv;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "compose") return compose(argc, argv);
  if (argc >= 4 && std::string(argv[1]) == "embed") return embed(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "damage") return damage(argv[2]);
  std::fprintf(stderr, "usage: embed_shaders compose|embed|damage <out> ...\n");
  return 2;
}
