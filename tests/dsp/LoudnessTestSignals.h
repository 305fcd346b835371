/*
 * Generates repeatable test signals and measures them in two ways, with the project's own meter
 * and with libebur128 as the reference. The generators turn seconds into frames through framesIn
 * and, where they take a level in dB, turn it into a gain through gainOf; they return a finished
 * buffer. Then measure feeds such a buffer to an Ebu128LoudnessMeter in 50 ms steps and keeps a
 * reading per step, while referenceLoudness hands the whole buffer to the library at once. No
 * state is shared between calls: noise depends on the seed passed in.
 */
#pragma once

#include <cmath>
#include <vector>

#include <ebur128.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/Ebu128LoudnessMeter.h"

// Signals and measuring helpers shared by the loudness tests.
namespace loudness_test
{
// A marker as well as a level: gainOf turns it and anything below it into a gain of exactly 0.
constexpr double silent = -1000.0;
constexpr double twoPi = 6.283185307179586;

struct Segment
{
    double seconds;
    double dbfs; // peak level of the sine, or silent
};

// -20 dB gives 0.1 and 0 dB gives 1, the peak of a full-scale sine.
inline double gainOf (double dbfs) { return dbfs <= silent ? 0.0 : std::pow (10.0, dbfs / 20.0); }

// Rounds to the nearest frame, so a length such as 512.0 / 48000.0 s gives 512 even if the product
// lands just below it.
inline int framesIn (double seconds, double sampleRate) { return (int) std::lround (seconds * sampleRate); }

// Sine segments, the same in every channel, with continuous phase.
inline juce::AudioBuffer<float> toneSequence (double sampleRate, const std::vector<Segment>& segments,
                                              int numChannels = 2, double frequency = 1000.0)
{
    // Adds up the rounded segment lengths, just as the loop below consumes them. Rounding the
    // summed seconds instead could differ by a frame and let position run past the buffer.
    int total = 0;
    for (const auto& segment : segments)
        total += framesIn (segment.seconds, sampleRate);

    juce::AudioBuffer<float> signal (numChannels, total);
    int position = 0;
    for (const auto& segment : segments)
    {
        const double gain = gainOf (segment.dbfs);
        // The sine is computed from position, which runs on across segments, and not from i. A
        // level change therefore brings no phase jump.
        for (int i = 0, n = framesIn (segment.seconds, sampleRate); i < n; ++i, ++position)
        {
            const auto value = (float) (gain * std::sin (twoPi * frequency * position / sampleRate));
            for (int channel = 0; channel < numChannels; ++channel)
                signal.setSample (channel, position, value);
        }
    }
    return signal;
}

// One 1 kHz sine per channel, each at its own level.
inline juce::AudioBuffer<float> channelTones (double sampleRate, double seconds, const std::vector<double>& channelDbfs)
{
    const int frames = framesIn (seconds, sampleRate);
    // The list of levels sets the channel count. All tones start at phase 0, so the channels
    // differ in level alone.
    juce::AudioBuffer<float> signal ((int) channelDbfs.size(), frames);
    for (int channel = 0; channel < signal.getNumChannels(); ++channel)
    {
        const double gain = gainOf (channelDbfs[(size_t) channel]);
        for (int i = 0; i < frames; ++i)
            signal.setSample (channel, i, (float) (gain * std::sin (twoPi * 1000.0 * i / sampleRate)));
    }
    return signal;
}

inline juce::AudioBuffer<float> whiteNoise (double sampleRate, double seconds, int numChannels, double gain, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> signal (numChannels, framesIn (seconds, sampleRate));
    // One generator fills the channels one after the other, so they carry different noise, with
    // values between -gain and gain. Changing the length also changes what the second channel
    // gets.
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            signal.setSample (channel, i, (float) (gain * (2.0 * random.nextDouble() - 1.0)));
    return signal;
}

// Paul Kellet's economy pink filter over white noise.
inline juce::AudioBuffer<float> pinkNoise (double sampleRate, double seconds, int numChannels, double gain, int seed)
{
    // White noise at full scale; gain is applied after the filter, so it scales the result but is
    // no peak limit.
    auto signal = whiteNoise (sampleRate, seconds, numChannels, 1.0, seed);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        // Fresh state per channel, so nothing leaks from the end of one into the start of the
        // next. Three one-pole low-passes with slow to fast decay add up to a slope that
        // approximates pink noise.
        double b0 = 0, b1 = 0, b2 = 0;
        for (int i = 0; i < signal.getNumSamples(); ++i)
        {
            const double white = signal.getSample (channel, i);
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            signal.setSample (channel, i, (float) (gain * (b0 + b1 + b2 + white * 0.1848) / 4.0));
        }
    }
    return signal;
}

