#pragma once

// FW_VECTOR_CLONES builds a function twice, for AVX2 processors and for the baseline, and lets
// the loader pick one at start. GCC only (clang cannot clone every function we mark); elsewhere
// the baseline alone is built. The clone is chosen by the AVX2 feature, not by processor model:
// a model check ("arch=haswell") picks the baseline on every later processor.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define FW_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FW_VECTOR_CLONES
#endif
