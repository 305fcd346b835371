/*
 * Limits a block by dividing delayed samples by divisors worked out from samples that are not yet
 * delayed. In the main mode a piece passes the first stage and the pad delay, then is copied for
 * the gain computer and the clip detector, whose divisors are merged, applied and reported. In
 * true-peak mode the divisors come from a four times oversampled copy and are brought down to the
 * host rate. setContext has to run before process, and the steps overwrite shared buffers in turn,
 * so their order matters.
 */
#include "LimitingOstrel.h"

#include "dsp/ClipDivisors.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
  #include <xmmintrin.h>
  #include <emmintrin.h>
#endif

namespace
{
constexpr double bypassFadeSeconds = 0.014;
constexpr double engageFadeSeconds = 0.04;
constexpr float nanReplacement = 1.0e-7f;

// Overwrites just the NaN samples, with a value at about -140 dB; infinities pass unchanged.
void replaceNaN (juce::dsp::AudioBlock<float>& block)
{
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        auto* data = block.getChannelPointer (ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            if (std::isnan (data[i]))
                data[i] = nanReplacement;
    }
}
} // namespace

LimitingOstrel::LimitingOstrel() = default;
LimitingOstrel::~LimitingOstrel() = default;

int LimitingOstrel::clampDelay (int samples)
{
    return juce::jlimit (0, maxDelaySamples, samples);
}

void LimitingOstrel::setContext (juce::dsp::ProcessSpec& newSpec, bool truePeak)
{
    spec = newSpec;
    truePeakMode = truePeak;
    // The true-peak form's divisors only divide the block, after the decimation's
    // largest-of: no decision turns on their last digits.
    gainComputer.singlePrecisionDivisors = truePeak;
    // Stays at the host-rate length, because process cuts host blocks by it, while spec may be
    // raised to four times that below.
    preparedBlockSize = (int) newSpec.maximumBlockSize;

    // The rings run at the host rate in both modes, so they are prepared before spec is raised.
    for (auto* delay : { &lookAheadDelay, &clipDetectorDelay, &preCompressorDryDelay, &latencyPadDelay })
        delay->prepare (spec);
    lookAheadDelay.setDelay ((float) clampDelay (lookAheadSamples));
    clipDetectorDelay.setDelay ((float) clampDelay (lookAheadSamples));

    if (truePeakMode)
    {
        truePeakDetector.prepare (std::min (2, (int) newSpec.numChannels), (int) newSpec.maximumBlockSize);
        const auto latency = (float) truePeakDetectionLatency;
        juce::Logger::writeToLog ("Latency " + juce::String (latency));

        // From here spec describes the oversampled signal: 48 kHz with 512 samples becomes 192 kHz
        // with 2048, which is what both compressors and the clip buffers are then sized for.
        spec.sampleRate = newSpec.sampleRate * 4.0;
        spec.maximumBlockSize = newSpec.maximumBlockSize * 4;
        // The detector delivers its samples late, so the audio waits for that latency on top of
        // the look-ahead. processTruePeakPiece does not set this delay again, unlike the main
        // path, which sets its own for each piece.
        lookAheadDelay.setDelay (juce::jlimit (0.0f, (float) maxDelaySamples, latency + (float) lookAheadSamples));
    }

    const auto channels = (int) newSpec.numChannels;
    const auto length = (int) newSpec.maximumBlockSize;
    for (auto* buffer : { &gainBuffer, &preCompressorGainBuffer, &preCompressorWetBuffer, &preCompressorDryBuffer })
        buffer->setSize (channels, length);
    clipBuffer.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize);
    // Two rows per channel: row 2 ch holds the compressor-and-clip overshoots, row 2 ch + 1 the
    // clip-only ones.
    overshootBuffer.setSize (2 * (int) spec.numChannels, (int) spec.maximumBlockSize);
    for (auto* buffer : { &gainBuffer, &clipBuffer, &preCompressorGainBuffer, &preCompressorWetBuffer, &preCompressorDryBuffer })
        buffer->clear();

    for (auto* compressor : { &gainComputer, &preCompressor })
        compressor->setContext ((int) spec.sampleRate, (int) spec.numChannels, (int) spec.maximumBlockSize);
}

