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
#   strata_test(Name [GBK] [QT_OFFSCREEN | QT_XCB] [OWN_DISPLAY] SOURCES ... [LINK ...] [ENV k=v ...]
#               [DEPENDS target ...] [LABELS ...])
#       A GoogleTest binary whose tests CTest discovers before they run.
#       QT_XCB and OWN_DISPLAY run it on a virtual X server of its own (QT_XCB
#       also puts its Qt windows there). Each run gets user folders of its own
#       (scripts/test-folders.sh), which the ENV entries cannot change.
#       DEPENDS names modules the tests load at run time so they are built first.
#   strata_test_module(Name [GBK] SOURCES ... [LINK ...])
#       A module built only for tests, into build/bin.
#   strata_benchmark(Name SOURCES ... [LINK ...])
#       A Google Benchmark program; built, not run by the test suite. It runs
#       with user folders of its own (cmake/BenchmarkUserFolders.cpp).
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

# ccache, set up so that a build in another checkout of the same commit (CI
# builds a fresh clone right after a developer's build) hits the cache: paths
# under the source root are hashed relative to it, the working folder is not
# hashed, and precompiled headers are accepted. The settings travel with the
# compiler call, so they hold for every build of this tree whatever the user's
# own ccache configuration says.
option(STRATA_CCACHE "Compile through ccache when it is installed" ON)
set(STRATA_CCACHE_SIZE "8G" CACHE STRING "Size of the ccache store (holds two full builds of every kind)")
if(STRATA_CCACHE AND (CMAKE_GENERATOR MATCHES "Ninja" OR CMAKE_GENERATOR MATCHES "Makefiles"))
  find_program(STRATA_CCACHE_PROGRAM ccache)
  if(STRATA_CCACHE_PROGRAM)
    set(launcher /usr/bin/env
        CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
        CCACHE_NOHASHDIR=true
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        CCACHE_MAXSIZE=${STRATA_CCACHE_SIZE}
        ${STRATA_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  endif()
endif()

# Object files name their sources relative to the source root, so that a
# cached object is right for every checkout and sanitizer reports read the same
# everywhere (a report names "database/RkDbObject.cpp:120").
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

# A fast linker when one is installed: mold, else lld, else the default.
option(STRATA_FAST_LINKER "Link with mold or lld when installed" ON)
if(STRATA_FAST_LINKER)
  find_program(STRATA_MOLD mold)
  find_program(STRATA_LLD ld.lld)
  if(STRATA_MOLD)
    add_link_options(-fuse-ld=mold)
  elseif(STRATA_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

add_compile_options(-Wall -Wextra)

# Values rounded through float (`double(float(x))`, a Vec3d made from a Vec3f)
# must come out rounded. GCC 12 at -O2 and above packs neighbouring such
# conversions into one vector conversion there and back, then folds the pair
# away as if it changed nothing, so the doubles come out unrounded. The check
# compiles and runs the shapes this takes (neighbouring fields, a short loop,
# a loop over points) at -O2 and -O3; where any comes out unrounded, the
# straight-line vectorizer that makes the vector pairs is turned off for the
# whole tree, and the check must then pass.
include(CheckCXXSourceRuns)
set(STRATA_FLOAT_ROUNDING_CHECK [[
struct P { double x, y, z; };
__attribute__((noinline)) P rounded(const P& p) {
    return P{double(float(p.x)), double(float(p.y)), double(float(p.z))};
}
__attribute__((noinline)) void roundedPair(double* __restrict out, const double* __restrict in) {
    for (int i = 0; i < 2; ++i) out[i] = double(float(in[i]));
}
__attribute__((noinline)) void roundedPoints(P* __restrict out, const P* __restrict in, int count) {
    for (int i = 0; i < count; ++i) out[i] = P{double(float(in[i].x)), double(float(in[i].y)), double(float(in[i].z))};
}
int main() {
    volatile double v = 0.1;
    const double want = double(float(0.1));
    const P r = rounded(P{v, v, v});
    double pairIn[2] = {v, v};
    double pair[2];
    roundedPair(pair, pairIn);
    P pointsIn[16];
    P points[16];
    for (P& p : pointsIn) p = P{v, v, v};
    roundedPoints(points, pointsIn, 16);
    bool ok = r.x == want && r.y == want && r.z == want && pair[0] == want && pair[1] == want;
    for (const P& p : points) ok = ok && p.x == want && p.y == want && p.z == want;
    return ok ? 0 : 1;
}
]])
function(strata_float_rounding_kept extra result)
  set(kept TRUE)
  foreach(level -O2 -O3)
    set(CMAKE_REQUIRED_FLAGS "${level} ${extra}")
    string(MAKE_C_IDENTIFIER "STRATA_FLOAT_ROUNDING${level}${extra}" var)
    check_cxx_source_runs("${STRATA_FLOAT_ROUNDING_CHECK}" ${var})
    if(NOT ${var})
      set(kept FALSE)
    endif()
  endforeach()
  set(${result} ${kept} PARENT_SCOPE)
endfunction()
strata_float_rounding_kept("" STRATA_FLOAT_ROUNDING_KEPT)
if(NOT STRATA_FLOAT_ROUNDING_KEPT)
  strata_float_rounding_kept("-fno-tree-slp-vectorize" STRATA_FLOAT_ROUNDING_KEPT_WITHOUT_SLP)
  if(NOT STRATA_FLOAT_ROUNDING_KEPT_WITHOUT_SLP)
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} drops float rounding at -O2/-O3 even without the SLP vectorizer")
  endif()
  add_compile_options(-fno-tree-slp-vectorize)
endif()

# A shared object must resolve every symbol it uses at link time.
add_link_options(-Wl,--no-undefined)

if(STRATA_SANITIZE AND STRATA_TSAN)
  message(FATAL_ERROR "STRATA_TSAN and STRATA_SANITIZE need build folders of their own")
endif()
if(STRATA_SANITIZE)
  # vptr checks are left out: plug-in modules define same-named classes with
  # hidden visibility, which the check would mistake for type confusion.
  # float-cast-overflow is not part of GCC's "undefined" group and is named on
  # its own: a double outside the range of the integer it is converted to is
  # undefined behaviour, and such a conversion of read or computed values must
  # be caught, not left to whatever the processor happens to give.
  set(STRATA_SANITIZER_FLAGS
      -fsanitize=address,undefined,float-cast-overflow -fno-sanitize=vptr
      -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # -Og keeps the optimisations that do not get in the way of debugging and
  # compiles about twice as fast as -O1 under the sanitizers; -g1 keeps the
  # line tables that sanitizer reports and backtraces need.
  set(STRATA_SANITIZE_DEBUG_FLAGS -Og -g1 CACHE STRING
      "Optimisation and debug-information flags of the sanitizer build")
  add_compile_options(${STRATA_SANITIZER_FLAGS} ${STRATA_SANITIZE_DEBUG_FLAGS})
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  # Test programs' own units leave out two checks that instrument every
  # member access and every load through a pointer: null (AddressSanitizer
  # stops a null access anyway) and alignment (x86 takes misaligned loads).
  # Together they took about a third of the compile time of a test unit;
  # every other check stays on, and the libraries and programs the tests
  # exercise keep them all.
  set(STRATA_TEST_SANITIZER_FLAGS -fno-sanitize=null,alignment)
  # Test programs' own units compile without optimisation: they mostly call
  # the libraries under test, which keep -Og, and GCC takes about a third less
  # time on a test unit at -O0. A test whose own code does heavy work (the
  # reference computations of the CGAL comparisons) says OPTIMIZED and keeps
  # the libraries' flags: those units save little at -O0 (their time is
  # template instantiation) and ran twice as long.
  set(STRATA_TEST_DEBUG_FLAGS -O0 CACHE STRING
      "Optimisation flags of the test programs' own units in the sanitizer build")
elseif(STRATA_TSAN)
  # ThreadSanitizer, for hunting races by hand: it cannot share a process with
  # AddressSanitizer, and it is too slow for the suite. Qt, OpenSceneGraph and
  # the system libraries are not instrumented; scripts/tsan.supp names the
  # reports that lie wholly in them.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=thread)
  set(STRATA_TEST_SANITIZER_FLAGS)
  set(STRATA_TEST_DEBUG_FLAGS)
else()
  set(STRATA_TEST_SANITIZER_FLAGS)
  set(STRATA_TEST_DEBUG_FLAGS)
endif()

# Unity builds: each target's sources are compiled in batches, one compiler run
# per batch, so the headers they share are read once per batch. A target whose
# files cannot share one translation unit sets UNITY_BUILD OFF (or marks a file
# SKIP_UNITY_BUILD_INCLUSION) in its own CMakeLists.txt.
option(STRATA_UNITY "Compile targets as unity builds" ON)
set(STRATA_UNITY_BATCH 16 CACHE STRING "Source files per unity batch")
if(STRATA_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${STRATA_UNITY_BATCH})
  # GCC takes the sources of a batch for headers and then reports every class
  # that derives from a type of an anonymous namespace (each test fixture), a
  # warning that a file compiled on its own never gets.
  add_compile_options(-Wno-subobject-linkage)
endif()

# ccache passes the compiler the paths under the source root relative to the
# build folder ("-I.."), so __FILE__ and the debug information would name
# "../database/RkDbObject.cpp" where a build without ccache names
# "database/RkDbObject.cpp"; these maps make both read the same. ccache
# leaves the values of the prefix-map options out of its hash (that is what
# lets two checkouts share objects), so changing a map's value must also
# change how the options are spelled, or the cache hands back objects made
# with the old map.
file(RELATIVE_PATH _strata_root_from_build ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
string(REGEX REPLACE "/+$" "" _strata_root_from_build "${_strata_root_from_build}")
if(_strata_root_from_build)
  add_compile_options(-fmacro-prefix-map=${_strata_root_from_build}/=
                      -fdebug-prefix-map=${_strata_root_from_build}/=)
endif()

# Precompiled outside headers (GoogleTest for the tests, the standard library
# and Qt for libraries): strata_precompile_outside_headers() at the end of the
# top-level CMakeLists.txt gives every target the set of its kind (see the
# function).
option(STRATA_PCH "Precompile the outside headers once for all targets of a kind" ON)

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

# The shared fixtures (real files of other programs that tests read):
# "shared/fixtures" beside the source tree or beside one of its parents (a
# worktree may lie deeper than the checkout). Tests read it from
# STRATA_FIXTURES; without it the tests of such files skip.
if(NOT DEFINED CACHE{STRATA_FIXTURES_DIR})
  set(found "")
  set(folder "${CMAKE_SOURCE_DIR}")
  foreach(up RANGE 3)
    cmake_path(GET folder PARENT_PATH parent)
    if(IS_DIRECTORY "${parent}/shared/fixtures")
      set(found "${parent}/shared/fixtures")
      break()
    endif()
    if(parent STREQUAL folder)
      break()
    endif()
    set(folder "${parent}")
  endforeach()
  set(STRATA_FIXTURES_DIR "${found}" CACHE PATH "Folder of the real files of other programs that tests read")
endif()
if(STRATA_TESTS AND NOT STRATA_FIXTURES_DIR)
  message(WARNING "No shared/fixtures folder beside the source tree: the tests of real files from other "
                  "programs will skip (set STRATA_FIXTURES_DIR)")
endif()

function(strata_test name)
  if(NOT STRATA_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "GBK;QT_OFFSCREEN;QT_XCB;OWN_DISPLAY;OPTIMIZED" "TIMEOUT;SCREEN;RESOURCE_LOCK" "SOURCES;LINK;ENV;DEPENDS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINK} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  set_property(TARGET ${name} PROPERTY STRATA_PCH_SETS gtest)
  # Position-independent code as in the libraries, so that one precompiled
  # header serves every test (see strata_precompile_outside_headers).
  target_compile_options(${name} PRIVATE -fPIC ${STRATA_TEST_SANITIZER_FLAGS})
  if(A_OPTIMIZED)
    set_property(TARGET ${name} PROPERTY STRATA_TEST_OPTIMIZED ON)
  else()
    target_compile_options(${name} PRIVATE ${STRATA_TEST_DEBUG_FLAGS})
  endif()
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
  # Qt windows on the X server (native windows that OpenGL draws into). The
  # X keyboard library that Qt's X11 plug-in uses hands strndup buffers that
  # strict string checks report; those tests run without them.
  set(strict_strings ":strict_string_checks=1")
  # Such a test runs on a virtual X server of its own: tests that run at the
  # same time would otherwise open their windows over each other, and a
  # picture read back from the server would show the other test's window.
  set(own_display "")
  if(A_QT_XCB)
    list(APPEND env QT_QPA_PLATFORM=xcb)
    set(strict_strings "")
    set(own_display "${CMAKE_SOURCE_DIR}/scripts/own-display.sh")
    # SCREEN <width>x<height>x<depth>: the size of that server's screen
    # (own-display.sh's default otherwise). The main window opens maximized,
    # and the software OpenGL driver's cost of every frame grows with the
    # window's pixels: a binary that never reads the window's pixels or
    # places anything by the screen's size may take a smaller screen.
    if(A_SCREEN)
      list(APPEND env STRATA_TEST_SCREEN=${A_SCREEN})
    endif()
  elseif(A_SCREEN)
    message(FATAL_ERROR "strata_test(${name}): SCREEN needs QT_XCB")
  endif()
  # Windows of the scene library's own, read back from the X server.
  if(A_OWN_DISPLAY)
    set(own_display "${CMAKE_SOURCE_DIR}/scripts/own-display.sh")
  endif()
  # Tests find their data through this variable whatever the working folder is.
  list(APPEND env STRATA_SOURCE_DIR=${CMAKE_SOURCE_DIR}
                  STRATA_FIXTURES=${STRATA_FIXTURES_DIR}
                  STRATA_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data
                  STRATA_BIN_DIR=${STRATA_BIN_DIR})
  if(STRATA_SANITIZE)
    # The same sanitizer settings whether the suite runs from scripts/test.sh
    # or from a plain ctest: leaks inside outside libraries are suppressed.
    # intercept_tls_get_addr=0: the __tls_get_addr hook of this compiler's
    # sanitizer runtime takes a thread-local block that malloc placed 16 bytes
    # into a page for a pre-2.25 glibc block with a size header in front, and
    # at exit the leak checker's tracer reads the range that the allocator's
    # own chunk header spells and dies on it ("Tracer caught signal 11").
    # The OpenGL software driver's code generator (libLLVM) has such a block on
    # every thread that compiles shaders, so whether a drawing program (a
    # test, or RenderModel run by one) crashes at exit depended on where its
    # allocations happened to fall. Without the hook the blocks are still
    # reached through the thread's block table, so what they point to is not
    # reported and real leaks still are.
    # Interceptor reports inside outside libraries are suppressed as well
    # (scripts/asan.supp says which and why).
    list(APPEND env
      "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0${strict_strings}:suppressions=${CMAKE_SOURCE_DIR}/scripts/asan.supp"
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
  elseif(STRATA_TSAN)
    list(APPEND env
      "TSAN_OPTIONS=halt_on_error=0:second_deadlock_stack=1:history_size=7:suppressions=${CMAKE_SOURCE_DIR}/scripts/tsan.supp")
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  # Every run of a test binary (a whole binary, one test case, or the listing
  # of its cases) gets user folders of its own, made fresh below the build
  # tree and removed after it: no test reads or writes the settings, logs and
  # data of the user who runs the suite, and runs side by side share none
  # (scripts/test-folders.sh says which folders).
  list(APPEND env STRATA_TEST_FOLDERS=${CMAKE_BINARY_DIR}/test-homes)
  # The tests are started through env(1) with their variables, so that a test
  # binary run by CTest sees the same environment however it is registered.
  set(emulator /usr/bin/env ${env} ${CMAKE_SOURCE_DIR}/scripts/test-folders.sh)
  if(own_display)
    list(APPEND emulator ${own_display})
  endif()
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${emulator}")
  if(STRATA_TEST_EACH_CASE)
    # One CTest entry per test case, each in a process of its own. Test
    # discovery passes PROPERTIES on as a flat list, which is why the
    # environment travels through the emulator above.
    # A binary whose cases share a file outside their own folders (one
    # named by the system beside the program) names a lock, so that its
    # cases never run side by side.
    set(lock)
    if(A_RESOURCE_LOCK)
      set(lock RESOURCE_LOCK ${A_RESOURCE_LOCK})
    endif()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${STRATA_BIN_DIR}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${A_TIMEOUT} ${lock} LABELS "${A_LABELS}")
  else()
    # One CTest entry per test binary: every test case of the binary runs in
    # one process, which spares the start-up and leak check of a sanitized
    # process per case. A binary's timeout is the per-case timeout times four.
    math(EXPR binary_timeout "${A_TIMEOUT} * 4")
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no WORKING_DIRECTORY ${STRATA_BIN_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${binary_timeout} LABELS "${A_LABELS}")
    # Binaries that share a file outside their own folders (one named by the
    # system beside the program) never run side by side either.
    if(A_RESOURCE_LOCK)
      set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${A_RESOURCE_LOCK})
    endif()
    # The longest binaries start first (see cmake/TestCosts.cmake).
    list(FIND STRATA_LONG_TESTS ${name} rank)
    if(rank GREATER_EQUAL 0)
      list(LENGTH STRATA_LONG_TESTS count)
      math(EXPR cost "(${count} - ${rank}) * 100")
      set_tests_properties(${name} PROPERTIES COST ${cost})
    endif()
  endif()
endfunction()

function(strata_test_module name)
  if(NOT STRATA_TESTS)
    return()
  endif()
  _strata_shared(MODULE ${name} ${ARGN})
  # Small modules: loading a precompiled set would cost them more than it saves.
  set_target_properties(${name} PROPERTIES STRATA_TEST_MODULE ON)
endfunction()

function(strata_benchmark name)
  if(NOT STRATA_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(A "GBK" "" "SOURCES;LINK" ${ARGN})
  # Every benchmark program runs with user folders of its own, made at its
  # start and removed at its end (see cmake/BenchmarkUserFolders.cpp).
  if(NOT TARGET StrataBenchmarkUserFolders)
    add_library(StrataBenchmarkUserFolders OBJECT ${CMAKE_SOURCE_DIR}/cmake/BenchmarkUserFolders.cpp)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LINK} StrataBenchmarkUserFolders benchmark::benchmark
                                        benchmark::benchmark_main)
  if(A_GBK)
    strata_gbk(${name})
  endif()
endfunction()

macro(strata_add_tests)
  if(STRATA_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt)
    add_subdirectory(tests)
  endif()
endmacro()

# Precompiled headers, each set built once for all the targets of its kind.
#
# Tests: the GoogleTest and GoogleMock headers (which bring most of the
# standard library with them). A test translation unit spends a few seconds
# reading them, and loading the precompiled form takes well under one. The
# tests that compile with Qt's GUI get the common Qt headers in their set too.
#
# Libraries and modules: the standard library headers most sources read, and
# for the targets that compile with Qt's GUI the Qt headers most of their
# sources read as well. In two cold builds run side by side (one core each)
# the units that use the new sets took 11 to 19 % less time (libraries 15 to
# 19 %, tests with the Qt set 11 %), some 100 CPU-seconds net of the 43 s the
# six new sets take to build. Programs (position-independent executables)
# and the small test modules read their headers as before, and so does a
# target with compile options of its own (the mathematics libraries'
# floating point settings), which a shared set would not match.
#
# The OpenSceneGraph headers are not precompiled: a set saved 3 s in a
# graphics library unit and 2 s in a graphics test unit, but only about 25
# units read them, spread over four kinds, and such a set takes 10 to 20 s to
# build and over a second to load in a unit that does not read it.
#
# A precompiled header serves only compiles with the same code model, charset,
# optimisation level and macros as the one that built it, so one small object
# library builds it for each kind of target (plain, GBK; tests also
# unoptimised or OPTIMIZED), and every target of that kind reuses it.
# Test programs compile position-independent like libraries (-fPIC, which Qt
# asks for anyway).
set(STRATA_PCH_HEADERS_gtest <gtest/gtest.h> <gmock/gmock.h>)
set(STRATA_PCH_HEADERS_std
    <algorithm> <array> <atomic> <bit> <chrono> <cmath> <codecvt> <condition_variable> <cstdint> <cstdio>
    <cstring> <deque> <filesystem> <fstream> <functional> <iomanip> <istream> <iterator> <limits> <locale>
    <map> <memory> <mutex> <numeric> <optional> <ostream> <set> <sstream> <stdexcept> <string>
    <string_view> <system_error> <thread> <tuple> <type_traits> <unordered_map> <utility> <variant> <vector>)
set(STRATA_PCH_HEADERS_qt ${STRATA_PCH_HEADERS_std}
    <QtCore/QObject> <QtCore/QPointer> <QtCore/QString> <QtGui/QFont> <QtGui/QImage> <QtGui/QMouseEvent>
    <QtGui/QPainter> <QtGui/QRegion> <QtGui/QTransform> <QtWidgets/QApplication> <QtWidgets/QComboBox>
    <QtWidgets/QDialog> <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtWidgets/QPushButton>
    <QtWidgets/QTreeWidget> <QtWidgets/QWidget>)
set(STRATA_PCH_HEADERS_gtest_qt ${STRATA_PCH_HEADERS_gtest} ${STRATA_PCH_HEADERS_qt})

# The object library that precompiles the headers of SET for the targets of
# KIND ("plain" or "gbk", "_optimized" for OPTIMIZED tests); its name goes to
# OUT.
function(_strata_pch_donor set kind out)
  set(donor StrataPch_${set}_${kind})
  if(NOT TARGET ${donor})
    add_library(${donor} OBJECT ${CMAKE_SOURCE_DIR}/cmake/PchDonor.cpp)
    set_target_properties(${donor} PROPERTIES POSITION_INDEPENDENT_CODE ON UNITY_BUILD OFF)
    if(set MATCHES "^gtest")
      target_link_libraries(${donor} PRIVATE GTest::gmock GTest::gtest Threads::Threads)
      target_compile_options(${donor} PRIVATE ${STRATA_TEST_SANITIZER_FLAGS})
      if(NOT kind MATCHES "_optimized$")
        target_compile_options(${donor} PRIVATE ${STRATA_TEST_DEBUG_FLAGS})
      endif()
    endif()
    if(set MATCHES "qt$")
      # Qt's include folders without its QT_*_LIB macros: GCC refuses a
      # precompiled header made with a macro that the using compile lacks,
      # and the users link different sets of Qt's modules.
      foreach(module Core Gui Widgets)
        get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
        target_include_directories(${donor} SYSTEM PRIVATE ${dirs})
      endforeach()
    endif()
    if(kind MATCHES "^gbk")
      strata_gbk(${donor})
    endif()
    # C++ only; ">" inside a generator expression has to be spelled out.
    set(entries)
    foreach(header IN LISTS STRATA_PCH_HEADERS_${set})
      string(REPLACE ">" "$<ANGLE-R>" header "${header}")
      list(APPEND entries "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
    endforeach()
    target_precompile_headers(${donor} PRIVATE ${entries})
    _strata_pch_cacheable(${donor})
  endif()
  set(${out} ${donor} PARENT_SCOPE)
endfunction()

# ccache caches a compile that uses a precompiled header only when the
# preprocessed text names it.
function(_strata_pch_cacheable target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
endfunction()

function(_strata_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _strata_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Whether TARGET compiles with Qt's GUI headers: it links Qt6::Gui or
# Qt6::Widgets itself, or through the usage requirements of a target it links
# (ours, or an alias such as strata::qt_widgets). A library's private links
# do not count: they give it no Qt include folders, and a unit that reads a
# Qt header must link Qt's core (its version tag). The answer goes to OUT.
function(_strata_links_qt_gui target out)
  get_target_property(pending ${target} LINK_LIBRARIES)
  if(NOT pending)
    set(pending)
  endif()
  set(seen)
  set(found FALSE)
  while(pending AND NOT found)
    list(POP_FRONT pending link)
    if(link IN_LIST seen OR link MATCHES "^\\$<")
      continue()
    endif()
    list(APPEND seen ${link})
    if(link STREQUAL "Qt6::Gui" OR link STREQUAL "Qt6::Widgets")
      set(found TRUE)
    elseif(TARGET ${link})
      get_target_property(next ${link} INTERFACE_LINK_LIBRARIES)
      if(next)
        list(APPEND pending ${next})
      endif()
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The set a library, module or object library precompiles ("std" or "qt"),
# or "" for a target that reads its headers itself; the answer goes to OUT.
function(_strata_library_pch_set target out)
  set(${out} "" PARENT_SCOPE)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(SHARED|MODULE|STATIC|OBJECT)_LIBRARY$" OR target MATCHES "^StrataPch_")
    return()
  endif()
  get_target_property(test_module ${target} STRATA_TEST_MODULE)
  if(test_module)
    return()
  endif()
  # The target's own options, past those every target has.
  get_target_property(options ${target} COMPILE_OPTIONS)
  if(options)
    get_property(common DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY COMPILE_OPTIONS)
    list(REMOVE_ITEM options ${common} -fexec-charset=GB18030)
    if(options)
      return()
    endif()
  endif()
  # -pthread defines _REENTRANT, which the C library's headers test, so a
  # target that links the threads library itself gets no shared set.
  get_target_property(links ${target} LINK_LIBRARIES)
  if("Threads::Threads" IN_LIST links)
    return()
  endif()
  _strata_links_qt_gui(${target} qt)
  if(qt)
    set(${out} qt PARENT_SCOPE)
  else()
    set(${out} std PARENT_SCOPE)
  endif()
endfunction()

function(strata_precompile_outside_headers)
  if(NOT STRATA_PCH)
    return()
  endif()
  _strata_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(sets ${target} STRATA_PCH_SETS)
    if(sets STREQUAL "gtest")
      _strata_links_qt_gui(${target} qt)
      if(qt)
        set(sets gtest_qt)
      endif()
    elseif(NOT sets)
      _strata_library_pch_set(${target} sets)
      if(NOT sets)
        continue()
      endif()
    endif()
    set(kind plain)
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(options MATCHES "-fexec-charset=")
      set(kind gbk)
    endif()
    get_target_property(optimized ${target} STRATA_TEST_OPTIMIZED)
    if(optimized)
      string(APPEND kind _optimized)
    endif()
    _strata_pch_donor(${sets} ${kind} donor)
    target_precompile_headers(${target} REUSE_FROM ${donor})
    _strata_pch_cacheable(${target})
  endforeach()
endfunction()

# Unity batches that another checkout can take from ccache. CMake's own batch
# files include each source by its absolute path, so a second checkout of the
# same commit (CI's fresh clone) never matched ccache's direct lookup, and
# every compile ran the preprocessor again to find its cached result. These
# batches are the same, written by us: each includes its sources by their
# path from the source root (on every target's include path), so the batch
# files of two checkouts are the same bytes. Sources that CMake would leave out
# of a batch (SKIP_UNITY_BUILD_INCLUSION, their own compile settings, or
# outside the source root) compile on their own as before.
function(_strata_unity_candidate target src out)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT src MATCHES "\\.(cpp|cxx|cc)$" OR src MATCHES "^\\$<")
    return()
  endif()
  cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${src}" NORMALIZE inside)
  if(NOT inside)
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(property SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY COMPILE_OPTIONS COMPILE_DEFINITIONS
                   COMPILE_FLAGS INCLUDE_DIRECTORIES)
    get_source_file_property(value "${src}" DIRECTORY ${dir} ${property})
    if(value)
      return()
    endif()
  endforeach()
  get_source_file_property(language "${src}" DIRECTORY ${dir} LANGUAGE)
  if(language AND NOT language STREQUAL "CXX")
    return()
  endif()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

function(_strata_unity_batches target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(bindir ${target} BINARY_DIR)
  set(kept)
  set(batched)
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "^\\$<" AND NOT IS_ABSOLUTE "${src}")
      if(EXISTS ${dir}/${src})
        set(src ${dir}/${src})
      else()
        set(src ${bindir}/${src})
      endif()
    endif()
    _strata_unity_candidate(${target} "${src}" candidate)
    if(candidate)
      list(APPEND batched "${src}")
    else()
      list(APPEND kept "${src}")
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    return()
  endif()
  get_target_property(size ${target} UNITY_BUILD_BATCH_SIZE)
  if(NOT size OR size LESS 1)
    set(size ${count})
  endif()
  set(index 0)
  set(number 0)
  set(text "")
  foreach(src IN LISTS batched)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} "${src}")
    string(APPEND text "#include \"${rel}\"\n")
    math(EXPR index "${index} + 1")
    math(EXPR left "${index} % ${size}")
    if(left EQUAL 0 OR index EQUAL count)
      set(batch ${bindir}/${target}.unity/unity_${number}.cpp)
      # Written only when the text changes, so a new configure run does not
      # make the batch compile again.
      file(CONFIGURE OUTPUT ${batch}
           CONTENT "/* One compiler run for these sources of ${target}. */\n${text}" @ONLY)
      list(APPEND kept ${batch})
      set(text "")
      math(EXPR number "${number} + 1")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES SOURCES "${kept}" UNITY_BUILD OFF)
endfunction()

function(strata_relocatable_unity)
  if(NOT STRATA_UNITY)
    return()
  endif()
  _strata_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(unity ${target} UNITY_BUILD)
    if(unity)
      _strata_unity_batches(${target})
    endif()
  endforeach()
endfunction()
