# Shared build helpers. Every target gets the same warnings; tests are GoogleTest binaries
# registered with CTest and labelled unit, gui or net.

function(fw_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Build speed for CI (`make test FAST=1`, which .ci/run uses): line tables only (-g1) keep
# backtraces but make objects and links far lighter, and the Qt Core and standard headers
# nearly every file includes are precompiled once per kind of target (libraries are -fPIC,
# programs -fPIE) and reused by every target the helpers below make. GCC only: a precompiled
# header whose flags do not match is skipped for the plain headers, where clang would stop.
# A target whose files include GLib before Qt (GLib names fields "signals", a Qt macro) sets
# DISABLE_PRECOMPILE_HEADERS. ccache caches such compiles only with the sloppiness set below.
option(FW_FAST_BUILD "Lighter debug information and shared precompiled headers (CI)" OFF)
set(FW_PRECOMPILED_HEADERS
  <QByteArray> <QDebug> <QHash> <QList> <QMap> <QObject> <QSet> <QString> <QStringList>
  <QVariant> <QVariantMap>
  <algorithm> <functional> <map> <memory> <optional> <string> <utility> <vector>)
if(FW_FAST_BUILD)
  string(REGEX REPLACE "(^| )-g[0-9]*( |$)" " " CMAKE_C_FLAGS_RELWITHDEBINFO "${CMAKE_C_FLAGS_RELWITHDEBINFO}")
  string(REGEX REPLACE "(^| )-g[0-9]*( |$)" " " CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
  string(APPEND CMAKE_C_FLAGS_RELWITHDEBINFO " -g1")
  string(APPEND CMAKE_CXX_FLAGS_RELWITHDEBINFO " -g1")
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set(pch_sloppiness CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime)
    set(CMAKE_C_COMPILER_LAUNCHER env ${pch_sloppiness} ${CMAKE_C_COMPILER_LAUNCHER})
    set(CMAKE_CXX_COMPILER_LAUNCHER env ${pch_sloppiness} ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
endif()

function(fw_build_speedups target)
  if(NOT FW_FAST_BUILD OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(base FWPrecompiledForPrograms)
  else()
    set(base FWPrecompiledForLibraries)
  endif()
  if(NOT TARGET ${base})
    add_library(${base} OBJECT ${CMAKE_SOURCE_DIR}/cmake/Precompiled.cpp)
    target_link_libraries(${base} PRIVATE Qt6::Core)
    target_precompile_headers(${base} PRIVATE ${FW_PRECOMPILED_HEADERS})
    fw_warnings(${base})
    if(type STREQUAL "EXECUTABLE")
      set_target_properties(${base} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${base} PRIVATE -fPIE)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${base})
endfunction()

# fw_add_library(NAME <target> TYPE <SHARED|STATIC> [SOURCES ...] [GLOB]
#                [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# With GLOB the library takes every *.cpp/*.h of the calling folder (not tests/ or fuzz/),
# so adding a class is adding its two files.
function(fw_add_library)
  cmake_parse_arguments(A "GLOB" "NAME;TYPE" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  set(srcs ${A_SOURCES})
  if(A_GLOB)
    file(GLOB globbed CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
      ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    list(APPEND srcs ${globbed})
  endif()
  if(NOT A_TYPE)
    set(A_TYPE SHARED)
  endif()
  add_library(${A_NAME} ${A_TYPE} ${srcs})
  target_include_directories(${A_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${A_NAME} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  fw_warnings(${A_NAME})
  fw_build_speedups(${A_NAME})
endfunction()

# fw_add_test(NAME <binary> LABEL <unit|gui|net> [GUI] SOURCES ... LIBS ... [TIMEOUT s])
# Tests link a main from Platform/Testing that makes the Qt application object, points HOME
# and XDG_* at a private temporary folder, and knows the artifacts folder.
function(fw_add_test)
  if(NOT FW_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT A_LABEL)
    set(A_LABEL unit)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_executable(${A_NAME} ${A_SOURCES})
  if(A_LABEL STREQUAL "gui")
    set(main FWTestMainGui)
  else()
    set(main FWTestMain)
  endif()
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} ${main} GTest::gtest GTest::gmock)
  fw_warnings(${A_NAME})
  fw_build_speedups(${A_NAME})
  gtest_discover_tests(${A_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${A_LABEL} TIMEOUT ${A_TIMEOUT})
endfunction()

# fw_add_fuzzer(NAME <target> SOURCES ... LIBS ...): a libFuzzer target and its seed corpus,
# fuzz/corpus/<target>/ beside the target's first source (every input that ever crashed it
# belongs there). With -DFW_FUZZ=ON and clang it is a libFuzzer binary (`make fuzz` runs each
# one for a while); such a build instruments every library for coverage (top-level
# CMakeLists.txt), so a fuzzer links the libraries it drives instead of compiling their sources
# again. In the normal build the same sources link a replay main instead, and the unit test
# <target>.Corpus feeds every seed to the target once.
function(fw_add_fuzzer)
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  list(GET A_SOURCES 0 first)
  get_filename_component(first ${first} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(folder ${first} DIRECTORY)
  set(corpus ${folder}/corpus/${A_NAME})
  if(FW_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      message(STATUS "fuzz target ${A_NAME} skipped: needs clang")
      return()
    endif()
    add_executable(${A_NAME} ${A_SOURCES})
    target_link_libraries(${A_NAME} PRIVATE ${A_LIBS})
    target_compile_options(${A_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
    file(GLOB dictionary ${folder}/*.dict)
    set_property(GLOBAL APPEND PROPERTY FW_FUZZER_LINES
      "${A_NAME}\t$<TARGET_FILE:${A_NAME}>\t${corpus}\t${dictionary}")
    add_dependencies(fw_fuzzers ${A_NAME})
  elseif(FW_BUILD_TESTS)
    add_executable(${A_NAME}Replay ${A_SOURCES})
    target_link_libraries(${A_NAME}Replay PRIVATE ${A_LIBS} FWFuzzReplayMain)
    fw_warnings(${A_NAME}Replay)
    add_test(NAME ${A_NAME}.Corpus COMMAND ${A_NAME}Replay ${corpus})
    set_tests_properties(${A_NAME}.Corpus PROPERTIES LABELS unit TIMEOUT 120)
  endif()
endfunction()

# Writes build/fuzzers.txt for scripts/run-fuzzers (name, binary, seed corpus, dictionary; one
# fuzzer a line). The top-level CMakeLists.txt calls it once every folder is read.
function(fw_write_fuzzer_list)
  if(NOT FW_FUZZ)
    return()
  endif()
  get_property(lines GLOBAL PROPERTY FW_FUZZER_LINES)
  list(JOIN lines "\n" content)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers.txt CONTENT "${content}\n")
endfunction()

if(FW_FUZZ AND NOT TARGET fw_fuzzers)
  add_custom_target(fw_fuzzers)
endif()

# fw_add_bench(NAME <binary> SOURCES ... LIBS ...): a Google Benchmark program; `make bench`
# runs every one of them.
function(fw_add_bench)
  if(NOT FW_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "NAME" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} benchmark::benchmark)
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_compile_definitions(${A_NAME} PRIVATE
    FW_RESOURCES_DIR="${FW_RESOURCES_DIR}" FW_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  fw_warnings(${A_NAME})
  fw_build_speedups(${A_NAME})
endfunction()