void LimitingOstrel::reset()
{
    gainComputer.reset();
    preCompressor.reset();
    for (auto* delay : { &lookAheadDelay, &clipDetectorDelay, &preCompressorDryDelay, &latencyPadDelay })
        delay->reset();
    for (auto* buffer : { &gainBuffer, &clipBuffer, &preCompressorGainBuffer, &preCompressorWetBuffer, &preCompressorDryBuffer })
        buffer->clear();
    truePeakDetector.reset();
    // A divisor of 1 means no reduction, so the first host sample after a reset is held down by
    // its own group alone.
    lastOversampledDivisor[0] = lastOversampledDivisor[1] = 1.0f;
    // The pad and the mix jump to their targets, so neither a glide nor a fade follows a reset.
    currentPadDelay = (float) latencyPadSamples;
    preCompressorMix = preCompressorBypassed ? 1.0f : 0.0f;
    fadeCounter = fadeSteps = 0;
}

void LimitingOstrel::process (juce::dsp::AudioBlock<float>& block, juce::AudioBuffer<float>* gainReductionOut)
{
    if (preparedBlockSize <= 0)
        return;

    // A block longer than prepared goes through in pieces of the prepared size.
    const auto total = (int) block.getNumSamples();
    // With 512 prepared, 1200 samples go through as 512, 512 and 176. The start doubles as the
    // offset into the readout, which true-peak pieces do not write.
    for (int start = 0; start < total; start += preparedBlockSize)
    {
        auto piece = block.getSubBlock ((size_t) start, (size_t) std::min (preparedBlockSize, total - start));
        if (truePeakMode)
            processTruePeakPiece (piece);
        else
            processMainPiece (piece, gainReductionOut, start);
    }
}

// Refers to the buffer's own samples without copying, cut to the piece's size because the buffers
// are as long as the longest piece.
juce::dsp::AudioBlock<float> LimitingOstrel::view (juce::AudioBuffer<float>& buffer, int channels, int numSamples) const
{
    return juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) numSamples);
}

void LimitingOstrel::delayBlock (Delay& delay, juce::dsp::AudioBlock<float> block, int channels)
{
    for (int ch = 0; ch < channels; ++ch)
        delay.process (ch, block.getChannelPointer ((size_t) ch), (int) block.getNumSamples());
}

void LimitingOstrel::processMainPiece (juce::dsp::AudioBlock<float>& input, juce::AudioBuffer<float>* gainReductionOut, int readoutOffset)
{
    // At most two channels are limited; further ones in the input stay as they came.
    const auto channels = std::min ({ 2, (int) input.getNumChannels(), (int) spec.numChannels });
    if (channels <= 0)
        return;
    auto block = input.getSubsetChannelBlock (0, (size_t) channels);
    const auto numSamples = (int) block.getNumSamples();

    // The first stage and the pad come before the copies are taken, so the detectors see the very
    // samples that will be divided. Replacing NaN after both also catches one that they pass on.
    const auto firstStage = runFirstStage (block);
    runPadDelay (block);
    replaceNaN (block);

    auto gains = view (gainBuffer, channels, numSamples);
    auto clips = view (clipBuffer, channels, numSamples);
    gains.copyFrom (block);
    clips.copyFrom (block);

    // The gain computer's copy was taken before this delay, so its divisors can start to rise
    // before the peak reaches the division. Setting the delay for each piece lets a changed
    // look-ahead take effect without a new setContext.
    lookAheadDelay.setDelay ((float) clampDelay (lookAheadSamples));
    delayBlock (lookAheadDelay, block, channels);
    // The offset is 13 samples at 44.1 kHz scaled to the rate and cut to a whole number: 14 at 48
    // kHz, 28 at 96 kHz.
    const auto detectorOffset = clipDetectorOffset ? (int) (spec.sampleRate / 44100.0 * 13.0) : 0;
    clipDetectorDelay.setDelay ((float) clampDelay (lookAheadSamples + detectorOffset));
    delayBlock (clipDetectorDelay, clips, channels);

    gainComputer.numSamples = numSamples;
    // Works in place: the samples in gainBuffer become divisors, which computeClipDivisors reads
    // and replaces next.
    gainComputer.processConventional (gains, false, nullptr);

    computeClipDivisors (numSamples, channels);
    applyFinalDivisors (block, gainReductionOut, readoutOffset);
    updateDrive (numSamples);
    // Has to follow applyFinalDivisors, which writes the readout that this multiplies.
    addFirstStageToReadout (firstStage, numSamples, channels, gainReductionOut, readoutOffset);
}

