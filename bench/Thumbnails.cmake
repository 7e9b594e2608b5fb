# Video-track thumbnails: thumbnails per second through a track's render thread and the
# main-thread time each one costs, on a 1 000-frame 1280×720 project.
if(TARGET FWMovieModel)
  fw_add_bench(NAME ThumbnailBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/thumbnails/ThumbnailBench.cpp LIBS FWMovieModel)
endif()
