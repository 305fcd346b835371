// EBU Tech 3341 minimum-requirement cases that can be synthesised (1 kHz
// sines; the programme cases 7 and 8 cannot), and agreement with libebur128.
#include <functional>

#include <gtest/gtest.h>

#include "LoudnessTestSignals.h"

using namespace loudness_test;

namespace
{
constexpr double tolerance = 0.1;
const double sampleRates[] = { 44100.0, 48000.0, 96000.0 };

std::vector<Segment> repeated (const std::vector<Segment>& period, int times)
{
    std::vector<Segment> segments;
    for (int i = 0; i < times; ++i)
        segments.insert (segments.end(), period.begin(), period.end());
    return segments;
}

// The signal is stored as a function of the sample rate, so one table row can be synthesised anew
// at each rate; expected is the integrated loudness in LUFS.
struct IntegratedCase
{
    const char* name;
    std::function<juce::AudioBuffer<float> (double)> signal;
    double expected;
};

// Case 3 needs the relative gate: 60 s at -23 and 20 s at -36 average to about -24.2 LUFS, which
// puts the gate at -34.2 and drops the -36 parts. In case 5 nothing is gated, and 40 s at -26 with
// 20.1 s at -20 average to -23.0. Case 6 depends on the surround weight of 1.41: the weighted
// powers sum to about 0.00997, against 0.01002 for two channels at -23.
const IntegratedCase integratedCases[] = {
    { "case 1: -23 dBFS, 20 s", [] (double fs) { return toneSequence (fs, { { 20.0, -23.0 } }); }, -23.0 },
    { "case 2: -33 dBFS, 20 s", [] (double fs) { return toneSequence (fs, { { 20.0, -33.0 } }); }, -33.0 },
    { "case 3: -36/-23/-36 dBFS", [] (double fs) { return toneSequence (fs, { { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 } }); }, -23.0 },
    { "case 4: -72/-36/-23/-36/-72 dBFS",
      [] (double fs) { return toneSequence (fs, { { 10.0, -72.0 }, { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 }, { 10.0, -72.0 } }); },
      -23.0 },
    { "case 5: -26/-20/-26 dBFS", [] (double fs) { return toneSequence (fs, { { 20.0, -26.0 }, { 20.1, -20.0 }, { 20.0, -26.0 } }); }, -23.0 },
    { "case 6: L R C Ls Rs at -28 -28 -24 -30 -30 dBFS",
      [] (double fs) { return channelTones (fs, 20.0, { -28.0, -28.0, -24.0, -30.0, -30.0 }); }, -23.0 },
};

struct ConstantCase
{
    const char* name;
    std::function<juce::AudioBuffer<float> (double)> signal;
    bool shortTerm; // else momentary
    // Readings before this time are skipped, because the window may still reach back past the
    // start of the signal.
    double settledAfterSeconds;
    double expected;
};

// Cases 9 and 12 alternate two levels with a period equal to the window, 3 s or 0.4 s, so a full
// window holds one whole period wherever it starts. For case 9 that is (1.34 * 0.01 + 1.66 *
// 0.001) / 3 = 0.00502, or -23.0 dB. A window of another length would make the readings ripple.
const ConstantCase constantCases[] = {
    { "case 1 short-term", [] (double fs) { return toneSequence (fs, { { 20.0, -23.0 } }); }, true, 3.0, -23.0 },
    { "case 1 momentary", [] (double fs) { return toneSequence (fs, { { 20.0, -23.0 } }); }, false, 1.0, -23.0 },
    { "case 2 short-term", [] (double fs) { return toneSequence (fs, { { 20.0, -33.0 } }); }, true, 3.0, -33.0 },
    { "case 2 momentary", [] (double fs) { return toneSequence (fs, { { 20.0, -33.0 } }); }, false, 1.0, -33.0 },
    { "case 9: 1.34 s at -20, 1.66 s at -30 dBFS, five times",
      [] (double fs) { return toneSequence (fs, repeated ({ { 1.34, -20.0 }, { 1.66, -30.0 } }, 5)); }, true, 3.0, -23.0 },
    { "case 12: 0.18 s at -20, 0.22 s at -30 dBFS, 25 times",
      [] (double fs) { return toneSequence (fs, repeated ({ { 0.18, -20.0 }, { 0.22, -30.0 } }, 25)); }, false, 1.0, -23.0 },
};
} // namespace

TEST (Ebu128Conformance, IntegratedLoudnessOfCases1To6)
{
    for (double fs : sampleRates)
        for (const auto& c : integratedCases)
        {
            auto signal = c.signal (fs);
            EXPECT_NEAR (measure (signal, fs).integrated, c.expected, tolerance) << c.name << " at " << fs;
        }
}

