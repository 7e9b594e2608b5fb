# Movie toolbox: frame capture into a movie file against plain write(), edit-state cost,
# opening (beside libavformat's open of the same file) and saving a long project.
if(TARGET PlatformMovie)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MOVIE_BENCH_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavutil)
  fw_add_bench(NAME MovieBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie/MovieBench.cpp LIBS PlatformMovie PkgConfig::MOVIE_BENCH_FFMPEG)
endif()
