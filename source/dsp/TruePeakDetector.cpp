/*
 * Upsamples a signal by four with a Kaiser-windowed sinc, then turns the oversampled samples, in
 * place, into peak magnitudes. The constructor designs the taps once; prepare sizes the
 * per-channel state and has to come before process, which gives an empty block until then. For
 * each channel process runs interpolate and then estimatePeaks, both writing to the shared output
 * buffer. The input history and the peak carry link one block to the next, so windows and
 * parabolas run on across block borders.
 */
#include "TruePeakDetector.h"

#include <algorithm>
#include <cmath>

#include "dsp/FirDotProducts.h"

#if defined(__x86_64__) || defined(__i386__)
  #include "dsp/VectorKernels.h"
  #define BRISOLT_TRUE_PEAK_AVX2 1
#endif

namespace
{
// 4 x 252 + 1 = 1009 taps. The odd length puts the centre on tap 504 = 4 x 126, a whole number of
// host samples, which is where latencySamples = 126 comes from.
constexpr int filterLength = TruePeakDetector::factor * (TruePeakDetector::tapsPerPhase - 1) + 1;
constexpr double passbandEnd = 0.911328;
constexpr double stopbandBegin = 1.0;
constexpr double attenuationDb = 168.6;

// Power series of the modified Bessel function: term is (x / 2)^k / k! and the sum adds its
// squares, built up step by step so that no factorial is formed.
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 60; ++k)
    {
        term *= x / (2.0 * k);
        sum += term * term;
    }
    return sum;
}

// Kaiser-windowed sinc at the oversampled rate, cut midway between the band
// edges (given as fractions of the host Nyquist), with the gain of the factor.
std::vector<double> designInterpolationFilter()
{
    const auto pi = juce::MathConstants<double>::pi;
    // In cycles per oversampled sample: the midpoint 0.955664 of Nyquist is 0.477832 cycles per
    // host sample, and a quarter of that, 0.119458, at four times the rate.
    const auto cutoff = 0.5 * (passbandEnd + stopbandBegin) * 0.5 / TruePeakDetector::factor;
    // Kaiser's formula for the window shape at attenuations above 50 dB, here about 17.6.
    const auto beta = 0.1102 * (attenuationDb - 8.7);
    const auto middle = 0.5 * (filterLength - 1);

    std::vector<double> taps ((size_t) filterLength);
    for (int i = 0; i < filterLength; ++i)
    {
        const auto d = i - middle;
        // The centre tap takes the sinc's limit, since the quotient would be 0 / 0 there.
        const auto ideal = d == 0.0 ? 2.0 * cutoff : std::sin (2.0 * pi * cutoff * d) / (pi * d);
        const auto r = d / middle;
        const auto window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
        // Each phase uses about a quarter of the taps, so without the factor the output would come
        // out at a quarter of the input's level.
        taps[(size_t) i] = TruePeakDetector::factor * ideal * window;
    }
    return taps;
}
} // namespace

// Output phase p of input n sums taps p, p + 4, ... against inputs n, n - 1, ...
TruePeakDetector::TruePeakDetector()
    : phaseTaps (FirDotProducts::foldFourPhases (designInterpolationFilter().data(), tapsPerPhase))
{
    static_assert (factor == 4, "the interpolation kernel computes four phases");
}

void TruePeakDetector::prepare (int numChannels, int maximumBlockSize)
{
    preparedBlockSize = std::max (0, maximumBlockSize);
    const auto channels = (size_t) std::max (0, numChannels);
    // Room for the 252 kept inputs plus one whole block, so interpolate does not allocate.
    history.assign (channels, std::vector<float> ((size_t) (tapsPerPhase - 1 + preparedBlockSize), 0.0f));
    peakCarry.assign (channels, { 0.0f, 0.0f });
    output.setSize ((int) channels, factor * preparedBlockSize);
    reset();
}

