# OpenGL benchmarks: texture upload and read-back throughput, and (with the GLSL evaluator)
# the capture and tilt-shift chains on the GPU versus the CPU evaluator. They draw in a bare
# EGL surfaceless context, so `make bench` needs no X server.
file(GLOB gl_bench_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/gl/*.cpp ${CMAKE_CURRENT_LIST_DIR}/gl/*.h)
set(gl_bench_libs PlatformGL)
if(TARGET PlatformImagingGL)
  list(APPEND gl_bench_libs PlatformImagingGL)
endif()
fw_add_bench(NAME GLBench SOURCES ${gl_bench_sources} LIBS ${gl_bench_libs})
