# Helper functions that declare the system's deliverables, compiled-in static
# libraries, tests, test modules and benchmarks.
#
# Every program, shared library, module and test binary lands in build/bin/
# (CMAKE_BINARY_DIR/bin) with RPATH $ORIGIN, because the system finds its
# modules beside the program and loads many of them by file name. Shared
# objects are named <Name>.so, without the "lib" prefix.
#
#   strata_library(Name [GBK] SOURCES ... [LINK ...] [PRIVATE_LINK ...])
#       A deliverable shared library <Name>.so that others link.
#   strata_module(Name [GBK] SOURCES ... [LINK ...] [PRIVATE_LINK ...])
#       A module <Name>.so that is only loaded by file name (dlopen).
#   strata_static(Name [GBK] SOURCES ... [LINK ...] [PRIVATE_LINK ...])
#       A static, position-independent library compiled into several
#       deliverables; each keeps its own copy of its globals.
#   strata_program(Name [GBK] SOURCES ... [LINK ...])
#       A program in build/bin.
#   strata_test(Name [GBK] [QT_OFFSCREEN] SOURCES ... [LINK ...] [ENV k=v ...]
#               [DEPENDS target ...] [LABELS ...])
#       A GoogleTest binary whose tests CTest discovers before they run.
#       DEPENDS names modules the tests load at run time so they are built first.
#   strata_test_module(Name [GBK] SOURCES ... [LINK ...])
#       A module built only for tests, into build/bin.
#   strata_benchmark(Name SOURCES ... [LINK ...])
#       A Google Benchmark program; built, not run by the test suite.
#   strata_gbk(target)
#       Narrow literals of the target become GBK bytes (see the function).
#   strata_add_tests()
#       Adds the calling folder's tests/ when it exists and tests are on.
#
# Public headers sit beside their sources; every target sees the source root
# on its include path, so another library includes "database/RkDbObject.h".

set(STRATA_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${STRATA_BIN_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${STRATA_BIN_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

set(CMAKE_SKIP_BUILD_RPATH OFF)
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH "$ORIGIN")

set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

if(CMAKE_GENERATOR MATCHES "Ninja" OR CMAKE_GENERATOR MATCHES "Makefiles")
  find_program(STRATA_CCACHE ccache)
  if(STRATA_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${STRATA_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${STRATA_CCACHE})
  endif()
endif()

add_compile_options(-Wall -Wextra)
# A shared object must resolve every symbol it uses at link time.
add_link_options(-Wl,--no-undefined)

if(STRATA_SANITIZE)
  # vptr checks are left out: plug-in modules define same-named classes with
  # hidden visibility, which the check would mistake for type confusion.
  set(STRATA_SANITIZER_FLAGS
      -fsanitize=address,undefined -fno-sanitize=vptr
      -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${STRATA_SANITIZER_FLAGS} -O1 -g)
  add_link_options(-fsanitize=address,undefined)
endif()

include_directories(${CMAKE_SOURCE_DIR})

function(_strata_common target)
  cmake_parse_arguments(A "GBK" "" "LINK;PRIVATE_LINK" ${ARGN})
  if(A_LINK)
    target_link_libraries(${target} PUBLIC ${A_LINK})
  endif()
  if(A_PRIVATE_LINK)
    target_link_libraries(${target} PRIVATE ${A_PRIVATE_LINK})
  endif()
  if(A_GBK)
    strata_gbk(${target})
  endif()
endfunction()

# The GB18030 table gives every character of GBK the same two bytes as GBK
# does; it is used because the C++20 <chrono> header holds a "\u00b5s" literal
# that GBK cannot encode, which would stop every GBK target that includes it.
function(strata_gbk target)
  target_compile_options(${target} PRIVATE -fexec-charset=GB18030)
endfunction()

function(_strata_shared kind name)
  cmake_parse_arguments(A "GBK" "" "SOURCES;LINK;PRIVATE_LINK" ${ARGN})
  add_library(${name} ${kind} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name})
  set(flags)
  if(A_GBK)
    set(flags GBK)
  endif()
  _strata_common(${name} ${flags} LINK ${A_LINK} PRIVATE_LINK ${A_PRIVATE_LINK})
endfunction()

function(strata_library name)
  _strata_shared(SHARED ${name} ${ARGN})
endfunction()

function(strata_module name)
  _strata_shared(MODULE ${name} ${ARGN})
endfunction()

function(strata_static name)
  cmake_parse_arguments(A "GBK" "" "SOURCES;LINK;PRIVATE_LINK" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  set(flags)
  if(A_GBK)
    set(flags GBK)
  endif()
  _strata_common(${name} ${flags} LINK ${A_LINK} PRIVATE_LINK ${A_PRIVATE_LINK})
endfunction()

function(strata_program name)
  cmake_parse_arguments(A "GBK" "" "SOURCES;LINK;PRIVATE_LINK" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set(flags)
  if(A_GBK)
    set(flags GBK)
  endif()
  _strata_common(${name} ${flags} LINK ${A_LINK} PRIVATE_LINK ${A_PRIVATE_LINK})
endfunction()

function(strata_test name)
  if(NOT STRATA_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "GBK;QT_OFFSCREEN" "TIMEOUT" "SOURCES;LINK;ENV;DEPENDS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINK} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  if(A_GBK)
    strata_gbk(${name})
  endif()
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
  set(env ${A_ENV})
  if(A_QT_OFFSCREEN)
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  # Tests find their data through this variable whatever the working folder is.
  list(APPEND env STRATA_SOURCE_DIR=${CMAKE_SOURCE_DIR}
                  STRATA_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data
                  STRATA_BIN_DIR=${STRATA_BIN_DIR})
  if(STRATA_SANITIZE)
    # The same sanitizer settings whether the suite runs from scripts/test.sh
    # or from a plain ctest: leaks inside outside libraries are suppressed.
    list(APPEND env
      "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  # Test discovery passes PROPERTIES on as a flat list, which keeps only the
  # first entry of an ENVIRONMENT list; the tests are therefore started
  # through env(1) with their variables instead.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${env}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${STRATA_BIN_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "${A_LABELS}")
endfunction()

function(strata_test_module name)
  if(NOT STRATA_TESTS)
    return()
  endif()
  _strata_shared(MODULE ${name} ${ARGN})
endfunction()

function(strata_benchmark name)
  if(NOT STRATA_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "GBK" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINK} benchmark::benchmark benchmark::benchmark_main)
  if(A_GBK)
    strata_gbk(${name})
  endif()
endfunction()

macro(strata_add_tests)
  if(STRATA_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
    add_subdirectory(tests)
  endif()
endmacro()
