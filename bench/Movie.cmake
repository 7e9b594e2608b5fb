# Movie toolbox: frame capture into a movie file against plain write(), edit-state cost,
# opening and saving a long project.
if(TARGET PlatformMovie)
  fw_add_bench(NAME MovieBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/movie/MovieBench.cpp LIBS PlatformMovie)
endif()