// Exponential sweep from low to high over the whole length.
inline juce::AudioBuffer<float> logSweep (double sampleRate, double seconds, int numChannels, double dbfs,
                                          double low = 20.0, double high = 20000.0)
{
    const int frames = framesIn (seconds, sampleRate);
    // The frequency is low * exp (rate * t) and reaches high at t = seconds. From 20 to 20000 Hz
    // in 10 s the rate is ln (1000) / 10 = 0.69 per second.
    const double rate = std::log (high / low) / seconds;
    juce::AudioBuffer<float> signal (numChannels, frames);
    for (int i = 0; i < frames; ++i)
    {
        const double t = i / sampleRate;
        // The integral of the frequency over time; using frequency times t as the phase would
        // sweep too fast. It divides by rate, so low and high must differ.
        const double phase = twoPi * low * (std::exp (rate * t) - 1.0) / rate;
        // Neighbouring channels are half a radian apart, so they are related but not identical.
        for (int channel = 0; channel < numChannels; ++channel)
            signal.setSample (channel, i, (float) (gainOf (dbfs) * std::sin (phase + channel * 0.5)));
    }
    return signal;
}

// Notes with harmonics and decaying envelopes over a bass line and noise
// hits, panned apart, with a quiet section and a loud one: programme-like
// level changes for the gates.
inline juce::AudioBuffer<float> musicLike (double sampleRate, double seconds, int numChannels, int seed)
{
    juce::Random random (seed);
    const int frames = framesIn (seconds, sampleRate);
    juce::AudioBuffer<float> signal (numChannels, frames);
    // Notes are summed with addSample, so the buffer has to start from zero.
    signal.clear();
    const double beat = 0.25;
    const double scale[] = { 220.0, 246.9, 261.6, 293.7, 329.6, 392.0, 440.0 };

    for (double start = 0.0; start < seconds; start += beat)
    {
        // Sections of 4 s alternate, quiet first. 0.25 against 0.03 is a step of 18.4 dB, more
        // than the 10 LU of the relative gate.
        const bool loudSection = std::fmod (start, 8.0) >= 4.0;
        const double level = loudSection ? 0.25 : 0.03;
        const double pitch = scale[random.nextInt (7)] * (random.nextBool() ? 1.0 : 2.0);
        const double bass = scale[random.nextInt (7)] / 4.0;
        const float pan = random.nextFloat();
        const int first = framesIn (start, sampleRate);
        // A note lasts two beats, 0.5 s, and so overlaps the one that follows; the last ones are
        // cut at the buffer's end.
        const int last = std::min (frames, framesIn (start + 2.0 * beat, sampleRate));
        for (int i = first; i < last; ++i)
        {
            const double t = (i - first) / sampleRate;
            const double envelope = std::exp (-6.0 * t);
            double note = 0.0;
            for (int harmonic = 1; harmonic <= 6; ++harmonic)
                note += std::sin (twoPi * pitch * harmonic * t) / harmonic;
            // The common envelope is applied to this too, so the bass falls with exp (-9 t) in
            // all.
            const double low = 0.8 * std::sin (twoPi * bass * t) * std::exp (-3.0 * t);
            const double hit = t < 0.03 ? 0.5 * (2.0 * random.nextDouble() - 1.0) : 0.0;
            for (int channel = 0; channel < numChannels; ++channel)
            {
                // Mono takes the note whole. Otherwise the first channel gets 1 - pan and the
                // others pan, while bass and hits stay centred.
                const double side = numChannels == 1 ? 1.0 : (channel == 0 ? 1.0 - pan : pan);
                signal.addSample (channel, i, (float) (level * envelope * (note * side + low + hit)));
            }
        }
    }
    return signal;
}

