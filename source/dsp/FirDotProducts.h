#pragma once

// out[i x stride] := the dot product of taps with signal[i .. i + length - 1],
// for i in 0 .. count - 1, summed in Lanes interleaved partial sums (tap j into
// sum j mod Lanes, the taps past the last whole group into sum 0) and added
// pairwise. Where the processor has AVX2 eight outputs are computed at once,
// each with exactly the same operations in the same order, so the results are
// the one-at-a-time loop's bit for bit.
namespace FirDotProducts
{
template <int Lanes>
void compute (const float* taps, int length, const float* signal, int count, float* out, int stride);

// The same one output at a time, whatever the processor.
template <int Lanes>
void computeScalar (const float* taps, int length, const float* signal, int count, float* out, int stride);

// The same sums with every product added by a fused multiply-add where the
// processor has one (AVX2 and FMA, eight outputs at once, the outputs past the
// last group with the same fused steps one at a time, so an output never
// depends on where the block starts); elsewhere computeScalar's sums. Either is
// within (length / Lanes + Lanes) x 2^-24 of the sum of |taps[j] x signal[i + j]|
// of the exact dot product, plus one denormal step per product.
template <int Lanes>
void computeFused (const float* taps, int length, const float* signal, int count, float* out, int stride);
bool fusesMultiplyAdd();

// Four filters of length taps against the same signal, phase p of output i to
// out[4 i + p]. With fused multiply-adds each output sums its taps in four runs
// of ceil (length / 4) fused steps from zero, added pairwise: within
// (ceil (length / 4) + 2) x 2^-24 of the sum of |taps[p][j] x signal[i + j]|,
// plus one denormal step per product; elsewhere computeScalar's sums. Either is
// within computeFused's bound.
void computeFusedFourPhases (const float* const* taps, int length, const float* signal, int count, float* out);

// A symmetric filter's form: out[i x stride] := the sum, in one running sum from
// k = 0 up in steps of 2 below half, of (signal[i + k / 2] + signal[i + half - k / 2]) x fir[k].
// Eight outputs at once on AVX2, bit for bit the one-at-a-time sums.
void symmetricPairs (const float* fir, int half, const float* signal, int count, float* out, int stride);
void symmetricPairsScalar (const float* fir, int half, const float* signal, int count, float* out, int stride);
} // namespace FirDotProducts
