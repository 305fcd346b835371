#include "VectorKernels.h"

#if defined(__x86_64__) || defined(__i386__)
  #include "dsp/VectorLanes.h"

  #include <algorithm>

// Each width's bodies are compiled for its own instructions, and only those:
// the target of the region is the target of every function in it.
  #pragma GCC push_options
  #pragma GCC target("avx2,fma")
namespace VectorKernels::EightLanes
{
using Lanes = EightFloatLanes;
  #include "dsp/VectorKernelBodies.h"
} // namespace VectorKernels::EightLanes
  #pragma GCC pop_options

  #pragma GCC push_options
  #pragma GCC target("avx512f")
namespace VectorKernels::SixteenLanes
{
using Lanes = SixteenFloatLanes;
  #include "dsp/VectorKernelBodies.h"
} // namespace VectorKernels::SixteenLanes
  #pragma GCC pop_options
#endif