// Picks one of three ways by the mix, where 1 is fully dry and 0 fully engaged: delay only, first
// stage only, or a crossfade of both. The returned record lets addFirstStageToReadout repeat the
// same weighting later.
LimitingOstrel::FirstStageRun LimitingOstrel::runFirstStage (juce::dsp::AudioBlock<float>& block)
{
    FirstStageRun run;
    const auto target = preCompressorBypassed ? 1.0f : 0.0f;
    // Snaps a mix that has all but arrived, so a rounding remainder cannot keep a fade going.
    if (std::abs (preCompressorMix - target) < 1.0e-5f)
    {
        preCompressorMix = target;
        fadeCounter = fadeSteps = 0;
    }

    const auto firstLookAhead = preCompressor.lookAheadSamples;
    // The last 1e-4 of the way counts as arrived: a mix of 0.99995 becomes 1 and the first stage
    // is no longer run.
    if (preCompressorBypassed && preCompressorMix > 0.9999f)
    {
        preCompressorMix = 1.0f;
        fadeCounter = fadeSteps = 0;
        // The dry path keeps the first stage's delay so the latency never depends on the bypass.
        if (firstLookAhead > 0)
        {
            preCompressorDryDelay.setDelay ((float) clampDelay (firstLookAhead));
            delayBlock (preCompressorDryDelay, block, (int) block.getNumChannels());
        }
        return run;
    }

    if (! preCompressorBypassed && preCompressorMix < 1.0e-4f)
    {
        preCompressorMix = 0.0f;
        fadeCounter = fadeSteps = 0;
        // The first stage's divisors are kept for the readout; the audio itself is processed in
        // the block.
        auto divisors = view (preCompressorGainBuffer, (int) block.getNumChannels(), (int) block.getNumSamples());
        preCompressor.processVer2ProcessedAudio (block, (int) block.getNumSamples(), &divisors);
        run.kind = FirstStageRun::Kind::engaged;
        return run;
    }

    fadeFirstStage (block, target, run);
    return run;
}

// Smoothstep from start to target, flat at both ends. A quarter of the way gives 0.0625 x 2.5 =
// 0.156 of the distance, half gives 0.5, and a counter past steps stays at the target. The steps
// have to be above 0, which fadeFirstStage sees to.
float LimitingOstrel::fadeMix (const FirstStageRun& run, int counter)
{
    const auto u = std::min (1.0f, (float) counter / (float) run.steps);
    const auto s = u * u * (3.0f - 2.0f * u);
    return run.start + (run.target - run.start) * s;
}

