# Movie display: one movies-task tick of a 1920×1080 project that has a background and a
# foreground composite movie (all three pictures drawn), against copying the same pixels.
if(TARGET FWMovieModel)
  fw_add_bench(NAME MovieDisplayBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/moviedisplay/MovieDisplayBench.cpp ${CMAKE_CURRENT_LIST_DIR}/QtBenchMain.cpp
    LIBS FWMovieModel)
endif()
