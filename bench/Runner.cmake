# `make bench` (scripts/run-benchmarks) runs every benchmark, names one that fails and goes on.
if(FW_BUILD_TESTS)
  add_test(NAME Benchmarks.RunnerGoesOnPastAFailingBenchmark
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/runner/run-benchmarks-test ${CMAKE_SOURCE_DIR}/scripts/run-benchmarks)
  set_tests_properties(Benchmarks.RunnerGoesOnPastAFailingBenchmark PROPERTIES LABELS unit TIMEOUT 60)
endif()