// The meter's readings after every bin of 50 ms (the rates used here all give
// 50 ms bins), with the integrated value at the end.
struct Readings
{
    std::vector<float> shortTerm, momentary;
    float integrated = -300.0f;

    // A reading describes the end of its bin: index 0 is at 0.05 s, index 59 at 3 s.
    static double secondsAt (size_t reading) { return 0.05 * (double) (reading + 1); }

    float maxShortTermBetween (double from, double to) const { return maxBetween (shortTerm, from, to); }
    float maxMomentaryBetween (double from, double to) const { return maxBetween (momentary, from, to); }

private:
    // The range excludes from and includes to, so adjoining ranges don't share a reading. With no
    // reading inside, the result is -300.
    static float maxBetween (const std::vector<float>& values, double from, double to)
    {
        float highest = -300.0f;
        for (size_t i = 0; i < values.size(); ++i)
            if (secondsAt (i) > from && secondsAt (i) <= to)
                highest = std::max (highest, values[i]);
        return highest;
    }
};

inline Readings measure (juce::AudioBuffer<float>& signal, double sampleRate)
{
    const int bin = (int) (sampleRate / 20.0);
    Ebu128LoudnessMeter meter;
    meter.prepareToPlay (sampleRate, signal.getNumChannels(), bin, 20);

    Readings readings;
    for (int start = 0; start < signal.getNumSamples(); start += bin)
    {
        const int length = std::min (bin, signal.getNumSamples() - start);
        // Refers to the signal's own samples without copying them, which is why measure takes a
        // non-const buffer.
        juce::AudioBuffer<float> chunk (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        meter.processBlock (chunk);
        // A shorter last chunk still reaches the meter and the integrated value, but gets no
        // reading, since secondsAt counts in whole bins.
        if (length == bin)
        {
            readings.shortTerm.push_back (meter.getShortTermLoudness());
            readings.momentary.push_back (meter.getMomentaryLoudness());
        }
    }
    readings.integrated = meter.getIntegratedLoudness();
    return readings;
}

struct Reference
{
    double integrated = 0.0, shortTermAtEnd = 0.0;
};

// libebur128's values for the same signal.
inline Reference referenceLoudness (const juce::AudioBuffer<float>& signal, double sampleRate)
{
    const int channels = signal.getNumChannels();
    std::vector<float> interleaved ((size_t) (channels * signal.getNumSamples()));
    for (int i = 0; i < signal.getNumSamples(); ++i)
        for (int channel = 0; channel < channels; ++channel)
            interleaved[(size_t) (i * channels + channel)] = signal.getSample (channel, i);

    auto* state = ebur128_init ((unsigned) channels, (unsigned long) sampleRate, EBUR128_MODE_I | EBUR128_MODE_S);
    ebur128_add_frames_float (state, interleaved.data(), (size_t) signal.getNumSamples());
    Reference reference;
    // For a signal that is silent throughout, the library gives negative infinity and not the
    // meters' -300.
    ebur128_loudness_global (state, &reference.integrated);
    ebur128_loudness_shortterm (state, &reference.shortTermAtEnd);
    ebur128_destroy (&state);
    return reference;
}
} // namespace loudness_test
