# The live effects: the live picture through the chain with tilt-shift at 1280×720, on the
# processor's and the GLSL evaluator (software OpenGL here), beside the plain live chain
# (colour matrix and gamma) measured in the same run. Drawn in a bare EGL surfaceless context.
if(TARGET FWEffects)
  fw_add_bench(NAME EffectsBench SOURCES ${CMAKE_CURRENT_LIST_DIR}/effects/EffectsBench.cpp LIBS FWEffects)
  if(TARGET EffectsBench)
    target_include_directories(EffectsBench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/gl)
  endif()
endif()
