# Capture road: a 1920×1080 capture through the controller (key press to stored frame) with
# 10, 1 000 and 10 000 frames present beside a plain write() of the same bytes; and a real
# 20-shot time lapse that reports each shot's lateness.
if(TARGET FWCapture)
  fw_add_bench(NAME CaptureBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/capture/CaptureBench.cpp ${CMAKE_CURRENT_LIST_DIR}/QtBenchMain.cpp LIBS FWCapture)
endif()
