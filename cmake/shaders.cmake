# The renderer's shaders: each stage's whole GLSL text is written from its
# defines and pieces, compiled to SPIR-V by glslangValidator, checked by
# spirv-val and embedded with its digest in the library tarn_render_shaders.
# Regenerate with `cmake --build <build folder> --target tarn_render_shaders`.
find_program(GLSLANG_VALIDATOR glslangValidator REQUIRED)
find_program(SPIRV_VAL spirv-val REQUIRED)

set(shader_folder ${PROJECT_SOURCE_DIR}/tarn/render/shaders)
set(shader_out ${PROJECT_BINARY_DIR}/tarn/render/shaders)
add_executable(embed_shaders ${shader_folder}/embed_shaders.cpp)
target_compile_options(embed_shaders PRIVATE ${MORVEX_WARNINGS})
target_link_libraries(embed_shaders PRIVATE base)

set(shader_embed_arguments)
set(shader_embed_inputs)
# tarn_shader_stage(<variant> <label> <entry> <vert|frag> DEFINES <d>... PIECES <file>...)
function(tarn_shader_stage variant label entry stage)
  cmake_parse_arguments(ARG "" "" "DEFINES;PIECES" ${ARGN})
  set(pieces)
  foreach(piece ${ARG_PIECES})
    list(APPEND pieces ${shader_folder}/${piece})
  endforeach()
  set(text ${shader_out}/${variant}.glsl)
  set(spirv ${shader_out}/${variant}.spv)
  add_custom_command(OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${shader_out}
    COMMAND embed_shaders compose ${text} ${ARG_DEFINES} -- ${pieces}
    DEPENDS embed_shaders ${pieces} COMMENT "Writing the ${variant} shader text" VERBATIM)
  add_custom_command(OUTPUT ${spirv}
    COMMAND ${GLSLANG_VALIDATOR} -V --target-env vulkan1.1 -S ${stage} -o ${spirv} ${text}
    COMMAND ${SPIRV_VAL} --target-env vulkan1.1 ${spirv}
    DEPENDS ${text} COMMENT "Compiling and checking the ${variant} shader" VERBATIM)
  set(shader_embed_arguments ${shader_embed_arguments} ${variant} ${label} ${entry} ${stage} ${text} ${spirv}
      PARENT_SCOPE)
  set(shader_embed_inputs ${shader_embed_inputs} ${text} ${spirv} PARENT_SCOPE)
endfunction()

# In the order of ShaderVariant.
tarn_shader_stage(classic_vs uber vs vert DEFINES TARN_VERTEX PIECES clip.glsl uber.glsl)
tarn_shader_stage(classic_fs uber fs frag DEFINES TARN_FRAGMENT PIECES clip.glsl uber.glsl)
tarn_shader_stage(zephrel_vs uber vs vert DEFINES TARN_VERTEX ZEPHREL PIECES clip.glsl uber.glsl)
tarn_shader_stage(zephrel_fs uber fs frag DEFINES TARN_FRAGMENT ZEPHREL PIECES clip.glsl uber.glsl)
tarn_shader_stage(subpixel_fs "subpixel uber" fs frag DEFINES TARN_FRAGMENT ZEPHREL SUBPIXEL
  PIECES clip.glsl uber.glsl)
tarn_shader_stage(gaussian_vs "layer gaussian" vs vert DEFINES TARN_VERTEX
  PIECES full_screen.glsl gaussian.glsl)
tarn_shader_stage(gaussian_fs "layer gaussian" fs frag DEFINES TARN_FRAGMENT PIECES gaussian.glsl)
tarn_shader_stage(backdrop_vs "backdrop blur" vs vert DEFINES TARN_VERTEX PIECES backdrop.glsl)
tarn_shader_stage(backdrop_down_fs "backdrop blur" fs_down frag DEFINES TARN_FRAGMENT
  PIECES backdrop.glsl)
tarn_shader_stage(backdrop_up_fs "backdrop blur" fs_up frag DEFINES TARN_FRAGMENT BACKDROP_UP
  PIECES backdrop.glsl)
tarn_shader_stage(backdrop_composite_vs "backdrop blur composite" vs vert DEFINES TARN_VERTEX
  PIECES clip.glsl backdrop_composite.glsl)
tarn_shader_stage(backdrop_composite_fs "backdrop blur composite" fs frag DEFINES TARN_FRAGMENT
  PIECES clip.glsl backdrop_composite.glsl)
tarn_shader_stage(video_vs video vs vert DEFINES TARN_VERTEX PIECES clip.glsl video.glsl)
tarn_shader_stage(video_fs video fs frag DEFINES TARN_FRAGMENT PIECES clip.glsl video.glsl)
# The precompiled programs of pipelines whose text takes specialization
# constants: each with its constants fixed, as the pipeline asks for it.
foreach(variant "0 false" "0 true" "2 false" "2 true" "3 false")
  separate_arguments(constants UNIX_COMMAND "${variant}")
  list(GET constants 0 mode)
  list(GET constants 1 additive)
  tarn_shader_stage(gaussian_fs_${mode}_${additive} "layer gaussian" fs frag
    DEFINES TARN_FRAGMENT GAUSSIAN_MODE=${mode} GAUSSIAN_ADDITIVE=${additive} PIECES gaussian.glsl)
endforeach()
foreach(kind 0 1 2)
  tarn_shader_stage(pinned_fs_${kind} "pinned uber" fs frag
    DEFINES TARN_FRAGMENT ZEPHREL PINNED_KIND=${kind}.0 PIECES clip.glsl uber.glsl)
endforeach()
tarn_shader_stage(straight_alpha_vs "straight alpha" vs vert DEFINES TARN_VERTEX
  PIECES full_screen.glsl straight_alpha.glsl)
tarn_shader_stage(straight_alpha_fs "straight alpha" fs frag DEFINES TARN_FRAGMENT
  PIECES straight_alpha.glsl)

set(shader_table ${shader_out}/stage_texts.cpp)
add_custom_command(OUTPUT ${shader_table}
  COMMAND embed_shaders embed ${shader_table} ${shader_embed_arguments}
  DEPENDS embed_shaders ${shader_embed_inputs} COMMENT "Embedding the shader texts" VERBATIM)
add_library(tarn_render_shaders STATIC ${shader_table})
target_include_directories(tarn_render_shaders PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tarn_render_shaders PUBLIC platform_gpu)
