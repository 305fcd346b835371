#pragma once

#include <vector>

// Dot products of the FIR filters that run at every sample: the half-band
// stages of the oversamplers and the true-peak interpolation.
namespace FirDotProducts
{
// The instruction sets the kernels have a form for, in order. The plain calls
// take the best one this processor and its operating system run; the others
// can be asked for by name, up to that one.
enum class Path
{
    scalar,
    avx2,
    avx512
};
Path bestPath();

// One stage of half-band upsampling: out[2 i] := a palindromic filter's
// (taps[length - 1 - j] = taps[j]) dot product with signal[i .. i + length - 1],
// folded on its mirror images (the sum over j < length / 2 of taps[j] x
// (signal[i + j] + signal[i + length - 1 - j]), plus the middle tap's product for
// an odd length), the pairs summed in four interleaved partial sums (pair j into
// sum j mod 4, the pairs past the last whole group and the middle into sum 0)
// added pairwise; out[2 i + 1] :=
// centreTap x signal[i + centreIndex], or 0 for a negative centreIndex. Each
// even output is within gamma (floor (length / 8) + 7) x the sum of
// |taps[j] x signal[i + j]| plus (length + 4) x the smallest denormal,
// gamma (k) = k 2^-24 / (1 - k 2^-24): fused multiply-adds sixteen (AVX-512) or
// eight (AVX2) outputs at once, the same outputs on both (the last ones with
// the same fused steps one at a time, so an output never depends on where the
// block starts), separate products and sums on the scalar path.
void computeFoldedHalfBand (const float* taps, int length, float centreTap, int centreIndex, const float* signal, int count, float* out);
void computeFoldedHalfBandOn (Path path, const float* taps, int length, float centreTap, int centreIndex, const float* signal, int count, float* out);

// A symmetric filter of 4 (n - 1) + 1 taps split into four phases of n taps,
// phase p's tap j being filter[4 (n - 1 - j) + p] (0 past the end), and folded
// on its mirror images: phase 0 weighs x[j] and x[n - 1 - j] alike, phase 2
// x[j] and x[n - j], and phase 3 is phase 1 reversed (x[j] weighed as phase 1
// weighs x[n - j]). So each output needs one multiply-add per pair of inputs.
// Step q of a window x holds four coefficients: phase 0's on x[q] + x[n - 1 - q];
// phase 2's, and half of phase 1 plus phase 3, on x[q + 1] + x[n - 1 - q]; half of
// phase 1 minus phase 3 on x[q + 1] - x[n - 1 - q]. A pair of one input has half
// its tap, a step past a phase's last pair zero. Computed in double, then rounded.
struct FoldedFourPhases
{
    int tapsPerPhase = 0;
    std::vector<float> coefficients;
    int steps() const { return (int) coefficients.size() / 4; }
    // The steps in four runs: few enough roundings on the way for a tight
    // bound, and no cost, as every run is a chain from zero in registers.
    int runLength() const { return (steps() + 3) / 4; }
};

// Allocates; n at least 2.
FoldedFourPhases foldFourPhases (const double* filter, int tapsPerPhase);

// Phase p of output i to out[4 i + p], against signal[i .. i + n - 1]. Each
// output sums its steps in four runs of m = ceil (ceil (n / 2) / 4), every run
// one chain from zero, and adds the runs pairwise; phases 1 and 3 are the sum
// and the difference of their two folded sums. With a, b the exact taps of the
// filter and x the window, each output is within gamma (k) x M + (n + 12) x the
// smallest denormal, gamma (k) = k u / (1 - k u), u = 2^-24: phases 0 and 2 with
// k = m + 4 and M the sum of |a[j] x[j]|; phases 1 and 3 with k = m + 5 and M
// the sum of max (|a1[j]|, |a3[j]|) |x[j]|. Fused multiply-adds eight (AVX2) or
// sixteen (AVX-512) outputs at once, every lane the same steps in the same
// order, so the two give the same outputs, each the same wherever the run of
// outputs starts; separate products and sums on the scalar path: the same bound.
void computeFoldedFourPhases (const FoldedFourPhases& taps, const float* signal, int count, float* out);
void computeFoldedFourPhasesOn (Path path, const FoldedFourPhases& taps, const float* signal, int count, float* out);

// A symmetric filter's form: out[i x stride] := the sum, in one running sum from
// k = 0 up in steps of 2 below half, of (signal[i + k / 2] + signal[i + half - k / 2]) x fir[k].
// Eight outputs at once on AVX2, bit for bit the one-at-a-time sums.
void symmetricPairs (const float* fir, int half, const float* signal, int count, float* out, int stride);
void symmetricPairsScalar (const float* fir, int half, const float* signal, int count, float* out, int stride);
} // namespace FirDotProducts
