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
} // namespace ClipDivisors
