# The whole program's project window (every area installed as main() installs it): opening
# the 10 000-frame 1080p project of ProjectOpenBench beside libavformat, and its memory; capture to
# screen of the test camera beside a bare OpenGL widget, key press to frame on disk beside
# write(), and a pointer move over the timeline of 100 000 frames beside a bare widget.
# Needs a display (runs itself under xvfb-run when there is none).
if(TARGET FWCaptureWindow AND TARGET FWTimeline AND TARGET FWShell)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PROGRAM_BENCH_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavutil)
  fw_add_bench(NAME ProgramBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/program/ProgramBench.cpp
    LIBS FWCaptureWindow FWCaptureSources FWCapture FWDocument FWCompositor FWTimeline FWViewPanels FWEffects
         FWExchange FWPlayback FWShell DXFoundation PlatformSystem Qt6::OpenGLWidgets PkgConfig::PROGRAM_BENCH_FFMPEG)
endif()