void LimitingOstrel::fadeFirstStage (juce::dsp::AudioBlock<float>& block, float target, FirstStageRun& run)
{
    // A count of 0 steps means no fade is under way. At 48 kHz a fade to bypass takes about 672
    // frames and one to engaged about 1920, and they may span many pieces.
    if (fadeSteps == 0)
    {
        const auto towardBypass = target > preCompressorMix;
        fadeStart = preCompressorMix;
        fadeSteps = std::max (1, (int) (spec.sampleRate * (towardBypass ? bypassFadeSeconds : engageFadeSeconds)));
        fadeCounter = 0;
        // Engaging starts the first stage from a clean state.
        if (preCompressorMix - target > 1.0e-6f)
            preCompressor.reset();
    }
    // Taken before the loop below moves fadeCounter, since the readout needs the count at which
    // this piece began.
    run = { FirstStageRun::Kind::faded, fadeCounter, fadeSteps, fadeStart, target };

    const auto channels = (int) block.getNumChannels();
    const auto numSamples = (int) block.getNumSamples();
    auto wet = view (preCompressorWetBuffer, channels, numSamples);
    auto dry = view (preCompressorDryBuffer, channels, numSamples);
    // Both paths need the untouched input, and the block itself receives the mix, so each works on
    // its own copy.
    wet.copyFrom (block);
    dry.copyFrom (block);

    auto divisors = view (preCompressorGainBuffer, channels, numSamples);
    preCompressor.processVer2ProcessedAudio (wet, numSamples, &divisors);
    // The dry copy waits as long as the first stage holds back the wet one; mixing them out of
    // step would cancel some frequencies.
    if (preCompressor.lookAheadSamples > 0)
    {
        preCompressorDryDelay.setDelay ((float) clampDelay (preCompressor.lookAheadSamples));
        delayBlock (preCompressorDryDelay, dry, channels);
    }

    auto mix = preCompressorMix;
    for (int i = 0; i < numSamples; ++i)
    {
        // The counter goes up before it is used, so the first frame already moves and the frame at
        // fadeSteps lands on the target. The two weights add up to 1.
        mix = fadeMix (run, ++fadeCounter);
        for (int ch = 0; ch < channels; ++ch)
            block.setSample (ch, i, wet.getSample (ch, i) * (1.0f - mix) + dry.getSample (ch, i) * mix);
    }

    // A fade that ends inside the piece has held the target since then, so storing the target here
    // makes no jump.
    if (fadeCounter >= fadeSteps)
    {
        fadeCounter = fadeSteps = 0;
        mix = target;
    }
    preCompressorMix = mix;
}

void LimitingOstrel::runPadDelay (juce::dsp::AudioBlock<float>& block)
{
    const auto target = (float) latencyPadSamples;
    // Within a hundredth of a sample the glide is over, and the pad can use the block-wise path
    // from then on.
    if (std::abs (currentPadDelay - target) < 0.01f)
        currentPadDelay = target;
    // Without a pad, now or to come, the ring is not fed at all. visitRestingRings tests the same
    // condition.
    if (currentPadDelay <= 0.0f && target <= 0.0f)
        return;

    const auto channels = (int) block.getNumChannels();
    const auto limit = (float) maxDelaySamples;
    if (currentPadDelay == target)
    {
        latencyPadDelay.setDelay (juce::jlimit (0.0f, limit, currentPadDelay));
        delayBlock (latencyPadDelay, block, channels);
        return;
    }

    // Glides 64 samples in 0.045 s, one sample frame at a time.
    const auto step = (float) (64.0 / (0.045 * std::max (1.0, spec.sampleRate)));
    // At 48 kHz the step is 64 / 2160, about 0.03 samples per frame, so going from 0 to 64 takes
    // 2160 frames. The min and max stop the glide exactly on the target, which ends it for the
    // next piece.
    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        currentPadDelay = currentPadDelay < target ? std::min (target, currentPadDelay + step)
                                                   : std::max (target, currentPadDelay - step);
        latencyPadDelay.setDelay (juce::jlimit (0.0f, limit, currentPadDelay));
        // The delay is set once per frame before any channel is read, so the channels glide
        // together.
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* data = block.getChannelPointer ((size_t) ch);
            latencyPadDelay.pushSample (ch, data[i]);
            data[i] = latencyPadDelay.popSample (ch);
        }
    }
}

