# The test binaries that run longest, longest first (with the sanitizers on two
# cores: from about a minute for the first to 25 seconds for the last).
#
# A parallel CTest run starts its tests in descending order of cost. A fresh
# build folder has no measured costs yet (CTest keeps them in
# Testing/Temporary/CTestCostData.txt after a run), so without these the
# binaries start in the order they were declared, and on two cores the suite
# ends waiting on a long binary that started last. strata_test() gives each
# binary listed here a cost by its place in the list; the costs CTest measures
# later take their place.
set(STRATA_LONG_TESTS
  StrataviewFileSafetyTests
  SitevaultTests
  VistacoreTests
  StrataviewShellTests
  RenderModelTests
  TeamloginTests
  StrataviewShellWindowTests
  ViewerMFQExchangeTests
  StrataviewViewCommandTests
  DxfModelTests
  StrataviewViewSceneTests
)
