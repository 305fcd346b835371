#pragma once

// FastMath's log2 and exp2 over whole arrays. Where the processor has AVX2,
// four values go through at once (eight with AVX-512) with the same tables and
// the same operations in the same order (no fused multiply-add), so every result
// is bit for bit FastMath's; elsewhere the arrays go through FastMath itself.
namespace BlockMath
{
// out[i] := 20 log10 in[i], at least floorDb, and floorDb for in[i] <= 0 (out may be in).
void gainToDecibelsFloored (const double* in, double* out, int n, double floorDb);
// out[i] := 10^(in[i] / 20) (out may be in).
void decibelsToGain (const double* in, double* out, int n);

// out[i] := 2^in[i] (out may be in).
void exp2 (const double* in, double* out, int n);

// out[i] := sqrt (in[i]), correctly rounded as std::sqrt gives it (out may be in).
void squareRoots (const double* in, double* out, int n);

// The same with shorter series on the vector unit, for values no recurrence
// feeds back: decibels within 1e-9 dB, gains within 1e-9 relative (floor,
// zeros, denormals, inf and NaN as above).
// Eight at a time, they give the four-lane forms' values bit for bit.
void gainToDecibelsFlooredClose (const double* in, double* out, int n, double floorDb);
void decibelsToGainClose (const double* in, double* out, int n);
// The close forms four values at a time, whatever wider unit the processor has.
void gainToDecibelsFlooredCloseFourLanes (const double* in, double* out, int n, double floorDb);
void decibelsToGainCloseFourLanes (const double* in, double* out, int n);

// Single-precision forms (AVX2 with FMA, eight values at once) for values that
// end in float and feed nothing back: decibels within 1e-6 dB, floored as
// above; reciprocal gains within 1.2e-7 relative (two units in float's last
// place). A group of eight with a value outside float's normal range goes
// through the double forms, as does everything without FMA.
void gainToDecibelsFlooredSingle (const double* in, double* out, int n, double floorDb);
// out[i] := (float) (1 / 10^(in[i] / 20)), and silentValue where in[i] is
// at most silentAtOrBelowDb or NaN (decided on the double value).
void decibelsToReciprocalGainSingle (const double* in, float* out, int n, double silentAtOrBelowDb, float silentValue);

// The same through FastMath one value at a time, whatever the processor.
void gainToDecibelsFlooredScalar (const double* in, double* out, int n, double floorDb);
void decibelsToGainScalar (const double* in, double* out, int n);
void decibelsToReciprocalGainScalar (const double* in, float* out, int n, double silentAtOrBelowDb, float silentValue);
void exp2Scalar (const double* in, double* out, int n);
void squareRootsScalar (const double* in, double* out, int n);

bool usesVectorUnit();
// AVX2 and fused multiply-adds both, for the kernels built on the fused step.
bool usesFusedMultiplyAdd();
// AVX-512F with the operating system's support, for the kernels sixteen lanes wide.
bool usesAvx512();
} // namespace BlockMath
