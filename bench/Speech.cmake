# Spoken commands: the real-time factor of recognising a spoken phrase (decoding time divided
# by the length of the audio). It speaks its phrase with the tests' helper, which reports through GoogleTest.
if(TARGET PlatformSpeech AND TARGET GTest::gtest)
  fw_add_bench(NAME SpeechBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/speech/SpeechBench.cpp LIBS PlatformSpeech Qt6::Core GTest::gtest)
  if(TARGET SpeechBench)
    target_include_directories(SpeechBench PRIVATE ${CMAKE_SOURCE_DIR}/Platform/Speech/tests)
  endif()
endif()
