# Shared build rules: every library is one target whose sources sit beside
# its headers, with its GoogleTest binary built from tests/.

# Floating point follows the written operation order on every target.
add_compile_options(-ffp-contract=off)

# float-cast-overflow is not part of the undefined group in GCC: without it a
# size of +inf or 3e38 converted to an integer goes unseen.
if(MORVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow
                      -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  # A sanitized test binary is hundreds of megabytes; as a position-independent
  # executable each process starts by applying millions of relocations, which
  # was half of every test's time. The shipped (release) programs stay PIE.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

# LeakSanitizer's suppressions for leaks inside system libraries; every
# test gets them and the programs it starts inherit them. Without the
# sanitizers nothing reads the variable.
set(MORVEX_TEST_ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/testing/lsan.supp")

# Every test runs in a desktop of nobody's: HOME, the XDG folders and the
# temporary folder point into a folder of this build tree's own (short, so
# that sockets below it fit), and the session bus, the system bus and the
# display point at nothing. A test or a worker that writes past its own
# temporary folder leaves something there, which source_tree.after reports;
# a test that forgets its private bus or X server fails instead of reaching
# the user's.
string(SHA1 build_tree_digest "${PROJECT_BINARY_DIR}")
string(SUBSTRING "${build_tree_digest}" 0 10 build_tree_digest)
set(MORVEX_TEST_ROOT "/tmp/mvtests-${build_tree_digest}")
# The build already runs each test binary once, to list its tests, with the
# environment below: its folders exist from the configure step on
# (tools/check_source_tree record makes them again before the tests).
file(MAKE_DIRECTORY ${MORVEX_TEST_ROOT}/home ${MORVEX_TEST_ROOT}/tmp ${MORVEX_TEST_ROOT}/runtime)
file(CHMOD ${MORVEX_TEST_ROOT}/runtime PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
list(APPEND MORVEX_TEST_ENVIRONMENT
  "HOME=${MORVEX_TEST_ROOT}/home"
  "XDG_CACHE_HOME=${MORVEX_TEST_ROOT}/home/.cache"
  "XDG_CONFIG_HOME=${MORVEX_TEST_ROOT}/home/.config"
  "XDG_DATA_HOME=${MORVEX_TEST_ROOT}/home/.local/share"
  "XDG_STATE_HOME=${MORVEX_TEST_ROOT}/home/.local/state"
  "XDG_RUNTIME_DIR=${MORVEX_TEST_ROOT}/runtime"
  # Enchant's word lists of a test without private folders land beside the
  # home, never in it, whatever configuration folder GLib kept
  # (testing/enchant_folder.h); the test that makes them fails
  # (testing/spelling_guard).
  "ENCHANT_CONFIG_DIR=${MORVEX_TEST_ROOT}/enchant-outside-private-folders"
  "MORVEX_TEST_SHARED_ENCHANT=${MORVEX_TEST_ROOT}/enchant-outside-private-folders"
  "TMPDIR=${MORVEX_TEST_ROOT}/tmp"
  "DBUS_SESSION_BUS_ADDRESS=unix:path=${MORVEX_TEST_ROOT}/no-bus"
  "DBUS_SYSTEM_BUS_ADDRESS=unix:path=${MORVEX_TEST_ROOT}/no-bus"
  "AT_SPI_BUS_ADDRESS=unix:path=${MORVEX_TEST_ROOT}/no-bus"
  # ALSA's default device reaches a sound server through its pulse plug-in:
  # none answers here, and its client keeps no cookie in the tests' home.
  "PULSE_SERVER=unix:${MORVEX_TEST_ROOT}/no-pulse"
  "PULSE_COOKIE=/dev/null"
  "DISPLAY="
  "WAYLAND_DISPLAY="
  # lavapipe compiles a pipeline's shader variants at their first draw, and
  # every GPU test process and window compiled the same ones again: on a
  # loaded machine a first read-back waited past its 10 s limit. The run's
  # processes share one cache, outside the home (kept by
  # tools/check_source_tree like the fonts).
  "MESA_SHADER_CACHE_DISABLE=false"
  "MESA_SHADER_CACHE_DIR=${MORVEX_TEST_ROOT}/mesa-shader-cache")

set(MORVEX_WARNINGS -Wall -Wextra -Wpedantic)
if(MORVEX_WERROR)
  list(APPEND MORVEX_WARNINGS -Werror)
endif()
# GCC 12 at -O3 reports copies inside libstdc++'s own inlined code: a string
# built with operator+ "may overlap" by 2^63 bytes (GCC bug 105651), a vector
# insert of a brace list "overflows" a region of size 0, aggregates of
# vectors in test tables "may be used uninitialized". Those four warnings are
# off only there; -O2 and the sanitized build keep every warning.
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13
   AND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}" MATCHES "-O3")
  list(APPEND MORVEX_WARNINGS -Wno-restrict -Wno-stringop-overflow -Wno-array-bounds
       -Wno-maybe-uninitialized)
endif()

# Unity batches: the ci build compiles the sources of one folder a few at a
# time in one translation unit, since every test and runtime file reads most
# of the same headers and the sanitized build pays for each parse anew.
# Batching by folder keeps an edit recompiling only its neighbours. The batch
# files are written here rather than by CMake's own unity build, which names
# its sources by absolute path and so misses the compiler cache of another
# clone; ours include each source by its path from the repository root.
option(MORVEX_UNITY "Compile the sources of a folder in batches (on in the ci preset)" OFF)
set(MORVEX_UNITY_BATCH 8 CACHE STRING "Most sources in one unity batch")
# Sources that keep a translation unit of their own: a name they define at
# file scope collides with a neighbour's, in a folder whose files stay as
# they are for now.
set(MORVEX_UNITY_ALONE
  # Xlib's macros (Success, None, Status) against the layer's enumerators.
  "^platform/gpu/surface\\.cpp$"
  # The window surface's tests, kept out of the batches so that the other
  # tests' batches stay as they were.
  "^tarn/tests/(surface_configuration|surface_ops|gpu_window_xvfb)_test\\.cpp$"
  "^src/tests/app_gpu_window_xvfb_test\\.cpp$"
  # The GPU effects window's test, beside the GPU window's.
  "^tarn/tests/gpu_effects_window_xvfb_test\\.cpp$"
  # kGoalSlack and rect_equal, also in props.cpp and mount.cpp.
  "^tarn-motion/scene/layout\\.cpp$"
  # kInf, also in clock.cpp.
  "^tarn-motion/store/(lanes|tracks)\\.cpp$"
  # sized, also in cache_test.cpp, with other parameters.
  "^tarn-layout/tests/view_test\\.cpp$"
  # display_code, also in packed_style.cpp.
  "^tarn-layout/view\\.cpp$"
  # IdIndex, also in apply.cpp; row_follower_settled and declares_growth,
  # also in tarn/runtime/motion/apply_growth_state.h.
  "^tarn/runtime/commit/apply_(exits|growth)\\.cpp$"
  # corner_reach and kContinuousCornerReach, also in bands.cpp; presence,
  # also in node_decoration.cpp; takes_input, also in region_lookup.cpp.
  "^tarn/runtime/paint/(clip|placement|slide)\\.cpp$"
  # scaled, also in decorations.cpp.
  "^tarn/runtime/paint/build/primitives/gradients\\.cpp$"
  # encodes_colors and kInf, also in content.cpp; color_of, also in
  # selection.cpp.
  "^tarn/runtime/paint/content/(field_paint|text_boxes)\\.cpp$"
  # The accessibility tests, on their own so that their folders' batches
  # stay as they were: moved batch edges meet names that collide (card and
  # kGrey of commit_keep_test.cpp, Scene of anchor_test.cpp).
  "^tarn/tests/a11y_(roles|tree|long_field|long_field_xvfb)_test\\.cpp$"
  "^src/tests/app_a11y_xvfb_test\\.cpp$")

# morvex_reads_checkout_paths(<out var> <source>)
# Whether <source> includes the checkout's paths or programs header, itself or through a
# project header it includes. Those sources batch apart: the header differs
# between two clones, so only their own batches miss the other's cache.
function(morvex_reads_checkout_paths out source)
  file(STRINGS ${source} includes REGEX "^#include \"")
  foreach(line ${includes})
    if(line MATCHES "^#include \"morvex_(paths|programs)\\.h\"")
      set(${out} ON PARENT_SCOPE)
      return()
    endif()
    if(line MATCHES "^#include \"([^\"]+\\.h)\"" AND EXISTS ${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_1})
      file(STRINGS ${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_1} inner REGEX "^#include \"morvex_(paths|programs)\\.h\"")
      if(inner)
        set(${out} ON PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${out} OFF PARENT_SCOPE)
endfunction()

# morvex_unity_sources(<out var> <name> <sources...>)
# Sets <out var> to <sources> with each folder's C++ files replaced by batch
# files of at most MORVEX_UNITY_BATCH sources. Generated sources, C files,
# those MORVEX_UNITY_ALONE matches and folders of one file stay as they are.
function(morvex_unity_sources out name)
  if(NOT MORVEX_UNITY)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(kept)
  set(folders)
  foreach(source ${ARGN})
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${source})
    set(alone OFF)
    foreach(regex ${MORVEX_UNITY_ALONE})
      if(path MATCHES "${regex}")
        set(alone ON)
      endif()
    endforeach()
    string(FIND "${source}" "${PROJECT_BINARY_DIR}/" generated)
    if(alone OR NOT path MATCHES "\\.cpp$" OR path MATCHES "^\\.\\." OR generated EQUAL 0)
      list(APPEND kept ${source})
    else()
      get_filename_component(folder ${path} DIRECTORY)
      string(MAKE_C_IDENTIFIER "${folder}" key)
      morvex_reads_checkout_paths(reads ${source})
      if(reads)
        string(APPEND key "_paths")
      endif()
      list(APPEND folders ${key})
      list(APPEND folder_${key} ${path})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(key ${folders})
    set(paths ${folder_${key}})
    list(SORT paths)
    list(LENGTH paths count)
    if(count EQUAL 1)
      list(APPEND kept ${PROJECT_SOURCE_DIR}/${paths})
      continue()
    endif()
    # Batches of even size, so that a folder of nine files does not leave
    # one file alone.
    math(EXPR batches "(${count} + ${MORVEX_UNITY_BATCH} - 1) / ${MORVEX_UNITY_BATCH}")
    math(EXPR last "${batches} - 1")
    foreach(batch RANGE ${last})
      math(EXPR first "${batch} * ${count} / ${batches}")
      math(EXPR end "(${batch} + 1) * ${count} / ${batches}")
      math(EXPR length "${end} - ${first}")
      list(SUBLIST paths ${first} ${length} members)
      list(TRANSFORM members PREPEND "#include \"")
      list(TRANSFORM members APPEND "\"")
      string(JOIN "\n" text ${members})
      set(unit ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}/${key}_${batch}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "${text}\n")
      # A class of a source with a field of an anonymous-namespace type is
      # what GCC reports in a header, which the included sources look like
      # to it; each source is still included once.
      set_source_files_properties(${unit} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
      list(APPEND kept ${unit})
    endforeach()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# morvex_library(<target> [DEPS <targets...>] [PRIVATE_DEPS <targets...>]
#                [SOURCES_EXCLUDE <regex>])
# Builds <target> from the *.cpp files of the current folder and its
# subfolders, leaving out tests/.
function(morvex_library target)
  cmake_parse_arguments(ARG "" "SOURCES_EXCLUDE" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  if(ARG_SOURCES_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_SOURCES_EXCLUDE}")
  endif()
  if(NOT sources)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  else()
    morvex_unity_sources(sources ${target} ${sources})
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${target} PRIVATE ${MORVEX_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# The source and build folders, for tests that read fixtures and write
# failures: a generated header, not compile definitions, so that only the
# files including it change with the checkout's path and another clone of
# the tree hits the compiler cache for every other object.
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/morvex_paths.h CONTENT
  "#pragma once\n#define MORVEX_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\"\n#define MORVEX_BINARY_DIR \"${PROJECT_BINARY_DIR}\"\n")
# The programs the app tests and the whole-process benchmarks start, beside
# it for the same reason.
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/generated/morvex_programs.h CONTENT
  "#pragma once\n#define MORVEX_EXE \"$<TARGET_FILE:morvex>\"\n#define RECORD_DAEMON_EXE \"$<TARGET_FILE:record_daemon>\"\n#define LOSE_DEVICE_LAYER_DIR \"$<TARGET_FILE_DIR:lose_device_layer>/manifest\"\n")
add_library(morvex_paths INTERFACE)
target_include_directories(morvex_paths INTERFACE ${PROJECT_BINARY_DIR}/generated)

# morvex_tests(<library target> [DEPS <targets...>] [JOURNEYS <gtest filter>])
# Builds <library>_tests from tests/*.cpp and registers every test with
# ctest: each on its own, but the cases JOURNEYS matches a suite to an
# entry (see morvex_journey_suites).
function(morvex_tests target)
  cmake_parse_arguments(ARG "" "JOURNEYS" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  morvex_unity_sources(sources ${target}_tests ${sources})
  add_executable(${target}_tests ${sources})
  target_compile_options(${target}_tests PRIVATE ${MORVEX_WARNINGS})
  target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_DEPS} GTest::gmock GTest::gtest_main
                        test_watchdog test_spelling_guard)
  # Every binary that can reach text gets the tests' private fonts.
  if(target STREQUAL "testing" OR "testing" IN_LIST ARG_DEPS)
    target_link_libraries(${target}_tests PRIVATE test_fonts)
  endif()
  # The sanitized tests compile at -Og, about 30 % faster than -O1 with
  # the same line tables; the libraries they call keep -O1, where the tests'
  # run time goes.
  if(MORVEX_SANITIZE)
    target_compile_options(${target}_tests PRIVATE -Og)
  endif()
  target_link_libraries(${target}_tests PRIVATE morvex_paths)
  # The sanitized tests, the paint tests and the application's journeys
  # among them, and the programs they start, paint every frame that copied
  # kept subtrees again afresh and stop where the two differ.
  set(environment ${MORVEX_TEST_ENVIRONMENT})
  if(MORVEX_SANITIZE)
    list(APPEND environment "TARN_PAINT_KEEP=verify")
  endif()
  # CMake 3.25 writes a discovered test's properties out flat, so an
  # ENVIRONMENT of more than one variable would fall apart: the tests run
  # through env(1) with it instead (the discovery run too).
  set_target_properties(${target}_tests PROPERTIES
    CROSSCOMPILING_EMULATOR "/usr/bin/env;${environment}")
  if(ARG_JOURNEYS)
    set(each_alone TEST_FILTER "-${ARG_JOURNEYS}")
    morvex_journey_suites(${target}_tests "${ARG_JOURNEYS}" "${environment}")
  endif()
  gtest_discover_tests(${target}_tests DISCOVERY_TIMEOUT 60 ${each_alone}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES FIXTURES_REQUIRED source_tree)