TEST (Ebu128Conformance, ShortTermAndMomentaryStayConstantOnceTheirWindowIsFull)
{
    for (double fs : sampleRates)
        for (const auto& c : constantCases)
        {
            auto signal = c.signal (fs);
            const auto readings = measure (signal, fs);
            const auto& values = c.shortTerm ? readings.shortTerm : readings.momentary;
            int checked = 0;
            for (size_t i = 0; i < values.size(); ++i)
                if (Readings::secondsAt (i) >= c.settledAfterSeconds)
                {
                    // The assertion ends the whole test at the first bad reading, so one wrong
                    // window does not print hundreds of failures.
                    ASSERT_NEAR (values[i], c.expected, tolerance) << c.name << " at " << fs << " Hz, "
                                                                   << Readings::secondsAt (i) << " s";
                    ++checked;
                }
            // Without this the loop would pass on an empty list of readings. The shortest signal,
            // case 12 with 10 s, still leaves about 180 readings on a 50 ms grid after its first
            // second.
            EXPECT_GT (checked, 100) << c.name;
        }
}

// Cases 10 and 13: one tone burst at -23 dBFS per signal, each starting at
// another offset against the meter's 50 ms update grid. The burst is the
// window plus the 100 ms that Tech 3341 allows between updates.
TEST (Ebu128Conformance, MaximumOfBurstsAtTwentyOffsetsCases10And13)
{
    for (double fs : sampleRates)
        for (int offset = 0; offset < 20; ++offset)
        {
            // The start moves from 0.5 to 0.595 s in 5 ms steps, so the twenty offsets sweep two
            // 50 ms update periods.
            const double lead = 0.5 + offset * 0.005;
            auto shortBurst = toneSequence (fs, { { lead, silent }, { 3.1, -23.0 }, { 1.0, silent } });
            EXPECT_NEAR (measure (shortBurst, fs).maxShortTermBetween (0.0, 10.0), -23.0, tolerance)
                << "case 10-" << offset + 1 << " at " << fs;

            auto momentaryBurst = toneSequence (fs, { { lead, silent }, { 0.5, -23.0 }, { 1.0, silent } });
            EXPECT_NEAR (measure (momentaryBurst, fs).maxMomentaryBetween (0.0, 10.0), -23.0, tolerance)
                << "case 13-" << offset + 1 << " at " << fs;
        }
}

// Cases 11 and 14: twenty bursts rising from -38 to -19 dBFS in 1 dB steps;
// the maximum within each stretch reads the burst's level.
TEST (Ebu128Conformance, SuccessiveMaximaOfRisingBurstsCases11And14)
{
    struct Staircase
    {
        const char* name;
        double stretch, burst;
        bool shortTerm;
    };
    // The silence after a burst, 2.9 or 0.3 s, is 0.1 s shorter than the window, so a stretch
    // opens with the end of the preceding burst still in view. That leftover is short and 1 dB
    // quieter than the burst to come, so it cannot set the maximum.
    const Staircase cases[] = { { "case 11", 6.0, 3.1, true }, { "case 14", 0.8, 0.5, false } };

    for (double fs : sampleRates)
        for (const auto& c : cases)
        {
            std::vector<Segment> segments;
            for (int step = 0; step < 20; ++step)
                segments.insert (segments.end(), { { c.burst, -38.0 + step }, { c.stretch - c.burst, silent } });
            auto signal = toneSequence (fs, segments);
            const auto readings = measure (signal, fs);

            for (int step = 0; step < 20; ++step)
            {
                const double from = step * c.stretch, to = from + c.stretch;
                const float highest = c.shortTerm ? readings.maxShortTermBetween (from, to) : readings.maxMomentaryBetween (from, to);
                EXPECT_NEAR (highest, -38.0 + step, tolerance) << c.name << " step " << step + 1 << " at " << fs;
            }
        }
}

TEST (Ebu128Conformance, AgreesWithLibebur128OnNoiseMusicAndSweeps)
{
    struct Case
    {
        const char* name;
        std::function<juce::AudioBuffer<float> (double)> signal;
    };
    // The cases above use 1 kHz tones; noise and sweeps also check the K-weighting's response
    // across the rest of the band.
    const Case cases[] = {
        { "white noise, stereo", [] (double fs) { return whiteNoise (fs, 20.0, 2, 0.1, 11); } },
        { "pink noise, stereo", [] (double fs) { return pinkNoise (fs, 20.0, 2, 0.3, 12); } },
        { "pink noise, mono", [] (double fs) { return pinkNoise (fs, 20.0, 1, 0.2, 13); } },
        { "music-like, stereo", [] (double fs) { return musicLike (fs, 32.0, 2, 14); } },
        { "music-like, mono", [] (double fs) { return musicLike (fs, 24.0, 1, 15); } },
        { "log sweep 20 Hz to 20 kHz, stereo", [] (double fs) { return logSweep (fs, 20.0, 2, -20.0); } },
        { "log sweep 20 Hz to 20 kHz, mono, quiet", [] (double fs) { return logSweep (fs, 20.0, 1, -45.0); } },
    };

    for (double fs : sampleRates)
        for (const auto& c : cases)
        {
            auto signal = c.signal (fs);
            const auto ours = measure (signal, fs);
            const auto reference = referenceLoudness (signal, fs);
            EXPECT_NEAR (ours.integrated, reference.integrated, tolerance) << c.name << " at " << fs;
            // The reference gives short-term loudness for the end of the signal, so just the last
            // reading is compared. The durations are whole multiples of 50 ms, which lets both
            // windows cover the same final 3 s.
            EXPECT_NEAR (ours.shortTerm.back(), reference.shortTermAtEnd, tolerance) << c.name << " at " << fs;
        }
}
