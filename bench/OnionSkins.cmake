# The display with onion skins: a 1920×1080 project drawn into its movie texture with 0 and 5
# skins, against memcpy of the same pictures.
if(TARGET FWMovieModel)
  fw_add_bench(NAME OnionSkinDisplayBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/onionskins/OnionSkinDisplayBench.cpp ${CMAKE_CURRENT_LIST_DIR}/QtBenchMain.cpp
    LIBS FWMovieModel)
endif()