endfunction()

# morvex_journey_suites(<test binary> <gtest filter> <environment>)
# Registers the cases of <binary> that <filter> matches a suite to a ctest
# entry, each suite run as one process, so that its journeys share their
# desktop sessions (testing/shared_desktop_session.h); suites still run
# side by side. The entries are listed after each build, as
# gtest_discover_tests lists the rest (cmake/journey_suites.cmake), and run
# by cmake/run_journey_suite.cmake, which runs the cases that failed once
# more on their own.
function(morvex_journey_suites binary filter environment)
  set(folder ${CMAKE_CURRENT_BINARY_DIR})
  set(setup ${folder}/${binary}_journeys_setup.cmake)
  set(listing ${folder}/${binary}_journeys.cmake)
  file(GENERATE OUTPUT ${setup} CONTENT
    "set(binary [==[$<TARGET_FILE:${binary}>]==])\nset(environment [==[${environment}]==])\nset(folder [==[${folder}]==])\nset(runner [==[${PROJECT_SOURCE_DIR}/cmake/run_journey_suite.cmake]==])\n")
  add_custom_command(TARGET ${binary} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DSETUP=${setup} -DFILTER=${filter} -DOUTPUT=${listing}
            -P ${PROJECT_SOURCE_DIR}/cmake/journey_suites.cmake
    BYPRODUCTS ${listing} VERBATIM)
  set(include ${folder}/${binary}_journeys_include.cmake)
  file(WRITE ${include} "if(EXISTS \"${listing}\")\n  include(\"${listing}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# Embeds files into `target` as byte arrays `<name>` and `<name>Size` in
# `namespace`: morvex_embed_files(target namespace <name>=<path> ...).
function(morvex_embed_files target namespace)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_embedded.cpp)
  set(paths)
  foreach(entry ${ARGN})
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 1 path)
    list(APPEND paths ${path})
  endforeach()
  string(REPLACE ";" "," inputs "${ARGN}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DNAMESPACE=${namespace} "-DINPUTS=${inputs}"
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake ${paths}
    COMMENT "Embedding files into ${target}" VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
