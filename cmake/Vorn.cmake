# Build conventions shared by every folder.
#
# A source folder holds one static library made of all its *.cpp files; a
# folder's CMakeLists.txt only names the library and the folders it links.
# Extra link needs of one test, bench or tool go into a *.cmake file beside it.

set(VORN_WARNINGS -Wall -Wextra)
# Event kinds and file types are four-character codes ('PDch'), which GCC
# warns of by default and Clang does not.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND VORN_WARNINGS -Wno-multichar)
endif()
# What test sources add: GCC 12 at -O2 reports bounds it made up inside
# std::string's inlined copies (fixed in GCC 13); the tests' sanitizer build
# checks real bounds at run time.
set(VORN_TEST_WARNINGS ${VORN_WARNINGS})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND VORN_TEST_WARNINGS -Wno-array-bounds -Wno-stringop-overflow)
endif()
# The signal kernels give the same samples on every processor and build only if
# products and sums are never fused into one rounding. Clang fuses only where a
# kernel lets it; GCC fuses wherever the target has the instruction (AVX-512 code).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-ffp-contract=off)
endif()

# A program records only the shared libraries its linked code calls: the
# folders' libraries name everything any of their files may need, and a tool
# that uses a small part should not load (and relocate) the rest at start-up.
add_link_options(LINKER:--as-needed)
# lld links the large sanitized test programs several times faster than the
# default linker.
find_program(VORN_LLD ld.lld)
if(VORN_LLD AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_link_options(-fuse-ld=lld)
endif()
if(VORN_WERROR)
  list(APPEND VORN_WARNINGS -Werror)
endif()

if(VORN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VORN_TSAN)
  if(VORN_SANITIZE)
    message(FATAL_ERROR "VORN_TSAN and VORN_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
  if(NOT CMAKE_BUILD_TYPE)
    # Optimised a little, with line tables: the programs run several times
    # faster than unoptimised ones (the beat detection's tests finish in
    # time) and every report names its lines.
    add_compile_options(-O1 -gline-tables-only)
  endif()
endif()
if(VORN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VORN_FUZZ needs clang")
  endif()
  # The product's code carries edge counters for the fuzz targets to follow.
  # Comparison tracing (libFuzzer's full set) calls into the runtime at every
  # comparison: it made the tests, which run the same libraries, a third
  # slower, so it is only for long exploring runs (VORN_FUZZ_COVERAGE=full).
  set(VORN_FUZZ_COVERAGE edges CACHE STRING "Coverage in the product's code for the fuzz targets: edges or full")
  set_property(CACHE VORN_FUZZ_COVERAGE PROPERTY STRINGS edges full)
  if(VORN_FUZZ_COVERAGE STREQUAL "full")
    add_compile_options(-fsanitize=fuzzer-no-link)
  elseif(VORN_FUZZ_COVERAGE STREQUAL "edges")
    add_compile_options(-fsanitize-coverage=inline-8bit-counters,pc-table)
  else()
    message(FATAL_ERROR "VORN_FUZZ_COVERAGE must be edges or full")
  endif()
endif()

# Every subsystem and platform folder, lowest layer first. A folder that does
# not exist yet is skipped, so the list can name the whole layout.
set(VORN_SUBSYSTEMS
  platform/loop
  platform/desktop
  core
  platform/audio
  platform/midi
  platform/draw
  platform/imageio
  platform/cd
  platform/ffmpeg
  audio/graph
  audio/formats
  audio/codecs
  audio/open
  audio/effects
  dj/engine
  image
  image/processing
  platform/gui
  gui/window
  gui/controls
  services
  dj/ui
  gui/effecteditors
  app/library
  app/mainwindow/commands
  app/mainwindow/transport
  app/mainwindow/video
  app/mainwindow/mixer
  app/mainwindow/pitch
  app/mainwindow/safelive
  app/mainwindow/cues
  app/mainwindow/samples
  app/mainwindow/autoplay
  app/mainwindow/effects
  app/mainwindow/input
  app/mainwindow/display
  app/mainwindow/bpm
  app/mainwindow/library
  app/mainwindow/prefs
  app/mainwindow/loading
  app/mainwindow
  app/commands
  media/input
  media/output)

macro(vorn_add_subsystems)
  set(VORN_ALL_LIBS "")
  foreach(dir ${VORN_SUBSYSTEMS})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
      string(REPLACE "/" "_" libname "vorn_${dir}")
      list(APPEND VORN_ALL_LIBS ${libname})
    endif()
  endforeach()
  add_library(vorn_all INTERFACE)
  target_link_libraries(vorn_all INTERFACE ${VORN_ALL_LIBS})
endmacro()

function(vorn_apply_fragments)
  file(GLOB frags CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  foreach(f ${frags})
    include(${f})
  endforeach()
endfunction()

# vorn_library(DEPS lib...): the library of the current folder, named after
# its path (audio/graph -> vorn_audio_graph).
function(vorn_library)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" name "vorn_${rel}")
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${VORN_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads ${CMAKE_DL_LIBS})
  else() # a folder whose first sources have not landed yet
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads ${CMAKE_DL_LIBS})
  endif()
  set(VORN_TARGET ${name})
  vorn_apply_fragments()
  if(srcs AND VORN_PCH)
    vorn_library_pch(${name})
  endif()
endfunction()

# The standard headers most of our sources include, parsed once per library
# instead of once per source: parsing them was most of a library object's
# compile time. A precompiled header only speeds the build up; every source
# still includes what it uses (a -DVORN_PCH=OFF build shows a missing one).
set(VORN_LIBRARY_PCH_HEADERS
  <algorithm> <array> <atomic> <cerrno> <chrono> <climits> <cmath> <cstddef> <cstdint>
  <cstdio> <cstdlib> <cstring> <functional> <limits> <memory> <mutex> <new> <string>
  <utility> <vector>)

# vorn_library_pch(target): the precompiled header of a library's C++
# sources. A source compiled with options of its own that change the code
# (optimisation, floating-point model) parses its headers itself: a
# precompiled header must be built with the flags of the sources using it.
# A library's fragment may add the heaviest headers it includes to the
# target's VORN_PCH_EXTRA property: a system header as <name> (the toolkit's,
# in the toolkit layer), or one of its folder's own headers by its name.
# CMake's generated header marks what it includes as system headers, whose
# warnings the compiler keeps quiet; so the source named after each of our own
# headers (MainDialog.h: MainDialog.cpp) parses it without the precompiled
# header, where every warning of it, and of ours it includes, stays an error;
# a unity build keeps that source out of its batches, which use the
# precompiled header.
function(vorn_library_pch target)
  get_target_property(srcs ${target} SOURCES)
  foreach(src ${srcs})
    get_source_file_property(opts ${src} COMPILE_OPTIONS)
    if(opts)
      list(FILTER opts EXCLUDE REGEX "^-W|^-w$")
    endif()
    if(opts)
      set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  get_target_property(extra ${target} VORN_PCH_EXTRA)
  if(NOT extra)
    set(extra "")
  endif()
  set(headers "")
  foreach(h ${extra})
    if(NOT h MATCHES "^<")
      get_filename_component(stem ${h} NAME_WE)
      set(checker ${CMAKE_CURRENT_SOURCE_DIR}/${stem}.cpp)
      if(NOT EXISTS ${checker})
        message(FATAL_ERROR "${h} is precompiled for ${target}, but no ${stem}.cpp parses it with its warnings")
      endif()
      set_source_files_properties(${checker} PROPERTIES SKIP_PRECOMPILE_HEADERS ON
        SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  list(TRANSFORM extra PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^<]")
  # C++ only (the toolkit layer holds generated C); a '>' closes a generator
  # expression, so the header names spell theirs out.
  foreach(h ${VORN_LIBRARY_PCH_HEADERS} ${extra})
    string(REPLACE ">" "$<ANGLE-R>" h "${h}")
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# vorn_on_demand_library(PKG name DEFINE): a library the current folder opens
# on first use (platform/loop/OnDemandLibrary.h) instead of linking: its
# headers, and its soname (of lib<name> among the libraries pkg-config found
# for PKG) as the compile definition DEFINE.
function(vorn_on_demand_library pkg name define)
  set(found "")
  foreach(library ${${pkg}_LINK_LIBRARIES})
    if(library MATCHES "/lib${name}\\.so$")
      set(found ${library})
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "lib${name} is not among ${pkg}'s libraries")
  endif()
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${found} OUTPUT_VARIABLE dump ERROR_QUIET)
  if(NOT dump MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "No soname found in ${found}")
  endif()
  target_include_directories(${VORN_TARGET} SYSTEM PRIVATE ${${pkg}_INCLUDE_DIRS})
  target_compile_definitions(${VORN_TARGET} PRIVATE ${define}="${CMAKE_MATCH_1}")
endfunction()

# What every test source is compiled with. GoogleTest, GoogleMock and the
# standard headers come precompiled once (vorn_test_pch in tests/): parsing
# them was most of each test's build time.
# Every one is compiled with -pthread, as the toolkit's flags ask for some:
# a precompiled header must see the same thread model as its users.
# PCH names the precompiled header used (vorn_test_pch when empty).
function(vorn_test_compile_settings target)
  cmake_parse_arguments(ARG "" "PCH" "" ${ARGN})
  target_compile_options(${target} PRIVATE ${VORN_TEST_WARNINGS} -pthread ${VORN_TEST_OPTIONS})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(${target} PRIVATE
    VORN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VORN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Never in unity batches: a fixture in an unnamed namespace is only allowed
  # as a test's base in the main file, and the tests are few.
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  if(ARG_PCH)
    target_precompile_headers(${target} REUSE_FROM ${ARG_PCH})
  elseif(TARGET vorn_test_pch)
    target_precompile_headers(${target} REUSE_FROM vorn_test_pch)
  endif()
endfunction()

# vorn_test_pch_target(name [LIBS lib...] [HEADERS header...]): a target
# whose precompiled header (VORN_TEST_PCH_HEADERS and HEADERS) test sources
# reuse; LIBS give the include folders HEADERS need.
function(vorn_test_pch_target name)
  cmake_parse_arguments(ARG "" "" "LIBS;HEADERS" ${ARGN})
  add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/tests/support/TestPrecompiled.cpp)
  target_compile_options(${name} PRIVATE ${VORN_TEST_WARNINGS} -pthread ${VORN_TEST_OPTIONS})
  target_compile_definitions(${name} PRIVATE
    VORN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VORN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest)
  target_precompile_headers(${name} PRIVATE ${VORN_TEST_PCH_HEADERS} ${ARG_HEADERS})
endfunction()

# One GoogleTest program per *_test.cpp of the current folder, linked with
# LIBS; a test needing more links is handled by a *.cmake fragment beside it,
# which sees VORN_TEST_TARGETS and VORN_TEST_SUPPORT (the folder's helper
# objects, empty when it has none). PRECOMPILED names headers most of the
# folder's tests include, precompiled for them with the common ones where
# VORN_PCH is on: only product headers whose warnings their own library's
# build checks (see vorn_library_pch), or system headers.
function(vorn_tests)
  cmake_parse_arguments(ARG "" "" "LIBS;PRECOMPILED" ${ARGN})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "test_${rel}")
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  # The folder's shared test helpers are compiled once, not once per program
  # (an object library, so that hooks nothing calls by name still link).
  set(pch "")
  if(ARG_PRECOMPILED AND VORN_PCH)
    set(pch ${prefix}_pch)
    vorn_test_pch_target(${pch} LIBS ${ARG_LIBS} HEADERS ${ARG_PRECOMPILED})
  endif()
  set(support_lib "")
  if(support)
    set(support_lib ${prefix}_support)
    add_library(${support_lib} OBJECT ${support})
    vorn_test_compile_settings(${support_lib} PCH ${pch})
    target_link_libraries(${support_lib} PUBLIC ${ARG_LIBS} GTest::gmock GTest::gtest)
  endif()
  set(VORN_TEST_SUPPORT ${support_lib})
  set(VORN_TEST_TARGETS "")
  set(group_entries "")
  foreach(t ${tests})
    get_filename_component(stem ${t} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem ${stem})
    set(target ${prefix}_${stem})
    add_executable(${target} ${t})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    vorn_test_compile_settings(${target} PCH ${pch})
    target_compile_definitions(${target} PRIVATE VORN_TEST_PROGRAM="$<TARGET_FILE:${target}>")
    target_link_libraries(${target} PRIVATE ${support_lib} ${ARG_LIBS} vorn_test_environment GTest::gmock GTest::gtest GTest::gtest_main)
    # One CTest entry per program (or per group of its cases, below):
    # starting a sanitized process per test case would cost more than the
    # cases themselves. Cases run in a new random order each time (the seed is printed, --gtest_random_seed=N replays it),
    # so a case that leans on another's leftovers fails at once.
    # Windowed tests each get an X display of their own, so that one
    # program's window never covers another's or takes its focus and they can
    # run side by side.
    set(run ${target})
    if(rel MATCHES "^(gui|app|dj/ui|services|media)(/|$)")
      set(run ${CMAKE_SOURCE_DIR}/tests/support/with-display.sh $<TARGET_FILE:${target}>)
    endif()
    # A long program runs as several entries side by side, one per group of
    # its cases named in VORN_TEST_GROUPS_<name> ("group=filter" items, set
    # before vorn_tests); the program's own entry runs every case no group
    # names, so that a case added later is never left out.
    set(others "")
    foreach(group ${VORN_TEST_GROUPS_${stem}})
      string(REGEX REPLACE "=.*" "" group_name "${group}")
      string(REGEX REPLACE "^[^=]*=" "" group_filter "${group}")
      add_test(NAME ${target}.${group_name}
               COMMAND ${run} --gtest_brief=1 --gtest_shuffle --gtest_filter=${group_filter})
      list(APPEND group_entries ${target} ${target}.${group_name})
      string(APPEND others ":${group_filter}")
    endforeach()
    if(others)
      string(SUBSTRING "${others}" 1 -1 others)
      add_test(NAME ${target} COMMAND ${run} --gtest_brief=1 --gtest_shuffle --gtest_filter=-${others})
    else()
      add_test(NAME ${target} COMMAND ${run} --gtest_brief=1 --gtest_shuffle)
    endif()
    # Windowed tests fail on any toolkit critical or warning they print.
    if(rel MATCHES "^(gui|app|dj/ui)(/|$)")
      target_link_libraries(${target} PRIVATE vorn_test_gtk_log_check)
    endif()
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "VORN_TEST=1" TIMEOUT 600)
    list(APPEND VORN_TEST_TARGETS ${target})
  endforeach()
  vorn_apply_fragments()
  # A group's entry runs as its program's own does: what the fragments gave
  # that one (the program under test, a run alone) it gets too.
  while(group_entries)
    list(POP_FRONT group_entries program entry)
    foreach(property ENVIRONMENT TIMEOUT RUN_SERIAL RESOURCE_LOCK)
      get_test_property(${program} ${property} value)
      if(value)
        set_tests_properties(${entry} PROPERTIES ${property} "${value}")
      endif()
    endforeach()
  endwhile()
endfunction()

# One program per *.cpp of the current folder, linked with LIBS.
function(vorn_programs)
  cmake_parse_arguments(ARG "" "SUFFIX;PREFIX" "LIBS" ${ARGN})
  file(GLOB progs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*${ARG_SUFFIX}.cpp)
  set(VORN_PROGRAM_TARGETS "")
  foreach(p ${progs})
    get_filename_component(stem ${p} NAME_WE)
    set(target ${ARG_PREFIX}${stem})
    add_executable(${target} ${p})
    target_compile_options(${target} PRIVATE ${VORN_WARNINGS})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    list(APPEND VORN_PROGRAM_TARGETS ${target})
  endforeach()
  vorn_apply_fragments()
endfunction()
