# The compositor: one full paint at 1280×720 (stored frame with five onion skins, the live
# picture over it) and the live-preview chain at 1920×1080, each beside a plain texture
# upload of the same frame measured in the same run. Drawn in a bare EGL surfaceless context.
if(TARGET FWCompositor)
  fw_add_bench(NAME CompositorBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/compositor/CompositorBench.cpp ${CMAKE_CURRENT_LIST_DIR}/QtBenchMain.cpp
    LIBS FWCompositor)
  if(TARGET CompositorBench)
    target_include_directories(CompositorBench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gl)
  endif()
endif()