void TruePeakDetector::reset()
{
    for (auto& h : history)
        std::fill (h.begin(), h.end(), 0.0f);
    std::fill (peakCarry.begin(), peakCarry.end(), std::array<float, 2> { 0.0f, 0.0f });
    output.clear();
}

juce::dsp::AudioBlock<float> TruePeakDetector::process (const juce::dsp::AudioBlock<float>& input)
{
    const auto channels = std::min ((int) input.getNumChannels(), output.getNumChannels());
    // Capped at the prepared size, which is all that history and output have room for.
    const auto numSamples = std::min ((int) input.getNumSamples(), preparedBlockSize);
    if (channels <= 0 || numSamples <= 0)
        return {};

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* oversampled = output.getWritePointer (ch);
        interpolate (input.getChannelPointer ((size_t) ch), numSamples, ch, oversampled);
        estimatePeaks (oversampled, factor * numSamples, peakCarry[(size_t) ch]);
    }
    return juce::dsp::AudioBlock<float> (output).getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) (factor * numSamples));
}

// The history keeps the last tapsPerPhase - 1 inputs, oldest first, and the
// block goes in after them, so every output's window is one contiguous run.
void TruePeakDetector::interpolate (const float* input, int numSamples, int channel, float* oversampled)
{
    auto& h = history[(size_t) channel];
    constexpr int kept = tapsPerPhase - 1;
    std::copy (input, input + numSamples, h.begin() + kept);
    FirDotProducts::computeFoldedFourPhases (phaseTaps, h.data(), numSamples, oversampled);
    // Has to follow the filtering, which still needs the oldest inputs. A block shorter than 252
    // makes the ranges overlap; a forward copy handles that because the destination starts first.
    std::copy (h.begin() + numSamples, h.begin() + numSamples + kept, h.begin());
}

namespace
{
// With before 0.5, centre 1.0 and after 0.9 the curvature is -0.6 and the offset 0.333, so the
// vertex is 1.0 + 0.25 x 0.4 x 0.333 = 1.033. Without a strict turning point, as on a plateau, the
// result is the centre's magnitude.
void estimatePeaksScalar (float* samples, int numSamples, std::array<float, 2>& carry)
{
    auto before = carry[0];
    auto centre = carry[1];
    for (int m = 0; m < numSamples; ++m)
    {
        // Read before samples[m] is overwritten; before and centre hold raw inputs, not the peaks
        // already written.
        const auto after = samples[m];
        auto peak = std::abs (centre);
        const auto curvature = before - 2.0f * centre + after;
        const auto turning = (centre > before && centre > after) || (centre < before && centre < after);
        if (turning && curvature != 0.0f)
        {
            const auto offset = 0.5f * (before - after) / curvature;
            peak = std::max (peak, std::abs (centre - 0.25f * (before - after) * offset));
        }
        samples[m] = peak;
        before = centre;
        centre = after;
    }
    carry = { before, centre };
}
} // namespace

void TruePeakDetector::estimatePeaksOn (FirDotProducts::Path path, float* samples, int numSamples, std::array<float, 2>& carry)
{
    jassert (path <= FirDotProducts::bestPath());
#if BRISOLT_TRUE_PEAK_AVX2
    if (path != FirDotProducts::Path::scalar)
    {
        // The widest vectors first, then eight at a time, then one by one.
        auto done = path == FirDotProducts::Path::avx512 ? VectorKernels::SixteenLanes::estimatePeaksOfWholeVectors (samples, numSamples, carry) : 0;
        // Each stage picks up the carry the one before left. On AVX-512, 92 samples split into 80,
        // then 8, then 4 for the scalar loop.
        done += VectorKernels::EightLanes::estimatePeaksOfWholeVectors (samples + done, numSamples - done, carry);
        return estimatePeaksScalar (samples + done, numSamples - done, carry);
    }
#endif
    estimatePeaksScalar (samples, numSamples, carry);
}

void TruePeakDetector::estimatePeaks (float* samples, int numSamples, std::array<float, 2>& carry)
{
    estimatePeaksOn (FirDotProducts::bestPath(), samples, numSamples, carry);
}
