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

# tarn_shader_stage(<variant> <label> <entry> <vert|frag> [TABLE <table>] [DAMAGED]
#                   DEFINES <d>... PIECES <file>...)
# A piece is named inside tarn/render/shaders or by its whole path. The stage
# joins <table> ("product" unless named); a DAMAGED stage embeds its checked
# SPIR-V with one word changed, as a broken build or disk would leave it.
function(tarn_shader_stage variant label entry stage)
  cmake_parse_arguments(ARG "DAMAGED" "TABLE" "DEFINES;PIECES" ${ARGN})
  if(NOT ARG_TABLE)
    set(ARG_TABLE product)
  endif()
  set(pieces)
  foreach(piece ${ARG_PIECES})
    if(IS_ABSOLUTE ${piece})
      list(APPEND pieces ${piece})
    else()
      list(APPEND pieces ${shader_folder}/${piece})
    endif()
  endforeach()
  set(text ${shader_out}/${variant}.glsl)
  set(spirv ${shader_out}/${variant}.spv)
  add_custom_command(OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${shader_out}
    COMMAND embed_shaders compose ${text} ${ARG_DEFINES} -- ${pieces}
    DEPENDS embed_shaders ${pieces} COMMENT "Writing the ${variant} shader text" VERBATIM)
  set(damage_step)
  if(ARG_DAMAGED)
    set(damage_step COMMAND embed_shaders damage ${spirv})
  endif()
  add_custom_command(OUTPUT ${spirv}
    COMMAND ${GLSLANG_VALIDATOR} -V --target-env vulkan1.1 -S ${stage} -o ${spirv} ${text}
    COMMAND ${SPIRV_VAL} --target-env vulkan1.1 ${spirv}
    ${damage_step}
    DEPENDS ${text} embed_shaders COMMENT "Compiling and checking the ${variant} shader" VERBATIM)
  set(shader_embed_arguments_${ARG_TABLE} ${shader_embed_arguments_${ARG_TABLE}} ${variant}
      ${label} ${entry} ${stage} ${text} ${spirv} PARENT_SCOPE)
  set(shader_embed_inputs_${ARG_TABLE} ${shader_embed_inputs_${ARG_TABLE}} ${text} ${spirv}
      PARENT_SCOPE)
endfunction()

# tarn_shader_table(<library> <table> <function>): the static library
# holding <table>'s stages, in the order they were added, as
# `tarn::shaders::<function>()`.
function(tarn_shader_table library table function)
  set(output ${shader_out}/${table}_stage_texts.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND embed_shaders embed ${output} ${function} ${shader_embed_arguments_${table}}
    DEPENDS embed_shaders ${shader_embed_inputs_${table}}
    COMMENT "Embedding the ${table} shader texts" VERBATIM)
  add_library(${library} STATIC ${output})
  target_include_directories(${library} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${library} PUBLIC platform_gpu)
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

tarn_shader_table(tarn_render_shaders product stage_texts)
