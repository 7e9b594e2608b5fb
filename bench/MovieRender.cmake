# Movie toolbox: composite + encode frames/s beside the ffmpeg program encoding the same raw
# frames with the same settings, and waveform extraction of five minutes of CD sound.
if(TARGET PlatformMovie)
  fw_add_bench(NAME MovieRenderBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/movierender/MovieRenderBench.cpp ${CMAKE_CURRENT_LIST_DIR}/QtBenchMain.cpp
    LIBS PlatformMovie Qt6::Core)
endif()
