/*
 * Shapes audio in place through one of four curves and blends the result with the dry input. The
 * block path reads curveType once per call: Type A runs in short pieces through separate passes
 * for exponents, exponentials, curves and mix, the hard clip has its own vector loop, and the
 * other two go sample by sample. The single-sample path makes the same choice without the mix.
 * Where SSE2 is available the vector loops take the full groups and a scalar loop finishes the
 * remainder.
 */
#include "SoftSaturation.h"

#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

#include "dsp/BlockMath.h"
#include "dsp/FastMath.h"

namespace
{
constexpr double twoOverPi = 0.6366197723675814;
constexpr double log2OfE = 1.4426950408889634;

double expOf (double x)
{
    // e^x is 2^(x log2(e)), which lets the base-2 exponential serve for every curve here.
    return FastMath::exp2 (x * log2OfE);
}

// tanh(x) for x >= 0 through one exponential.
double tanhOfPositive (double x)
{
    // At x = 0 this is 1 - 2 / 2 = 0, and it rises towards 1 as the exponential grows.
    return 1.0 - 2.0 / (expOf (2.0 * x) + 1.0);
}

// Curves 0 and 2 are odd: the positive half mirrored.
template <typename Half>
double odd (double x, Half half)
{
    // Zero and NaN fail the comparison and take the negated branch. The vector loops make the same
    // choice, so a change here has to be made there too.
    return x > 0.0 ? half (x) : -half (-x);
}
} // namespace

// The curve is a template parameter, so each one can be inlined into the loop. It works on one
// sample at a time, and the sample is read before it is overwritten because the dry part still
// needs it.
template <typename Curve>
void SoftSaturation::shapeBlock (juce::dsp::AudioBlock<float>& block, float mix, Curve curve)
{
    const auto channels = block.getNumChannels();
    const auto samples = block.getNumSamples();
    const auto dry = 1.0f - mix;
    for (size_t i = 0; i < samples; ++i)
    {
        for (size_t ch = 0; ch < channels; ++ch)
        {
            auto* data = block.getChannelPointer (ch);
            const auto x = data[i];
            data[i] = curve (x) * mix + x * dry;
        }
    }
}

void SoftSaturation::process (juce::dsp::AudioBlock<float>& block, float mix) const
{
    // At mix 0 every curve gives back its input.
    if (block.getNumChannels() == 0 || block.getNumSamples() == 0 || mix == 0.0f)
        return;

    switch (curveType)
    {
        case 0: shapeTypeABlock (block, mix); break;
        case 1: shapeBlock (block, mix, typeB); break;
        // Type C needs the object for its atan settings, hence the lambda; Type B has fixed
        // constants and is static.
        case 2: shapeBlock (block, mix, [this] (float x) { return typeC (x); }); break;
        default: hardClipBlock (block, mix); break;
    }
}

// Type A a piece at a time: the knee's exponentials of a whole piece in one
// vector pass, the same values as the sample-by-sample curve.
void SoftSaturation::shapeTypeABlock (juce::dsp::AudioBlock<float>& block, float mix) const
{
    // Bounds the two stack arrays whatever the block size: 150 samples run as pieces of 64, 64 and
    // 22.
    constexpr int piece = 64;
    const auto dry = 1.0f - mix;
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        auto* data = block.getChannelPointer (ch);
        const auto samples = (int) block.getNumSamples();
        for (int start = 0; start < samples; start += piece)
        {
            const auto count = std::min (piece, samples - start);
            double u[piece], e[piece];
            kneeExponents (data + start, u, e, count);
            // The array e is reused at each stage: first exponents of 2, then their exponentials,
            // then the finished curve values. The calls must keep this order.
            BlockMath::exp2 (e, e, count);
            powerCurvesWith (u, e, count);
            mixOddCurves (data + start, e, count, mix, dry);
        }
    }
}

