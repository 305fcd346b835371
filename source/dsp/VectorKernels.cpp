#include "VectorKernels.h"

#if defined(__x86_64__) || defined(__i386__)
  #include "dsp/VectorLanes.h"

  #include <algorithm>

// Each width's bodies are compiled for its own instructions, and only those:
// the target of the region is the target of every function in it.
  #if defined(__clang__)
    #pragma clang attribute push(__attribute__ ((target ("avx2,fma"))), apply_to = function)
  #else
    #pragma GCC push_options
    #pragma GCC target("avx2,fma")
  #endif
namespace VectorKernels::EightLanes
{
using Lanes = EightFloatLanes;
  #include "dsp/VectorKernelBodies.h"
} // namespace VectorKernels::EightLanes
  #if defined(__clang__)
    #pragma clang attribute pop
    #pragma clang attribute push(__attribute__ ((target ("avx512f"))), apply_to = function)
  #else
    #pragma GCC pop_options
    #pragma GCC push_options
    #pragma GCC target("avx512f")
  #endif
namespace VectorKernels::SixteenLanes
{
using Lanes = SixteenFloatLanes;
  #include "dsp/VectorKernelBodies.h"
} // namespace VectorKernels::SixteenLanes
  #if defined(__clang__)
    #pragma clang attribute pop
  #else
    #pragma GCC pop_options
  #endif
#endif
