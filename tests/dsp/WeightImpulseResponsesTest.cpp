/*
 * Checks the stored weighting filters, one per sample rate, by shape and by frequency response.
 * expectedResponses gives each filter's length and centre tap and names the column of
 * magnitudeTable that it must follow. magnitudeDb computes the response directly from the taps, so
 * the table is compared with what the filter does. The tests pair filters and expectations by
 * index, so both lists must keep the same order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <juce_core/juce_core.h>

#include "dsp/WeightImpulseResponses.h"

namespace
{
struct Expected
{
    double sampleRate;
    int taps;
    double centreTap;
    int column; // 0: 44.1 kHz, 1: 48 kHz, 2: 88.2 to 192 kHz
};

// From 88.2 kHz up the lengths grow with the rate, keeping about 5.36 ms (473 / 88200, 1029 /
// 192000), so these four share one column.
const Expected expectedResponses[] = {
    { 44100, 473, 0.1469571, 0 }, { 48000, 473, 0.1469837, 1 },  { 88200, 473, 0.1482963, 2 },
    { 96000, 515, 0.1362029, 2 }, { 176400, 945, 0.0740317, 2 }, { 192000, 1029, 0.0680111, 2 },
};

// The magnitude table in dB; rows below -60 dB are upper bounds.
struct TableRow
{
    double hz;
    double db[3];
};

const TableRow magnitudeTable[] = {
    { 0, { -49.4, -40.7, -14.4 } },    { 50, { -36.5, -32.1, -13.7 } },  { 100, { -24.3, -22.1, -11.9 } },
    { 200, { -9.7, -9.3, -7.6 } },     { 300, { -2.8, -3.0, -4.2 } },    { 500, { -0.1, -0.1, -0.8 } },
    { 750, { -0.3, -0.3, -0.1 } },     { 1000, { -0.5, -0.5, -0.1 } },   { 2000, { -2.2, -1.9, -0.6 } },
    { 3000, { -4.9, -4.2, -1.3 } },    { 5000, { -14.1, -12.0, -3.6 } }, { 8000, { -39.2, -32.8, -9.4 } },
    { 10000, { -67.7, -55.3, -14.9 } }, { 15000, { -160, -160, -36.2 } }, { 20000, { -150, -150, -74.8 } },
};

// Plain DFT of the taps at one frequency, in double precision.
double magnitudeDb (const WeightImpulseResponse& response, double hz)
{
    double re = 0.0, im = 0.0;
    for (int n = 0; n < response.length; ++n)
    {
        const auto phase = 2.0 * juce::MathConstants<double>::pi * hz * n / response.sampleRate;
        re += response.taps[n] * std::cos (phase);
        im -= response.taps[n] * std::sin (phase);
    }
    // Ten times the logarithm of the squared magnitude equals twenty times that of the magnitude
    // and saves a square root.
    return 10.0 * std::log10 (re * re + im * im);
}
} // namespace

TEST (WeightImpulseResponses, AreSymmetricOddAndCentredOnTheirValue)
{
    const auto& responses = weightImpulseResponses();
    // Asserted rather than expected, because the loop uses the same index for both lists.
    ASSERT_EQ (responses.size(), std::size (expectedResponses));
    for (size_t i = 0; i < responses.size(); ++i)
    {
        const auto& r = responses[i];
        const auto& e = expectedResponses[i];
        SCOPED_TRACE (juce::String (e.sampleRate) + " Hz");
        EXPECT_EQ (r.sampleRate, e.sampleRate);
        ASSERT_EQ (r.length, e.taps);
        ASSERT_EQ (r.length % 2, 1);
        // An odd length leaves one tap without a partner: 473 taps make 236 pairs around index
        // 236, which is checked separately below.
        for (int n = 0; n < r.length / 2; ++n)
            ASSERT_EQ (r.taps[n], r.taps[r.length - 1 - n]) << "tap " << n;
        EXPECT_NEAR (r.taps[r.length / 2], e.centreTap, 1.0e-7);
    }
}

TEST (WeightImpulseResponses, StayBelowEachStopBandBoundUpToTheNextRow)
{
    // A bounded row's figure holds from its frequency to the next row (to
    // Nyquist for the last), checked at four points per bin.
    const auto& responses = weightImpulseResponses();
    for (size_t i = 0; i < responses.size(); ++i)
    {
        const auto& r = responses[i];
        const auto& e = expectedResponses[i];
        for (size_t row = 0; row < std::size (magnitudeTable); ++row)
        {
            const auto bound = magnitudeTable[row].db[e.column];
            if (bound > -60.0)
                continue;
            // In the 44.1 kHz column the row at 10000 Hz bounds the range up to 15000 Hz, and the
            // last row runs from 20000 to 22050 Hz.
            const auto end = row + 1 < std::size (magnitudeTable) ? magnitudeTable[row + 1].hz : r.sampleRate / 2.0;
            auto worst = -400.0;
            // Steps of a quarter bin, about 23.3 Hz for 473 taps at 44.1 kHz, keep the peaks of
            // narrow side lobes from slipping between the points.
            for (auto hz = magnitudeTable[row].hz; hz <= end; hz += r.sampleRate / (4.0 * r.length))
                worst = std::max (worst, magnitudeDb (r, hz));
            EXPECT_LT (worst, bound) << e.sampleRate << " Hz response from " << magnitudeTable[row].hz << " Hz";
        }
    }
}

TEST (WeightImpulseResponses, MatchTheMagnitudeTable)
{
    const auto& responses = weightImpulseResponses();
    for (size_t i = 0; i < responses.size(); ++i)
    {
        const auto& e = expectedResponses[i];
        for (const auto& row : magnitudeTable)
        {
            SCOPED_TRACE (juce::String (e.sampleRate) + " Hz response at " + juce::String (row.hz) + " Hz");
            const auto tableDb = row.db[e.column];
            const auto db = magnitudeDb (responses[i], row.hz);
            // The figure decides the kind of check: in the third column -36.2 dB at 15000 Hz must
            // be met within 0.5 dB, while -74.8 dB at 20000 Hz need only be undercut.
            if (tableDb > -60.0)
                EXPECT_NEAR (db, tableDb, 0.5);
            else
                EXPECT_LT (db, tableDb);
        }
    }
}