// u = |x| and the knee's exponent of 2, -(u - centre) x steepness x log2(e).
void SoftSaturation::kneeExponents (const float* x, double* u, double* exponents, int count) const
{
    int i = 0;
#if defined(__SSE2__)
    const auto centre = _mm_set1_pd (powerKneeCentre);
    const auto steepness = _mm_set1_pd (powerKneeSteepness);
    const auto toBase2 = _mm_set1_pd (log2OfE);
    const auto sign = _mm_set1_pd (-0.0);
    const auto zero = _mm_setzero_pd();
    for (; i + 2 <= count; i += 2)
    {
        // Loads just two floats (8 bytes) and widens them to double, so the last pair does not
        // read beyond the piece.
        const auto v = _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (x + i))));
        // x > 0 ? x : -x, as the scalar loop has it (so NaN and -0 keep its choice).
        const auto positive = _mm_cmpgt_pd (v, zero);
        // Picks v or its sign-flipped copy lane by lane through the comparison mask, in place of a
        // branch.
        const auto magnitude = _mm_or_pd (_mm_and_pd (positive, v), _mm_andnot_pd (positive, _mm_xor_pd (v, sign)));
        _mm_storeu_pd (u + i, magnitude);
        const auto exponent = _mm_mul_pd (_mm_mul_pd (_mm_xor_pd (_mm_sub_pd (magnitude, centre), sign), steepness), toBase2);
        _mm_storeu_pd (exponents + i, exponent);
    }
#endif
    // Takes the odd sample left over, or the whole piece without SSE2. The factors are multiplied
    // in the same order as above, so both loops round alike.
    for (; i < count; ++i)
    {
        u[i] = x[i] > 0.0f ? (double) x[i] : (double) -x[i];
        exponents[i] = -(u[i] - powerKneeCentre) * powerKneeSteepness * log2OfE;
    }
}

// data := (x > 0 ? curve : -curve) x mix + x x dry.
void SoftSaturation::mixOddCurves (float* data, const double* curves, int count, float mix, float dry)
{
    int i = 0;
#if defined(__SSE2__)
    const auto mixes = _mm_set1_ps (mix);
    const auto drys = _mm_set1_ps (dry);
    const auto sign = _mm_set1_ps (-0.0f);
    const auto zero = _mm_setzero_ps();
    for (; i + 4 <= count; i += 4)
    {
        const auto x = _mm_loadu_ps (data + i);
        // Two pairs of doubles are narrowed to float and joined, to line up with the four samples
        // in x. Narrowing comes before the mix, as in the scalar loop.
        const auto curve = _mm_movelh_ps (_mm_cvtpd_ps (_mm_loadu_pd (curves + i)), _mm_cvtpd_ps (_mm_loadu_pd (curves + i + 2)));
        const auto positive = _mm_cmpgt_ps (x, zero);
        const auto odd = _mm_or_ps (_mm_and_ps (positive, curve), _mm_andnot_ps (positive, _mm_xor_ps (curve, sign)));
        _mm_storeu_ps (data + i, _mm_add_ps (_mm_mul_ps (odd, mixes), _mm_mul_ps (x, drys)));
    }
#endif
    for (; i < count; ++i)
    {
        const auto x = data[i];
        const auto curve = (float) curves[i];
        data[i] = (x > 0.0f ? curve : -curve) * mix + x * dry;
    }
}

// The hard clip and its mix four samples at a time: minps (1, x) is
// x > 1 ? 1 : x and maxps (-1, that) the lower bound, NaN passing as it does.
void SoftSaturation::hardClipBlock (juce::dsp::AudioBlock<float>& block, float mix)
{
    const auto dry = 1.0f - mix;
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        auto* data = block.getChannelPointer (ch);
        const auto samples = (int) block.getNumSamples();
        int i = 0;
#if defined(__SSE2__)
        const auto one = _mm_set1_ps (1.0f);
        const auto minusOne = _mm_set1_ps (-1.0f);
        const auto mixes = _mm_set1_ps (mix);
        const auto drys = _mm_set1_ps (dry);
        for (; i + 4 <= samples; i += 4)
        {
            const auto x = _mm_loadu_ps (data + i);
            const auto clipped = _mm_max_ps (minusOne, _mm_min_ps (one, x));
            _mm_storeu_ps (data + i, _mm_add_ps (_mm_mul_ps (clipped, mixes), _mm_mul_ps (x, drys)));
        }
#endif
        for (; i < samples; ++i)
            data[i] = hardClip (data[i]) * mix + data[i] * dry;
    }
}

