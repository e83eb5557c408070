# Exceptions to the unity builds (see STRATA_UNITY in StrataBuild.cmake).
#
# STRATA_NO_UNITY_TARGETS: targets that compile file by file.
# STRATA_UNITY_SKIPS: sources (from the source root) that repeat a file-local
# name of another source of their target (a constant, a helper in an anonymous
# namespace, a test fixture) and so compile on their own, outside the batches.
# The list holds for any batch size: it was made with each target compiled as
# one batch, so a source added to a target cannot bring two listed names into
# one batch.
#
# A new clash shows as a "redefinition" or "ambiguous" error in a
# Unity/unity_N_cxx.cxx file: prefer giving the helper a distinct name or using
# the shared one; list the source here only when that is not worth it. Take a
# source off the list once its names are unique.
set(STRATA_NO_UNITY_TARGETS)
set(STRATA_UNITY_SKIPS
  collab/common/CMsgContent.cpp
  database/HvRxService.cpp
  database/MyClient.cpp
  database/RkDynamicLinker.cpp
  database/RkGsClient.cpp
  database/filer/HvDbModelFile.cpp
  database/tests/ObjectTest.cpp
  database/tests/StartupTest.cpp
  drawing/PlaneGeometry.cpp
  drawing/model/AcadHatch.cpp
  drawing/model/AcadTransform.cpp
  drawing/model/DxfDimension.cpp
  drawing/tests/NumericsTest.cpp
  drawing/tests/DxfRoundTripTest.cpp
  drawing/tests/PlaneGeometryTest.cpp
  drawing/tests/TextReadersTest.cpp
  geometry/RkGeQuaternion.cpp
  geometry/RkGeRect.cpp
  geometry/RkGeRegion.cpp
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
  math/mesh/RkSpaceMathIntersect.cpp
  math/mesh/tests/TransReferentTest.cpp
  net/call/SqlCache.cpp
  net/http/Webrelay.cpp
  net/tcp/local/CLocalSvrConfig.cpp
  net/tcp/tests/ExchangeTest.cpp
  net/tcp/tests/LocalServerTest.cpp
)
