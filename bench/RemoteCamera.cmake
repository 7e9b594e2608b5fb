# Remote-camera link: decoded pictures per second per picture type at 1280×720 from the fake
# camera on loopback, beside the decoder alone on the same pictures (the peer-free limit).
if(TARGET FakeCameraKit AND TARGET OcuportQuickTimeConsumer)
  fw_add_bench(NAME RemoteCameraBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/remotecamera/RemoteCameraBench.cpp ${CMAKE_CURRENT_LIST_DIR}/QtBenchMain.cpp
    LIBS FakeCameraKit OcuportQuickTimeConsumer Qt6::Core)
endif()
