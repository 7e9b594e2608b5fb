# Movie model: one captured frame through FWTMovie::insertFrame at three frame sizes with 10,
# 1 000 and 10 000 frames present; saving a 10 000-frame project; memory of 1 000 undo steps.
if(TARGET FWMovieModel)
  fw_add_bench(NAME ModelBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/model/ModelBench.cpp ${CMAKE_CURRENT_LIST_DIR}/QtBenchMain.cpp LIBS FWMovieModel)
endif()
