#pragma once

#include <array>

#include "dsp/FirDotProducts.h"

#if defined(__x86_64__) || defined(__i386__)
// The kernels of FirDotProducts and TruePeakDetector once per vector width,
// every lane the same steps in the same order on either, so both give the
// same outputs. The callers choose the width and finish what is left over.
namespace VectorKernels
{
namespace EightLanes
{
// The half-band stage's outputs in whole groups of eight; returns how many.
int computeFoldedHalfBandWholeGroups (const float* taps, int length, float centreTap, int centreIndex, const float* signal, int count, float* out);
void computeFoldedFourPhases (const FirDotProducts::FoldedFourPhases& taps, const float* signal, int count, float* out);
// The peak estimates of the whole vectors of eight; returns how many samples they cover.
int estimatePeaksOfWholeVectors (float* samples, int numSamples, std::array<float, 2>& carry);
} // namespace EightLanes

namespace SixteenLanes
{
int computeFoldedHalfBandWholeGroups (const float* taps, int length, float centreTap, int centreIndex, const float* signal, int count, float* out);
void computeFoldedFourPhases (const FirDotProducts::FoldedFourPhases& taps, const float* signal, int count, float* out);
int estimatePeaksOfWholeVectors (float* samples, int numSamples, std::array<float, 2>& carry);
} // namespace SixteenLanes
} // namespace VectorKernels
#endif
