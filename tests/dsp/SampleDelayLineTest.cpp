/*
 * Drives a SampleDelayLine and a second line through the same delays and input and demands equal
 * samples. The second line is the framework's linear interpolator, or another SampleDelayLine with
 * a larger ring or run without shortcuts. The rings carry over from round to round, so a slip in
 * position or content shows up in later samples. Other tests check an impulse, the limits of the
 * delay, and that old sound is gone after a reset. The random seeds are fixed, so a failure
 * repeats.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dsp/SampleDelayLine.h"

// The ring replaces the framework's interpolating line: it must give the same
// samples for every delay, whole or not, however the delay changes.
namespace
{
constexpr int maximumDelay = 300;
using Reference = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

// Holds the two lines that must stay in step: a delay goes to both at once, and callers push and
// pop both in the same order.
struct Lines
{
    Lines()
    {
        const juce::dsp::ProcessSpec spec { 48000.0, 64, 2 };
        reference.prepare (spec);
        line.prepare (spec);
    }
    void setDelay (float delay)
    {
        reference.setDelay (delay);
        line.setDelay (delay);
    }
    Reference reference { maximumDelay };
    SampleDelayLine line { maximumDelay };
};
} // namespace

TEST (SampleDelayLine, GivesTheInterpolatingLinesSamplesForEveryDelay)
{
    Lines lines;
    juce::Random random (7);
    for (int step = 0; step < 4000; ++step)
    {
        // Multiples of 97 alternate between even and odd, so whole and fractional delays take
        // turns: step 97 gets a fraction, step 194 a whole delay. The minimum keeps a draw of 300
        // plus a fraction at 300.
        if (step % 97 == 0)
        {
            const auto whole = (float) random.nextInt (maximumDelay + 1);
            lines.setDelay (step % 2 == 0 ? whole : std::min ((float) maximumDelay, whole + random.nextFloat()));
        }
        // Step 2500 falls 75 steps after a change of delay, so the history is dropped while a
        // delay is in use.
        if (step == 2500)
        {
            lines.reference.reset();
            lines.line.reset();
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto x = random.nextFloat() * 2.0f - 1.0f;
            // Reading before writing needs a delay of at least 1, since a shorter one would use
            // the sample not yet pushed. Either order does one push and one pop per channel, so
            // the positions stay together.
            const bool readFirst = step % 3 == 0 && lines.line.getDelay() >= 1.0f;
            float expected, actual;
            if (readFirst)
            {
                expected = lines.reference.popSample (ch);
                actual = lines.line.popSample (ch);
                lines.reference.pushSample (ch, x);
                lines.line.pushSample (ch, x);
            }
            else
            {
                lines.reference.pushSample (ch, x);
                lines.line.pushSample (ch, x);
                expected = lines.reference.popSample (ch);
                actual = lines.line.popSample (ch);
            }
            ASSERT_EQ (actual, expected) << "step " << step << ", channel " << ch << ", delay " << lines.line.getDelay();
        }
    }
}

// The impulse at sample 5 must come out at 5 + 37 = 42, with exact zeros everywhere else.
TEST (SampleDelayLine, BlockProcessingDelaysByTheWholeDelay)
{
    SampleDelayLine line (maximumDelay);
    line.prepare ({ 48000.0, 64, 1 });
    line.setDelay (37.0f);
    juce::AudioBuffer<float> audio (1, 128);
    audio.clear();
    audio.setSample (0, 5, 1.0f);
    juce::dsp::AudioBlock<float> block (audio);
    line.process (juce::dsp::ProcessContextReplacing<float> (block));
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (audio.getSample (0, i), i == 42 ? 1.0f : 0.0f) << i;
}

// Works without prepare, as the maximum comes from the constructor: 1.0e9 becomes 300 and -3
// becomes 0.
TEST (SampleDelayLine, ClampsTheDelayToItsCapacity)
{
    SampleDelayLine line (maximumDelay);
    line.setDelay (1.0e9f);
    EXPECT_EQ (line.getDelay(), (float) maximumDelay);
    line.setDelay (-3.0f);
    EXPECT_EQ (line.getDelay(), 0.0f);
}

// Blocks of every length against the interpolating line fed sample by sample,
// whole delays (two copies through the ring) and fractional ones alike.
TEST (SampleDelayLine, BlocksGiveTheInterpolatingLinesSamplesThroughSoundAndSilence)
{
    Lines lines;
    juce::Random random (11);
    juce::AudioBuffer<float> audio (2, 400);
    for (int round = 0; round < 300; ++round)
    {
        if (round % 7 == 0)
        {
            const auto whole = (float) random.nextInt (maximumDelay + 1);
            // Every third change is fractional: round 0 adds 0.25, rounds 7 and 14 stay whole,
            // round 21 adds 0.25 again.
            lines.setDelay (round % 21 == 0 ? std::min ((float) maximumDelay, whole + 0.25f) : whole);
        }
        // Lengths run from 1 to 400, so a block may be shorter or longer than the delay, and
        // longer than the largest one.
        const auto length = 1 + random.nextInt (audio.getNumSamples());
        // Runs of silent blocks, long enough to leave the ring silent, between sound.
        const bool silent = round / 10 % 3 == 1;
        // Rounds 10 to 19, 40 to 49 and so on are silent.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                audio.setSample (ch, i, silent ? 0.0f : random.nextFloat() * 2.0f - 1.0f);
        juce::AudioBuffer<float> expected (2, length);
        // The reference has to read the input first, because the block call below replaces it with
        // the output.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
            {
                lines.reference.pushSample (ch, audio.getSample (ch, i));
                expected.setSample (ch, i, lines.reference.popSample (ch));
            }
        for (int ch = 0; ch < 2; ++ch)
            lines.line.process (ch, audio.getWritePointer (ch), length);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (audio.getSample (ch, i), expected.getSample (ch, i))
                    << "round " << round << ", channel " << ch << ", sample " << i << ", delay " << lines.line.getDelay();
    }
}

// The ring is cleared lazily: whatever wrote it last (a sample, a block copy or
// an interpolated block), a reset or a new preparation leaves only silence.
TEST (SampleDelayLine, ResetAndPrepareLeaveSilenceWhateverWroteTheRing)
{
    enum class Writer { sample, wholeBlock, fractionalBlock };
    for (const auto writer : { Writer::sample, Writer::wholeBlock, Writer::fractionalBlock })
        for (const bool prepareAgain : { false, true })
        {
            SampleDelayLine line (maximumDelay);
            const juce::dsp::ProcessSpec spec { 48000.0, 64, 1 };
            line.prepare (spec);
            line.setDelay (writer == Writer::fractionalBlock ? 100.5f : 100.0f);
            // The block calls write their output back here, so each round feeds on the last. With
            // a delay of 100 the ones return every 100 + 64 = 164 samples, and some are still
            // being written in the eighth round.
            std::vector<float> block (64, 1.0f);
            for (int round = 0; round < 8; ++round)
                if (writer == Writer::sample)
                    for (auto x : block)
                        line.pushSample (0, x);
                else
                    line.process (0, block.data(), (int) block.size());

            if (prepareAgain)
                line.prepare (spec);
            else
                line.reset();
            // At the largest delay the first pop reads 300 samples back and the next 299 step up
            // to the newest old one, so every position a delay can reach is looked at.
            line.setDelay ((float) maximumDelay);
            for (int i = 0; i <= maximumDelay; ++i)
            {
                line.pushSample (0, 0.0f);
                ASSERT_EQ (line.popSample (0), 0.0f) << "writer " << (int) writer << ", prepared again " << prepareAgain << ", sample " << i;
            }
        }
}

// A line with a reach keeps a smaller ring and gives the whole-maximum line's
// samples for every delay within the reach, in blocks and sample by sample; a
// delay beyond the reach is cut to it.
TEST (SampleDelayLine, WithinItsReachALineGivesTheWholeLinesSamples)
{
    constexpr int maximum = 48000;
    // The reach is a time plus a number of samples: at 48 kHz, 0.001 s gives 48, and with the 10
    // the longest delay is 58.
    const SampleDelayLine::Reach reach { 0.001, 10 };
    const juce::dsp::ProcessSpec spec { 48000.0, 64, 2 };
    SampleDelayLine whole (maximum), reaching (maximum, reach);
    whole.prepare (spec);
    reaching.prepare (spec);
    const int longest = 48 + 10;

    juce::Random random (5);
    std::vector<float> a (200), b (200);
    for (int round = 0; round < 400; ++round)
    {
        if (round % 9 == 0)
        {
            // Even multiples of 9 take off half a sample, which gives a fraction without passing
            // the reach: a draw of 58 becomes 57.5. A draw of 0 becomes -0.5, which is clamped to
            // 0.
            const auto delay = (float) random.nextInt (longest + 1) - (round % 18 == 0 ? 0.5f : 0.0f);
            whole.setDelay (delay);
            reaching.setDelay (delay);
        }
        // Up to 200 samples, so many blocks are longer than the whole reach.
        const auto length = 1 + random.nextInt ((int) a.size());
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < length; ++i)
                a[(size_t) i] = b[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
            whole.process (ch, a.data(), length);
            reaching.process (ch, b.data(), length);
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (b[(size_t) i], a[(size_t) i]) << "round " << round << ", channel " << ch << ", delay " << whole.getDelay();
        }
    }

    reaching.setDelay (1000.0f);
    EXPECT_EQ (reaching.getDelay(), (float) longest);
    // Before prepare the time part cannot be turned into samples, so only the maximum of 48000
    // limits the delay and 1000 stands.
    SampleDelayLine unprepared (maximum, reach);
    unprepared.setDelay (1000.0f);
    EXPECT_EQ (unprepared.getDelay(), 1000.0f) << "the reach needs the rate";
}

// A ring that holds only one value (+0, or the readout's divisor of 1) is advanced over a block
// of that value instead of running it: the same positions, and the same samples once sound comes again.
TEST (SampleDelayLine, AdvancingOverAHeldValueIsWhatABlockOfItDoes)
{
    for (const float held : { 0.0f, 1.0f })
        for (const float delay : { 0.0f, 37.0f, 200.0f, 37.5f })
        {
            SCOPED_TRACE (juce::String (held) + " " + juce::String (delay));
            const juce::dsp::ProcessSpec spec { 48000.0, 64, 2 };
            SampleDelayLine run { maximumDelay }, advanced { maximumDelay };
            run.prepare (spec);
            advanced.prepare (spec);
            run.setDelay (delay);
            advanced.setDelay (delay);
            // Both channels must hold the value, since one advance moves them together.
            const auto holds = [&advanced, held] { return advanced.holdsOnly (0, held) && advanced.holdsOnly (1, held); };
            juce::Random random (3);
            int advances = 0;
            for (int b = 0; b < 40; ++b)
            {
                // Sound comes in blocks 0, 1 and 30 to 33. The second burst shows whether the
                // earlier advances left the ring and its positions right.
                const bool quiet = (b >= 2 && b < 30) || b >= 34;
                juce::AudioBuffer<float> a (2, 64), e (2, 64);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 64; ++i)
                        a.setSample (c, i, quiet ? held : random.nextFloat() - 0.5f);
                // Copied before either line runs, since both work in place.
                e.makeCopyOf (a);
                juce::dsp::AudioBlock<float> ran (e), kept (a);
                run.process (juce::dsp::ProcessContextReplacing<float> (ran));
                if (held == 0.0f)
                    EXPECT_EQ (advanced.holdsOnlySilence(), holds());
                // Asked before the block is handled, as the answer concerns what earlier blocks
                // left in the ring. When the line is advanced the buffer stays untouched: it
                // already holds the output, which the comparison below confirms.
                if (quiet && holds())
                {
                    advanced.advanceSilence (2, 64);
                    ++advances;
                }
                else
                    advanced.process (juce::dsp::ProcessContextReplacing<float> (kept));
                if (! quiet)
                    EXPECT_FALSE (holds());
                for (int c = 0; c < 2; ++c)
                {
                    // Compares bits, so a -0 in place of +0 fails.
                    EXPECT_EQ (std::memcmp (a.getReadPointer (c), e.getReadPointer (c), 64 * sizeof (float)), 0) << "block " << b;
                    EXPECT_EQ (advanced.writePosition (c), run.writePosition (c));
                }
            }
            // A fractional delay interpolates sample by sample and is never taken as holding one value.
            if (delay == 37.5f)
                EXPECT_EQ (advances, 0);
            else
                EXPECT_GT (advances, 10);
            // The last six blocks are quiet, so the ring ends on the held value and must deny
            // holding the other one.
            EXPECT_FALSE (advanced.holdsOnly (0, held == 0.0f ? 1.0f : 0.0f));
        }
}
