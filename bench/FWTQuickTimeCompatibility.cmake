# Frame images of the movie helpers: thumbnails (96 px wide) and full-size pictures of PAL and
# 1080p raw movies, each call copying the movie as the helpers do; the renderer alone beside
# them gives the cost of the copy and the image conversion.
if(TARGET FWTQuickTimeCompatibility)
  fw_add_bench(NAME FWTQuickTimeCompatibilityBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/fwtquicktime/FrameImageBench.cpp
    LIBS FWTQuickTimeCompatibility PlatformMovie Qt6::Core)
endif()
