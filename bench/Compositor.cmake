# The compositor: one full paint at 1280×720 (stored frame with five onion skins, the live
# picture over it) and the live-preview chain at 1920×1080, each beside a plain texture
# upload of the same frame measured in the same run. Drawn in a bare EGL surfaceless context.
if(TARGET FWCompositor)
  fw_add_bench(NAME CompositorBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/compositor/CompositorBench.cpp LIBS FWCompositor)
  if(TARGET CompositorBench)
    target_include_directories(CompositorBench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gl)
    if(FW_BUILD_TESTS)
      # The program ends cleanly: its EGL context goes before the statics at exit.
      add_test(NAME Benchmarks.CompositorBenchEndsCleanly
               COMMAND CompositorBench --benchmark_filter=BM_LiveChain1080p/1 --benchmark_min_time=0.001)
      set_tests_properties(Benchmarks.CompositorBenchEndsCleanly PROPERTIES LABELS unit TIMEOUT 120)
    endif()
  endif()
endif()