// The compressor-and-clip divisors replace the gain computer's in gainBuffer,
// the clip-only divisors replace the delayed copy in clipBuffer; then the
// overshoots feed the drive sums.
void LimitingOstrel::computeClipDivisors (int numSamples, int channels)
{
    // clipBuffer is both the input and, through its write pointer, the place for the clip-only
    // divisors, so the delayed samples are gone after this call.
    for (int ch = 0; ch < channels; ++ch)
        ClipDivisors::compute (clipBuffer.getReadPointer (ch), gainBuffer.getWritePointer (ch), overshootBuffer.getWritePointer (2 * ch),
                               clipBuffer.getWritePointer (ch), overshootBuffer.getWritePointer (2 * ch + 1), numSamples);

    accumulateDrive (numSamples, channels);
}

// Each sum takes the louder channel's overshoot of every frame: an overshoot
// adds to it (at most 0.1), a frame without one lets it decay. The two sums'
// chains run side by side, and a select instead of a branch keeps noise from
// stalling them.
void LimitingOstrel::accumulateDrive (int numSamples, int channels)
{
    if (numSamples <= 0)
        return;
    // overshootDecay counts hundred-thousandths: 99990 multiplies a sum by 0.9999 for each frame
    // without an overshoot.
    const auto decay = overshootDecay / 100000.0f;
    const auto step = [decay] (float sum, float first, float second) {
        // The order of the arguments matters for NaN: one in first is passed over in favour of
        // second, while one in second comes through, fails the test below and lets the sum decay.
        const auto o = std::max (second, first);
        // An overshoot of 0.04 adds 0.04, one of 0.3 adds 0.1. An infinite one adds nothing and
        // counts as a frame without an overshoot.
        const auto grown = sum + std::min (0.1f, o);
        const auto decayed = sum * decay;
        return (o > 0.0f && std::abs (o) < std::numeric_limits<float>::infinity()) ? grown : decayed;
    };
    const auto* first0 = overshootBuffer.getReadPointer (0);
    const auto* first1 = overshootBuffer.getReadPointer (1);
    // For a single channel both pointers name the same row, so the larger of the two is that
    // channel's own value.
    const auto* second0 = channels == 2 ? overshootBuffer.getReadPointer (2) : first0;
    const auto* second1 = channels == 2 ? overshootBuffer.getReadPointer (3) : first1;
    auto sum0 = driveSums[0];
    auto sum1 = driveSums[1];
    for (int i = 0; i < numSamples; ++i)
    {
        sum0 = step (sum0, first0[i], second0[i]);
        sum1 = step (sum1, first1[i], second1[i]);
    }
    driveSums[0] = sum0;
    driveSums[1] = sum1;
    // The last frame's first channel, as the frame-by-frame form left it.
    overshoot = overshootBuffer.getSample (1, numSamples - 1);
}

void LimitingOstrel::applyFinalDivisors (juce::dsp::AudioBlock<float>& block, juce::AudioBuffer<float>* gainReductionOut, int readoutOffset)
{
    const auto channels = (int) block.getNumChannels();
    const auto numSamples = (int) block.getNumSamples();
    // The final divisors replace the compressor-and-clip ones in gainBuffer.
    ClipDivisors::finalDivisors (gainBuffer.getWritePointer (0), clipBuffer.getReadPointer (0),
                                 channels == 2 ? gainBuffer.getWritePointer (1) : nullptr, channels == 2 ? clipBuffer.getReadPointer (1) : nullptr,
                                 channels, clipPathBlend, stereoLink, numSamples);
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* divisors = gainBuffer.getReadPointer (ch);
        if (gainReductionOut != nullptr && ch < gainReductionOut->getNumChannels())
        {
            // A readout that is too short takes what fits: 1000 samples with a piece of 512 at
            // offset 768 leave room for 232. The audio is divided in full either way.
            const auto readable = std::min (numSamples, gainReductionOut->getNumSamples() - readoutOffset);
            if (readable > 0)
                std::copy (divisors, divisors + readable, gainReductionOut->getWritePointer (ch) + readoutOffset);
        }
        ClipDivisors::divide (block.getChannelPointer ((size_t) ch), divisors, numSamples);
    }
}

