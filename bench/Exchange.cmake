# Movie export through the export controller: a 1080p project exported with the H.264, Photo
# JPEG and ProRes settings, frames/s beside the ffmpeg program encoding the same frames with
# the same encoder settings in the same run ("vs_ffmpeg"); a GIF of 200 frames at 640×480
# (time and peak memory) beside the ffmpeg program's two-pass GIF of the same frames.
if(TARGET FWExchange)
  fw_add_bench(NAME ExchangeBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/exchange/ExchangeBench.cpp LIBS FWExchange FWDocument)
endif()
