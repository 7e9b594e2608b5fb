# OpenGL benchmarks: texture upload and read-back throughput, and (with the GLSL evaluator)
# the capture and tilt-shift chains on the GPU versus the CPU evaluator. They draw in a bare
# EGL surfaceless context, so `make bench` needs no X server.
file(GLOB gl_bench_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/gl/*.cpp ${CMAKE_CURRENT_LIST_DIR}/gl/*.h)
set(gl_bench_libs PlatformGL)
if(TARGET PlatformImagingGL)
  list(APPEND gl_bench_libs PlatformImagingGL)
endif()
fw_add_bench(NAME GLBench SOURCES ${gl_bench_sources} LIBS ${gl_bench_libs})
if(FW_BUILD_TESTS)
  # The program ends cleanly after a run: its context once went among the statics at exit,
  # after the Qt data it asks for, and the crash stopped `make bench`.
  add_test(NAME Benchmarks.GLBenchEndsCleanly
           COMMAND GLBench --benchmark_filter=BM_TextureUpload/1280/720/0 --benchmark_min_time=0.001)
  set_tests_properties(Benchmarks.GLBenchEndsCleanly PROPERTIES LABELS unit TIMEOUT 120)
endif()
