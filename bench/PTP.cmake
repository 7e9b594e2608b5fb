# PTP camera library: Canon event lists parsed per second beside memcpy of the same bytes,
# request round trips through the simulated camera, and the processor time a Nikon event
# poll costs while it waits (it must pause, not spin).
if(TARGET DXPTPUtils)
  fw_add_bench(NAME PTPBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ptp/PTPBench.cpp ${CMAKE_CURRENT_LIST_DIR}/QtBenchMain.cpp LIBS DXPTPUtils)
endif()
