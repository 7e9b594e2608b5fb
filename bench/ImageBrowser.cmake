# Image browser: layout plus paint of the visible area for 1 000 to 50 000 items (it should
# stay flat), beside a plain blit of the same area; a full reload, a rubber-band release and
# one-thumbnail refreshes over 10 000 items.
if(TARGET FWImageBrowser)
  fw_add_bench(NAME ImageBrowserBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/imagebrowser/ImageBrowserBench.cpp
    LIBS FWImageBrowser Qt6::Widgets)
endif()
