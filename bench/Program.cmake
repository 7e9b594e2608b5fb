# The whole program's project window (every area installed as main() installs it): capture to
# screen of the test camera beside a bare OpenGL widget, key press to frame on disk beside
# write(), and a pointer move over the timeline of 100 000 frames beside a bare widget.
# Needs a display (runs itself under xvfb-run when there is none).
if(TARGET FWCaptureWindow AND TARGET FWTimeline AND TARGET FWShell)
  fw_add_bench(NAME ProgramBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramBench.cpp
    LIBS FWCaptureWindow FWCaptureSources FWCapture FWDocument FWCompositor FWTimeline FWViewPanels FWEffects
         FWExchange FWPlayback FWShell DXFoundation PlatformSystem Qt6::OpenGLWidgets)
endif()
