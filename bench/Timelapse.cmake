# Time lapse: 28 800 shots (eight hours at one a second on a manual clock) from the test camera
# into a real project; resident memory at the start, half-way and at the end, and the cost of
# a shot at the start and at the end, each beside write() of the same bytes.
if(TARGET FWCapture)
  fw_add_bench(NAME TimelapseBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/timelapse/TimelapseBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtBenchMain.cpp LIBS FWCapture PlatformSystem)
endif()
