#pragma once

// The main limiter's two clip paths over a run of samples y (the delayed
// signal) with the gain computer's divisors d:
//   compressor and clip: r := y / d (1 when d is 0 or not finite), v := r held to -1..1,
//     divisor y / v, overshoot max(0, r - v);
//   clip only: v := y held to -1..1, divisor y / v, overshoot max(0, |y| - |v|);
// a divisor is 1 where |v| < 1e-20 or v is not finite. Eight samples at once on
// AVX2 with the same operations, so bit for bit the one-at-a-time values.
namespace ClipDivisors
{
// divisors holds d and receives the first path's divisors; clips receives the second's.
void compute (const float* y, float* divisors, float* overshoots, float* clips, float* clipOvershoots, int n);
void computeScalar (const float* y, float* divisors, float* overshoots, float* clips, float* clipOvershoots, int n);

// The final divisors, in place of gains: g := (1 - blend) x gain + blend x clip;
// with two channels g' := (1 - link) x g + link x the louder g of the frame;
// divisor max(1, g'), 1 where g' is not finite. gain1 and clip1 are unused with one channel.
void finalDivisors (float* gain0, const float* clip0, float* gain1, const float* clip1, int channels, float blend, float link, int n);
void finalDivisorsScalar (float* gain0, const float* clip0, float* gain1, const float* clip1, int channels, float blend, float link, int n);

// The engaged first stage in the readout: b := firstStage[i] (1 when not finite
// or below 1e-6), readout[i] := max(1, b x readout[i]), 1 when not finite.
void addEngagedFirstStage (const float* firstStage, float* readout, int n);
void addEngagedFirstStageScalar (const float* firstStage, float* readout, int n);

// The true-peak form's division: a := |gain0[i]|, b := |gain1[i]|; with two channels
// x0[i] := x0[i] / max(1, (1 - link) x a + link x max(a, b)) and x1[i] likewise with b,
// with one x0[i] := x0[i] / max(1, a); a divisor is 1 where it is not finite.
void divideByLinked (float* x0, float* x1, const float* gain0, const float* gain1, int channels, float link, int n);
void divideByLinkedScalar (float* x0, float* x1, const float* gain0, const float* gain1, int channels, float link, int n);

// samples[i] := samples[i] x (1 / divisors[i]), or x 1 where the divisor is not above 1e-10.
void multiplyByReciprocals (float* samples, const float* divisors, int n);
void multiplyByReciprocalsScalar (float* samples, const float* divisors, int n);

// samples[i] := samples[i] / divisors[i].
void divide (float* samples, const float* divisors, int n);
} // namespace ClipDivisors
