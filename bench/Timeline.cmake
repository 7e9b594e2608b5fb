# Timeline: a pointer move (relayout and the two bands it repaints; with the hit test at
# 100 000 frames) and a full repaint of the
# visible strip at 1 000, 10 000 and 100 000 frames (the cost must stay flat), beside a blit of
# a picture as large as the strip.
if(TARGET FWTimeline)
  fw_add_bench(NAME TimelineBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/timeline/TimelineBench.cpp LIBS FWTimeline)
endif()
