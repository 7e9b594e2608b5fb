# Opening a 10 000-frame 1920×1080 project beside libavformat opening the same file, and the
# resident memory after the open. The project is written once into <build>/bench-data.
if(TARGET FWMovieModel)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PROJECT_OPEN_BENCH_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavutil)
  fw_add_bench(NAME ProjectOpenBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/projectopen/ProjectOpenBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtBenchMain.cpp LIBS FWMovieModel PkgConfig::PROJECT_OPEN_BENCH_FFMPEG)
endif()