void LimitingOstrel::updateDrive (int numSamples)
{
    const auto fs = spec.sampleRate;
    const auto rising = (float) std::exp (-numSamples / (0.2 * fs));
    // The factor covers the whole piece: 480 samples at 48 kHz give exp(-0.1) = 0.905, and two
    // pieces of 240 multiply to the same, so the fall does not depend on how blocks are cut.
    const auto falling = (float) std::exp (-numSamples / (0.1 * fs));

    auto total = driveSums[0] + clipPathBlend * driveSums[1];
    // Both sums shrink by the same factor, which keeps their proportion and brings the weighted
    // total to 1000: a total of 2000 halves each.
    if (total > 1000.0f)
    {
        const auto scale = 1000.0f / total;
        driveSums[0] *= scale;
        driveSums[1] *= scale;
        total = 1000.0f;
    }
    const auto k = drive < total ? rising : falling;
    // drive ends up between total and 1000. When the sums drop it eases down: with drive 10, total
    // 4 and k 0.905 the next value is 9.43.
    drive = std::min (1000.0f, std::max (total, k * drive + (1.0f - k) * total));

    // A stopped host makes the sums and the drive fade by the falling factor on top of the
    // frame-wise decay.
    if (hostStopped)
    {
        driveSums[0] *= falling;
        driveSums[1] *= falling;
        drive *= falling;
    }
}

void LimitingOstrel::addFirstStageToReadout (const FirstStageRun& run, int numSamples, int channels, juce::AudioBuffer<float>* gainReductionOut, int readoutOffset)
{
    if (gainReductionOut == nullptr || run.kind == FirstStageRun::Kind::bypassed)
        return;

    const auto readoutChannels = std::min (channels, gainReductionOut->getNumChannels());
    // Goes to zero or below once the offset is past the readout's end, and then none of the loops
    // below writes.
    const auto readoutSamples = std::min (numSamples, gainReductionOut->getNumSamples() - readoutOffset);
    // Engaged, the mix is 0 and (b + (1 - b) x 0) x r is b x r exactly.
    if (run.kind == FirstStageRun::Kind::engaged)
    {
        for (int ch = 0; ch < readoutChannels && readoutSamples > 0; ++ch)
            ClipDivisors::addEngagedFirstStage (preCompressorGainBuffer.getReadPointer (ch), gainReductionOut->getWritePointer (ch) + readoutOffset,
                                                readoutSamples);
        return;
    }
    for (int i = 0; i < readoutSamples; ++i)
    {
        // The same counts as in fadeFirstStage's loop, so each frame's divisor is weighted by the
        // mix its audio had.
        const auto m = run.kind == FirstStageRun::Kind::faded ? fadeMix (run, run.counterAtStart + i + 1) : 0.0f;
        for (int ch = 0; ch < readoutChannels; ++ch)
        {
            auto b = preCompressorGainBuffer.getSample (ch, i);
            // A divisor that is not finite or is next to nothing counts as 1, no reduction.
            if (! std::isfinite (b) || b < 1.0e-6f)
                b = 1.0f;
            // Divisors in series multiply. The mix draws the first stage's towards 1: b 2, m 0.25
            // and a readout of 1.5 give 1.75 x 1.5 = 2.625. The stored result is at least 1, and 1
            // if it is not finite.
            const auto combined = (b + (1.0f - b) * m) * gainReductionOut->getSample (ch, readoutOffset + i);
            gainReductionOut->setSample (ch, readoutOffset + i, std::isfinite (combined) ? std::max (1.0f, combined) : 1.0f);
        }
    }
}

