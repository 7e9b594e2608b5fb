# Capture sources: the live preview's frames per second at 1280×720 from the lavfi test
# device through the capture chain (decode, convert, preview fit, CPU render), and screen
# grabs per second of a 1280×720 area, each beside a plain memcpy of the same frame.
if(TARGET FWCaptureSources)
  fw_add_bench(NAME CaptureSourcesBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/capturesources/CaptureSourcesBench.cpp
    LIBS FWCaptureSources Qt6::Widgets)
endif()
