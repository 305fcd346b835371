#pragma once

#include <juce_dsp/juce_dsp.h>

// Memoryless waveshaper with a dry/wet mix: curves 0 (Type A), 1 (Type B),
// 2 (Type C); any other curve type is a hard clip at +-1.
class SoftSaturation
{
public:
    SoftSaturation() = default;

    void process (juce::dsp::AudioBlock<float>& block, float mix) const;

    // The curve value of one sample, before the mix.
    float shape (float x) const;

    int curveType = 2;
    double atanDrive = 5.0;
    double atanKneeCentre = 0.6;
    double atanKneeWidth = 0.1;
    double powerKneeSteepness = 1.5;
    double powerKneeCentre = 0.79;

private:
    template <typename Curve>
    static void shapeBlock (juce::dsp::AudioBlock<float>& block, float mix, Curve curve);

    void shapeTypeABlock (juce::dsp::AudioBlock<float>& block, float mix) const;
    void kneeExponents (const float* x, double* u, double* exponents, int count) const;
    static void mixOddCurves (float* data, const double* curves, int count, float mix, float dry);
    float typeA (float x) const;
    static float typeB (float x);
    float typeC (float x) const;
    double powerCurve (double u) const;
    // The curve given e^(-(u - centre) x steepness).
    static double powerCurveWith (double u, double kneeExponential);
    // In place: each knee exponential becomes the curve of its u.
    static void powerCurvesWith (const double* u, double* kneeExponentialsToCurves, int count);
    static double tanhCurve (double x);
    double atanCurve (double u) const;
    static float hardClip (float x);
    static void hardClipBlock (juce::dsp::AudioBlock<float>& block, float mix);
};
