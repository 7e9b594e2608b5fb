# Image engine: the capture chain and the tilt-shift chain per frame, with memcpy of the same
# bytes as the floor.
if(TARGET PlatformImaging)
  fw_add_bench(NAME ImagingBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/imaging/ImagingBench.cpp LIBS PlatformImaging)
endif()
