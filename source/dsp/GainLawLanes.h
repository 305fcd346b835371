#pragma once

// The gain computer's element-wise steps over a piece. Where the processor has
// AVX2 four values go through at once with the same operations in the same
// order, so every result is bit for bit the one-at-a-time form's.
namespace GainLawLanes
{
struct Law
{
    double thresholdDb, kneeDb, share, rangeDb;
};

// out[i] := |x[i]| in double.
void magnitudes (const float* x, double* out, int n);

// With o := levelDb[i] - threshold, y := (o + knee / 2)^2 / (2 knee) inside a
// knee wider than 0, else max(0, o): over[i] := o, reduction[i] := share x y,
// limited[i] := max(-range, reduction[i]). over may be levelDb.
void reductions (const double* levelDb, const Law& law, double* over, double* reduction, double* limited, int n);

// The ratio boost: with o := over[i] (levels less the threshold) and p := boost[i]
// (2^(-o / (6 ln 2)), given), above the threshold the ratio is
// (1000 - ratio) x amount x (1 - p) + ratio held to ratio .. max(ratio, 1000)
// and the share 1 - 1 / that ratio; reduction and limited as above.
void boostedReductions (const double* over, const double* boost, const Law& law, double ratio, double amount, double* reduction,
                        double* limited, int n);

// gain[i] := 0 where reduction[i] <= -100 dB, else unchanged.
void silenceDeepReductions (const double* reduction, double* gain, int n);

// negated[i] := -(envelope[i] x (1 - mix) + mix x linearDb[i] - makeupDb).
void negatedReductions (const double* envelope, const double* linearDb, double mix, double makeupDb, double* negated, int n);

// divisors[i] := 1 / max(1e-10, gain[i]) in float, with gain 0 where -negated[i] >= 100 dB.
void divisorsOfGains (const double* negated, const double* gain, float* divisors, int n);

// Groups of four values, each at most quietAtMost, are quiet. The other groups
// move to the front in their order, each to a multiple of four, followed by the
// last n % 4 values, so every value keeps its place in a group or in the remainder.
// loud[g] tells whether group g moved. Returns how many values are at the front.
int gatherLoudGroups (double* values, int n, double quietAtMost, bool* loud);

// Undoes gatherLoudGroups on count lanes of results: the front's groups and remainder
// go back to their places and lane k's quiet groups are filled with quietValues[k].
void scatterLoudGroups (double* const* lanes, const double* quietValues, int count, int n, const bool* loud, int front);

// atRest[g] := whether the eight values of group g of a are bit for bit restA
// and, where b is given, those of b restB (-0 differs from +0), for n / 8 groups.
void markRestGroups (const double* a, double restA, const double* b, double restB, int n, bool* atRest);

// The same one value at a time, whatever the processor.
void magnitudesScalar (const float* x, double* out, int n);
void reductionsScalar (const double* levelDb, const Law& law, double* over, double* reduction, double* limited, int n);
void boostedReductionsScalar (const double* over, const double* boost, const Law& law, double ratio, double amount, double* reduction,
                              double* limited, int n);
void silenceDeepReductionsScalar (const double* reduction, double* gain, int n);
void negatedReductionsScalar (const double* envelope, const double* linearDb, double mix, double makeupDb, double* negated, int n);
void divisorsOfGainsScalar (const double* negated, const double* gain, float* divisors, int n);
int gatherLoudGroupsScalar (double* values, int n, double quietAtMost, bool* loud);
void scatterLoudGroupsScalar (double* const* lanes, const double* quietValues, int count, int n, const bool* loud, int front);
void markRestGroupsScalar (const double* a, double restA, const double* b, double restB, int n, bool* atRest);
} // namespace GainLawLanes