void LimitingOstrel::processTruePeakPiece (juce::dsp::AudioBlock<float>& input)
{
    const auto channels = std::min ({ 2, (int) input.getNumChannels(), (int) spec.numChannels });
    if (channels <= 0)
        return;
    auto block = input.getSubsetChannelBlock (0, (size_t) channels);
    const auto numSamples = (int) block.getNumSamples();

    // Undetected, the divisors are the samples themselves: a hard clip at full scale.
    auto gains = view (gainBuffer, channels, numSamples);
    const auto detecting = truePeakDetector.isPrepared();
    // Keeps a view of the detector's samples, not a copy, so it is good for this piece only.
    oversampledBlock = detecting ? truePeakDetector.process (block) : juce::dsp::AudioBlock<float>();
    if (! detecting)
        gains.copyFrom (block);

    // Overwrites the block with its delayed samples, so the detector or the plain copy must have
    // read it before.
    delayBlock (lookAheadDelay, block, channels);

    if (detecting)
    {
        // The gain computer counts oversampled samples here, 2048 for 512 host samples. It turns
        // them into divisors in place, and decimateTruePeakDivisors reads them through the same
        // view.
        gainComputer.numSamples = TruePeakDetector::factor * numSamples;
        gainComputer.processConventional (oversampledBlock, false, nullptr);
        decimateTruePeakDivisors (gains, channels);
    }

    divideByLinkedDivisors (block, gains, channels);
}

void LimitingOstrel::divideByLinkedDivisors (juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& gains, int channels) const
{
    const auto stereo = channels == 2;
    // A single channel passes null for the second audio and divisor pointers and a count of 1.
    ClipDivisors::divideByLinked (block.getChannelPointer (0), stereo ? block.getChannelPointer (1) : nullptr, gains.getChannelPointer (0),
                                  stereo ? gains.getChannelPointer (1) : nullptr, stereo ? 2 : 1, stereoLink, (int) block.getNumSamples());
}

// Each host sample takes the largest divisor of the oversampled instants
// within half a host sample of it. A low-pass on the divisors would let the
// gain dip below what a peak needs.
void LimitingOstrel::decimateTruePeakDivisors (juce::dsp::AudioBlock<float>& hostRateDivisors, int channels)
{
    constexpr int factor = TruePeakDetector::factor;
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* oversampled = oversampledBlock.getChannelPointer ((size_t) ch);
        auto* divisors = hostRateDivisors.getChannelPointer ((size_t) ch);
        // The last instant of the group before also lies within half a host sample, so it carries
        // over between groups and between pieces. Groups 1 1 1 3 and 1 2 1 1 after a previous 1
        // give 3 and 3, where the second alone would give 2.
        auto previous = lastOversampledDivisor[ch];
        static_assert (factor == 4, "a group is four oversampled instants");
        const auto numSamples = hostRateDivisors.getNumSamples();
        size_t i = 0;
#if defined(__SSE2__)
        // Four groups at a time, turned so each vector holds one instant of each group.
        // std::max (a, b) is _mm_max_ps (b, a) to the bit, NaN and signed zeros included.
        for (; i + 4 <= numSamples; i += 4)
        {
            const auto* groups = oversampled + factor * i;
            auto first = _mm_loadu_ps (groups), second = _mm_loadu_ps (groups + 4);
            auto third = _mm_loadu_ps (groups + 8), last = _mm_loadu_ps (groups + 12);
            _MM_TRANSPOSE4_PS (first, second, third, last);
            const auto largest = _mm_max_ps (last, _mm_max_ps (third, _mm_max_ps (second, first)));
            // Shifting by one lane puts each group's last instant under the next group: last
            // holding a b c d becomes 0 a b c, and the lowest lane then takes previous.
            const auto lastsBefore = _mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (last), 4));
            const auto previouses = _mm_move_ss (lastsBefore, _mm_set_ss (previous));
            _mm_storeu_ps (divisors + i, _mm_max_ps (largest, previouses));
            // Value 15 of the sixteen is the fourth group's last instant, which the next four
            // groups or the loop below start from.
            previous = groups[4 * factor - 1];
        }
