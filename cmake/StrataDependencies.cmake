# Finds every outside library once and names it strata::<name>, so that folders
# link them by the same names:
#   strata::zlib strata::minizip strata::sqlite3 strata::jsoncpp strata::curl
#   strata::openctm strata::cminpack strata::fcl strata::pugixml strata::osg
#   strata::qt_gui strata::qt_widgets strata::qt_opengl strata::qt_print strata::qt_test
#   strata::httplib (tests) strata::cgal (tests and benchmarks) Threads::Threads
#   strata::iconv (glibc's iconv; nothing to link) strata::dl
#   strata::crypto (OpenSSL's libcrypto: PBKDF2 for the remembered-login verifiers)
#   strata::freexl (reads the older Excel workbooks of the user import and the pipeline import)
#   strata::xlsxwriter (tests: writes .xlsx workbooks)
#   strata::avcodec (libavcodec: the MS Video 1 compressor of the time axis's recordings)
#   strata::secret (libsecret: the user's credential store in the desktop session's Secret Service)
#   strata::ldap (OpenLDAP's client library: the directory controller's account listing)

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(pugixml REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets OpenGL OpenGLWidgets PrintSupport Test)

# Qt's test library hands every target that links it two macros holding that
# target's absolute build and source folders (QT_TESTCASE_BUILDDIR and
# QT_TESTCASE_SOURCEDIR, where QFINDTESTDATA and QTEST_MAIN look for data).
# Our tests are GoogleTest programs that find their data through
# STRATA_TEST_DATA, and the checkout's path in the compiler call made every
# unit that links Qt's test library miss ccache in another checkout. Without
# the macros QFINDTESTDATA still looks beside the program and in the working
# folder.
get_target_property(strata_qt_test_defines Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER strata_qt_test_defines EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${strata_qt_test_defines}")
unset(strata_qt_test_defines)

pkg_check_modules(STRATA_PC_MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(STRATA_PC_JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(STRATA_PC_CMINPACK REQUIRED IMPORTED_TARGET cminpack)
pkg_check_modules(STRATA_PC_FCL REQUIRED IMPORTED_TARGET fcl)
pkg_check_modules(STRATA_PC_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(STRATA_PC_FREEXL REQUIRED IMPORTED_TARGET freexl)
# Decodes the TIFF pictures the scene library's reader does not (bilevel
# scans and other pictures of few bits a sample, CMYK and tiled pictures);
# that reader is built on the same library.
pkg_check_modules(STRATA_PC_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(STRATA_PC_AVCODEC REQUIRED IMPORTED_TARGET libavcodec libavutil)
pkg_check_modules(STRATA_PC_SECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(STRATA_PC_LDAP REQUIRED IMPORTED_TARGET ldap)
# Tests only: writes the .xlsx workbooks of the pipeline import tests.
pkg_check_modules(STRATA_PC_XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(STRATA_PC_OSG REQUIRED IMPORTED_TARGET
  openscenegraph-osg openscenegraph-osgDB openscenegraph-osgUtil openscenegraph-osgViewer
  openscenegraph-osgText openscenegraph-osgFX openscenegraph-osgGA openscenegraph-osgShadow
  openscenegraph-osgManipulator openthreads)

find_path(STRATA_OPENCTM_INCLUDE openctm.h REQUIRED)
find_library(STRATA_OPENCTM_LIB openctm REQUIRED)

function(_strata_alias name)
  add_library(strata::${name} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(strata::${name} INTERFACE ${ARGN})
endfunction()

_strata_alias(zlib ZLIB::ZLIB)
_strata_alias(sqlite3 SQLite::SQLite3)
_strata_alias(curl CURL::libcurl)
_strata_alias(crypto OpenSSL::Crypto)
_strata_alias(pugixml pugixml::pugixml)
_strata_alias(minizip PkgConfig::STRATA_PC_MINIZIP)
_strata_alias(jsoncpp PkgConfig::STRATA_PC_JSONCPP)
_strata_alias(cminpack PkgConfig::STRATA_PC_CMINPACK)
_strata_alias(fcl PkgConfig::STRATA_PC_FCL)
_strata_alias(freexl PkgConfig::STRATA_PC_FREEXL)
_strata_alias(tiff PkgConfig::STRATA_PC_TIFF)
_strata_alias(avcodec PkgConfig::STRATA_PC_AVCODEC)
_strata_alias(secret PkgConfig::STRATA_PC_SECRET)
_strata_alias(ldap PkgConfig::STRATA_PC_LDAP)
_strata_alias(xlsxwriter PkgConfig::STRATA_PC_XLSXWRITER)
_strata_alias(httplib PkgConfig::STRATA_PC_HTTPLIB Threads::Threads)
_strata_alias(osg PkgConfig::STRATA_PC_OSG)
_strata_alias(qt_gui Qt6::Gui)
_strata_alias(qt_widgets Qt6::Widgets)
_strata_alias(qt_opengl Qt6::OpenGL Qt6::OpenGLWidgets)
_strata_alias(qt_print Qt6::PrintSupport)
_strata_alias(qt_test Qt6::Test)
_strata_alias(dl ${CMAKE_DL_LIBS})
_strata_alias(iconv)

add_library(strata::openctm INTERFACE IMPORTED GLOBAL)
target_include_directories(strata::openctm INTERFACE ${STRATA_OPENCTM_INCLUDE})
target_link_libraries(strata::openctm INTERFACE ${STRATA_OPENCTM_LIB})

# CGAL is a reference for geometry tests and benchmarks only; it is header-only.
find_package(CGAL QUIET)
if(CGAL_FOUND)
  _strata_alias(cgal CGAL::CGAL)
else()
  add_library(strata::cgal INTERFACE IMPORTED GLOBAL)
endif()
