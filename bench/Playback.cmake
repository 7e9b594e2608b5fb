# Playback: the preview render of 1 000 frames at 1280×720 beside the export engine's plain
# export of the same frames in the same run (ratio), and the frames playback drops at 25 fps
# while it decodes every picture it shows.
if(TARGET FWPlayback)
  fw_add_bench(NAME PlaybackBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/playback/PlaybackBench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtBenchMain.cpp LIBS FWPlayback FWCapture FWDocument)
endif()