#endif
        // The group's largest in max_element's order, so ties of signed zeros come out alike.
        for (; i < numSamples; ++i)
        {
            const auto* group = oversampled + factor * i;
            const auto largest = std::max (std::max (std::max (group[0], group[1]), group[2]), group[3]);
            divisors[i] = std::max (previous, largest);
            previous = group[factor - 1];
        }
        lastOversampledDivisor[ch] = previous;
    }
}

// Gathers the scalar values that process carries from one piece to the next, after those of both
// compressors. The rings' contents are judged apart, by ringsHoldOnlySilence.
void LimitingOstrel::addRestState (RestState& state) const
{
    gainComputer.addRestState (state);
    preCompressor.addRestState (state);
    for (const auto value : { driveSums[0], driveSums[1], drive, overshoot, preCompressorMix, fadeStart, currentPadDelay,
                              lastOversampledDivisor[0], lastOversampledDivisor[1] })
        state.add (value);
    for (const auto value : { fadeCounter, fadeSteps })
        state.add (value);
}

bool LimitingOstrel::holdsHavePassed (const HoldCounters& at, const HoldCounters& moved) const
{
    const auto passed = [] (const CompressorOstrel& compressor, const CompressorOstrel::HoldCounters& counters,
                            const CompressorOstrel::HoldCounters& by) {
        // A compressor whose two hold counters did not move has nothing to wait for and passes;
        // otherwise the compressor itself decides from where the counters stand.
        return (by.hold == 0.0 && by.autoReleaseHold == 0.0) || compressor.holdsHavePassed (counters);
    };
    return passed (gainComputer, at.gain, moved.gain) && passed (preCompressor, at.first, moved.first);
}

// The rings processMainPiece runs a block through once the first stage's fade and the pad's glide are over.
template <typename Self, typename Visit>
void LimitingOstrel::visitRestingRings (Self& self, Visit&& visit)
{
    // Taking Self as a parameter lets the const check and the advancing call share this list, so
    // the rings tested for silence are the same ones that are moved on.
    visit (self.lookAheadDelay);
    visit (self.clipDetectorDelay);
    const auto firstLookAhead = self.preCompressor.lookAheadSamples;
    // Follows runFirstStage: bypassed, the dry ring carries the block; engaged, the first stage's
    // own look-ahead ring does.
    if (self.preCompressorBypassed && firstLookAhead > 0)
        visit (self.preCompressorDryDelay);
    if (! self.preCompressorBypassed && firstLookAhead >= 1)
        visit (self.preCompressor.lookAheadDelay);
    if (self.currentPadDelay > 0.0f || self.latencyPadSamples > 0)
        visit (self.latencyPadDelay);
}

bool LimitingOstrel::ringsHoldOnlySilence() const
{
    // The list of rings describes the settled main path, so true-peak mode, a fade or a gliding
    // pad gives false whatever the rings hold.
    if (truePeakMode || fadeSteps != 0 || currentPadDelay != (float) latencyPadSamples)
        return false;
    bool silent = true;
    visitRestingRings (*this, [&silent] (const Delay& delay) { silent = silent && delay.holdsOnlySilence(); });
    return silent;
}

void LimitingOstrel::advanceAtRest (int channels, int numSamples, const HoldCounters& moved)
{
    // Counts channels as processMainPiece does, so the rings move on for the channels a processed
    // block would have fed. The hold counters then advance by the given amounts, and no audio is
    // computed.
    const auto used = std::min ({ 2, channels, (int) spec.numChannels });
    visitRestingRings (*this, [used, numSamples] (Delay& delay) { delay.advanceSilence (used, numSamples); });
    gainComputer.countOn (moved.gain);
    preCompressor.countOn (moved.first);
}
