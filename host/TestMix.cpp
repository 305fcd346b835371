/*
 * Builds a stereo test signal sample by sample from functions of time plus seeded noise for the
 * hats, so equal arguments give equal buffers.
 */
#include "TestMix.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

float kick (double t)
{
    // The frequency term starts at 140 and falls towards 50. The caller passes the time within the
    // beat, so the phase restarts at zero with each kick.
    const double sweep = 50.0 + 90.0 * std::exp (-t * 30.0);
    return (float) (std::sin (twoPi * sweep * t) * std::exp (-t * 7.0));
}

float bass (double t, double frequency)
{
    double value = 0.0;
    for (int harmonic = 1; harmonic <= 6; ++harmonic)
        value += std::sin (twoPi * frequency * harmonic * t) / (harmonic * harmonic);
    return (float) value;
}

float chord (double t, std::initializer_list<double> notes)
{
    double value = 0.0;
    for (double note : notes)
        value += std::sin (twoPi * note * t) + 0.3 * std::sin (twoPi * note * 2.003 * t);
    return (float) (value / notes.size());
}
} // namespace

juce::AudioBuffer<float> makeTestMix (double sampleRate, double seconds)
{
    const int numSamples = (int) (sampleRate * seconds);
    juce::AudioBuffer<float> mix (2, numSamples);
    juce::Random random (1234);

    const double beat = 0.5;
    const double bassNotes[] = { 55.0, 55.0, 73.42, 65.41 };
    float hatState = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sampleRate;
        const double inBeat = std::fmod (t, beat);
        // A bar lasts 2 s and the four notes repeat after 8 s: at t = 5 the index is 2, which
        // picks 73.42.
        const int bar = (int) (t / (4 * beat)) % 4;
        const double inEighth = std::fmod (t, beat / 2);

        const float k = 0.9f * kick (inBeat);
        const float b = 0.35f * bass (t, bassNotes[bar]) * (float) std::exp (-inBeat * 2.0);
        const float c = 0.18f * chord (t, { 220.0, 277.18, 329.63 });
        const float white = random.nextFloat() * 2.0f - 1.0f;
        // Subtracting the previous sample thins out the low end of the noise.
        const float hat = white - hatState;
        hatState = white;
        const float h = 0.12f * hat * (float) std::exp (-inEighth * 60.0);

        // Swings between 0.2 and 0.8 in 4 s; the chord's left and right shares add up to one.
        const float pan = (float) (0.5 + 0.3 * std::sin (twoPi * 0.25 * t));
        mix.setSample (0, i, 0.5f * (k + b + c * (1.0f - pan) + h * 0.7f));
        mix.setSample (1, i, 0.5f * (k + b + c * pan + h * 1.0f));
    }
    return mix;
}
