# Exceptions to the unity builds (see STRATA_UNITY in StrataBuild.cmake).
#
# STRATA_NO_UNITY_TARGETS: targets that compile file by file.
# STRATA_UNITY_SKIPS: sources (from the source root) that repeat a file-local
# name of another source of their target (a constant, a helper in an anonymous
# namespace, a test fixture) and so compile on their own, outside the batches.
#
# A new clash shows as a "redefinition" or "ambiguous" error in a
# Unity/unity_N_cxx.cxx file: prefer giving the helper a distinct name or using
# the shared one; list the source here only when that is not worth it. Take a
# source off the list once its names are unique.
set(STRATA_NO_UNITY_TARGETS)
set(STRATA_UNITY_SKIPS
  collab/common/CMsgContent.cpp
  database/RkDynamicLinker.cpp
  database/RkGsClient.cpp
  database/tests/ObjectTest.cpp
  database/tests/StartupTest.cpp
  drawing/PlaneGeometry.cpp
  drawing/model/DxfDimension.cpp
  drawing/tests/NumericsTest.cpp
  drawing/tests/PlaneGeometryTest.cpp
  drawing/tests/TextReadersTest.cpp
  geometry/RkGeRect.cpp
  geometry/RkGeShape.cpp
  geometry/RkGeVector.cpp
  geometry/tests/CoorTest.cpp
  geometry/tests/Curve2dTest.cpp
  geometry/tests/LinePlaneTest.cpp
  geometry/tests/MatrixQuaternionTest.cpp
  geometry/tests/PointVectorTest.cpp
  geometry/tests/RegionShapeTest.cpp
  math/geology/tests/PtArrFuncTest.cpp
  math/interp/FittingOperate.cpp
  math/mesh/RkPolyLine.cpp
  math/mesh/RkPolyLineOffset.cpp
  math/mesh/RkPolyLineSample.cpp
  math/mesh/tests/IntersectionCgalTest.cpp
  math/mesh/tests/TransReferentTest.cpp
  net/http/Webrelay.cpp
  net/tcp/local/CLocalSvrConfig.cpp
  net/tcp/tests/ExchangeTest.cpp
  net/tcp/tests/LocalServerTest.cpp
)
