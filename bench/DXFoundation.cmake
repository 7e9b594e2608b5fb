fw_add_bench(NAME DXFoundationBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/DXFoundationBench.cpp LIBS DXFoundation Qt6::Core)