// Any curveType other than 0, 1 or 2 falls to the hard clip, as it does for blocks.
float SoftSaturation::shape (float x) const
{
    switch (curveType)
    {
        case 0: return typeA (x);
        case 1: return typeB (x);
        case 2: return typeC (x);
        default: return hardClip (x);
    }
}

float SoftSaturation::typeA (float x) const
{
    return (float) odd (x, [this] (double u) { return powerCurve (u); });
}

float SoftSaturation::typeB (float x)
{
    return (float) tanhCurve (x);
}

float SoftSaturation::typeC (float x) const
{
    return (float) odd (x, [this] (double u) { return atanCurve (u); });
}

double SoftSaturation::powerCurve (double u) const
{
    // The exponent is negative above the knee centre and positive below it, so the exponential
    // shrinks as u grows.
    return powerCurveWith (u, expOf (-(u - powerKneeCentre) * powerKneeSteepness));
}

double SoftSaturation::powerCurveWith (double u, double kneeExponential)
{
    // h is a logistic weight: near 0 well below the knee, 0.5 at its centre and near 1 above. It
    // fades from the steep 2.35 u line to min(1, u), with u - u^3.5 blended in between. At u =
    // 0.79 with the default centre, h = 0.5 and the result is (0.928 + 0.176) x 0.5 + 0.395, about
    // 0.947.
    const auto h = 1.0 / (1.0 + kneeExponential);
    const auto uToThreeAndAHalf = u * u * u * std::sqrt (u);
    return (2.35 * u * (1.0 - h) + (u - uToThreeAndAHalf) * h) * (1.0 - h) + std::min (1.0, u) * h;
}

// powerCurveWith two values at a time, the same operations in the same order
// (SSE2's square root, division and minimum are the scalar ones lane by lane).
void SoftSaturation::powerCurvesWith (const double* u, double* kneeExponentialsToCurves, int count)
{
    // The same array under a short name: each exponential is read before its curve value replaces
    // it.
    auto* e = kneeExponentialsToCurves;
    int i = 0;
#if defined(__SSE2__)
    const auto one = _mm_set1_pd (1.0);
    const auto slope = _mm_set1_pd (2.35);
    for (; i + 2 <= count; i += 2)
    {
        const auto v = _mm_loadu_pd (u + i);
        const auto h = _mm_div_pd (one, _mm_add_pd (one, _mm_loadu_pd (e + i)));
        const auto notH = _mm_sub_pd (one, h);
        const auto uToThreeAndAHalf = _mm_mul_pd (_mm_mul_pd (_mm_mul_pd (v, v), v), _mm_sqrt_pd (v));
        const auto knee = _mm_add_pd (_mm_mul_pd (_mm_mul_pd (slope, v), notH), _mm_mul_pd (_mm_sub_pd (v, uToThreeAndAHalf), h));
        // minpd gives its second operand unless the first is less: std::min (1.0, u).
        const auto curve = _mm_add_pd (_mm_mul_pd (knee, notH), _mm_mul_pd (_mm_min_pd (v, one), h));
        _mm_storeu_pd (e + i, curve);
    }
#endif
    for (; i < count; ++i)
        e[i] = powerCurveWith (u[i], e[i]);
}

// A line of slope 2 up to a magnitude of 0.25, then a tanh that bends towards +-1. At 0.25 both
// pieces give 0.5 with slope 2, so the join has no corner; the constants depend on each other. For
// x = 0.5 the result is 0.5 + 0.5 x tanh(1), about 0.881.
double SoftSaturation::tanhCurve (double x)
{
    if (x > 0.25)
        return 0.5 + 0.5 * tanhOfPositive (4.0 * x - 1.0);
    if (x > -0.25)
        return 2.0 * x;
    return -0.5 - 0.5 * tanhOfPositive (-4.0 * x - 1.0);
}

double SoftSaturation::atanCurve (double u) const
{
    const auto h = 1.0 / (1.0 + expOf (-(u - atanKneeCentre) / atanKneeWidth));
    return std::atan (atanDrive * u) * twoOverPi * h + 2.0 * u * (1.0 - h);
}

float SoftSaturation::hardClip (float x)
{
    return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
}
