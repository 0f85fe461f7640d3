# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright (C) 2026 The zaravi developers
#
# Shared build rules: every folder of the program is one static library,
# every test folder one GoogleTest executable.

add_library(zaravi_options INTERFACE)
target_compile_options(zaravi_options INTERFACE -Wall -Wextra)
# GCC 12 reports memcpy/memmove overlaps and overflows inside the standard
# library's own inlined string and vector code at -O2/-O3 that cannot happen
# (its known false positives); real overruns are the sanitizer build's job.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(zaravi_options INTERFACE -Wno-restrict -Wno-stringop-overflow)
endif()
if(ZARAVI_WERROR)
  target_compile_options(zaravi_options INTERFACE -Werror)
endif()
# Headers are included by their path below Src/ (or from the root, for WIN/).
target_include_directories(zaravi_options INTERFACE ${PROJECT_SOURCE_DIR}/Src ${PROJECT_SOURCE_DIR})

if(ZARAVI_SANITIZE)
  add_compile_options(-fsanitize=${ZARAVI_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ZARAVI_SANITIZE})
endif()

# With LeakSanitizer, the program and the tests carry the suppressions of
# cmake/lsan.supp built in (zaravi_lsan: link it into an executable), so that
# a run by hand reports only our own leaks, as the asan preset's tests do.
if(ZARAVI_SANITIZE MATCHES "address|leak")
  set(lsan_rules ${PROJECT_SOURCE_DIR}/cmake/lsan.supp)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lsan_rules})
  file(STRINGS ${lsan_rules} rules REGEX "^[a-z_]+:")
  list(JOIN rules "\\n" ZARAVI_LSAN_RULES)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/LeakSuppressions.cpp.in ${CMAKE_BINARY_DIR}/LeakSuppressions.cpp @ONLY)
  add_library(zaravi_lsan OBJECT ${CMAKE_BINARY_DIR}/LeakSuppressions.cpp)
  target_link_libraries(zaravi_lsan PRIVATE zaravi_options)
endif()

# Everything the program links, for benchmarks and fuzz targets.
add_library(zaravi_all INTERFACE)

function(zaravi_add_dir dir)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# zaravi_library(Name [DEPS targets...] [PRIVATE_DEPS targets...])
# Builds every .cpp file of the current folder into the static library Name.
function(zaravi_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC zaravi_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  target_link_libraries(zaravi_all INTERFACE ${name})
endfunction()

# zaravi_test(Name [LIBS targets...] [TIMEOUT seconds])
# Builds every .cpp file of the current folder into one test program. Tests
# never see the user's own folders: the per-user folders point into the
# build tree, and SDL runs on its dummy drivers.
function(zaravi_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zaravi_options GTest::gtest GTest::gtest_main GTest::gmock)
  if(TARGET zaravi_lsan)
    target_link_libraries(${name} PRIVATE zaravi_lsan)
  endif()
  target_compile_definitions(${name} PRIVATE
    ZARAVI_TEST_DATA_DIR="${ZARAVI_DATA_DIR}"
    ZARAVI_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES
      TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_RUNTIME_DIR=${home}/run;ZARAVI_DATA_DIR=${ZARAVI_DATA_DIR}")
endfunction()
