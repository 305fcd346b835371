#pragma once

#include "dsp/CompressorOstrel.h"
#include "dsp/SampleDelayLine.h"
#include "dsp/TruePeakDetector.h"

#include <juce_dsp/juce_dsp.h>

// Look-ahead limiter. Main form: optional first compression stage, gliding pad
// delay, look-ahead gain computer blended with a clip path, never amplifying.
// True-peak form: the gain is computed at four times the rate from a
// reconstruction of the signal, so that peaks between samples are held too.
class LimitingOstrel
{
public:
    using Delay = SampleDelayLine;
    static constexpr int maxDelaySamples = 48000;
    // Every mode's look-ahead, pad and detector offset together stay under 2 ms,
    // besides the true-peak form's detection latency and a host sample's rounding.
    static constexpr SampleDelayLine::Reach delayReach { 0.02, 1024 };
    // Delay of the true-peak form besides its look-ahead, host samples.
    static constexpr int truePeakDetectionLatency = TruePeakDetector::latencySamples;
    static_assert (truePeakDetectionLatency + 64 < delayReach.samples, "the reach holds the detection latency and a host sample at 32x");

    LimitingOstrel();
    ~LimitingOstrel();

    void setContext (juce::dsp::ProcessSpec& newSpec, bool truePeak);
    void reset();

    // Limits the block in place. In the main form the final divisors go into
    // channels 0 and 1 of gainReductionOut when it is given.
    void process (juce::dsp::AudioBlock<float>& block, juce::AudioBuffer<float>* gainReductionOut = nullptr);

    int lookAheadSamples = 0;
    int latencyPadSamples = 0;
    bool clipDetectorOffset = true;
    float clipPathBlend = 0.0f;
    float stereoLink = 0.0f;
    CompressorOstrel gainComputer;
    CompressorOstrel preCompressor;
    bool preCompressorBypassed = true;
    TruePeakDetector truePeakDetector;
    float driveSums[2] { 0.0f, 0.0f };
    float drive = 0.0f;
    juce::dsp::ProcessSpec spec { 44100.0, 0, 0 };
    bool truePeakMode = false;
    Delay lookAheadDelay { maxDelaySamples, delayReach };
    Delay clipDetectorDelay { maxDelaySamples, delayReach };
    Delay preCompressorDryDelay { maxDelaySamples, delayReach };
    Delay latencyPadDelay { maxDelaySamples, delayReach };
    juce::AudioBuffer<float> gainBuffer;
    juce::AudioBuffer<float> clipBuffer;
    // Per channel the overshoots of the two clip paths, for the drive.
    juce::AudioBuffer<float> overshootBuffer;
    juce::AudioBuffer<float> preCompressorGainBuffer;
    juce::AudioBuffer<float> preCompressorWetBuffer;
    juce::AudioBuffer<float> preCompressorDryBuffer;
    juce::dsp::AudioBlock<float> oversampledBlock;
    float overshoot = 0.0f;
    float overshootDecay = 99999.0f;
    bool hostStopped = false;
    float preCompressorMix = 1.0f;
    int fadeCounter = 0;
    int fadeSteps = 0;
    float fadeStart = 0.0f;
    float currentPadDelay = 0.0f;

    // For an owner that skips blocks of silence once they change nothing (main form only).
    // Adds every value a block carries to the next but the rings and the hold counters.
    void addRestState (RestState& state) const;
    struct HoldCounters
    {
        CompressorOstrel::HoldCounters gain, first;
        HoldCounters operator- (const HoldCounters& earlier) const noexcept { return { gain - earlier.gain, first - earlier.first }; }
    };
    HoldCounters holdCounters() const noexcept { return { gainComputer.holdCounters(), preCompressor.holdCounters() }; }
    // Whether counters that moved from these values by `moved` change nothing else as they count on.
    bool holdsHavePassed (const HoldCounters& at, const HoldCounters& moved) const;
    // Whether every ring a block runs through holds only silence, the first stage's fade and the pad's glide over.
    bool ringsHoldOnlySilence() const;
    // What a block of n samples of silence does to a main form at rest, whose counters move by `moved`.
    void advanceAtRest (int channels, int numSamples, const HoldCounters& moved);

private:
    // What the first stage did in the current block, for the readout.
    struct FirstStageRun
    {
        enum class Kind { bypassed, engaged, faded } kind = Kind::bypassed;
        int counterAtStart = 0;
        int steps = 0;
        float start = 0.0f;
        float target = 0.0f;
    };

    void processMainPiece (juce::dsp::AudioBlock<float>& block, juce::AudioBuffer<float>* gainReductionOut, int readoutOffset);
    void processTruePeakPiece (juce::dsp::AudioBlock<float>& block);
    void decimateTruePeakDivisors (juce::dsp::AudioBlock<float>& hostRateDivisors, int channels);
    void divideByLinkedDivisors (juce::dsp::AudioBlock<float>& block, const juce::dsp::AudioBlock<float>& gains, int channels) const;
    FirstStageRun runFirstStage (juce::dsp::AudioBlock<float>& block);
    void fadeFirstStage (juce::dsp::AudioBlock<float>& block, float target, FirstStageRun& run);
    void runPadDelay (juce::dsp::AudioBlock<float>& block);
    void computeClipDivisors (int numSamples, int channels);
    void accumulateDrive (int numSamples, int channels);
    void applyFinalDivisors (juce::dsp::AudioBlock<float>& block, juce::AudioBuffer<float>* gainReductionOut, int readoutOffset);
    void updateDrive (int numSamples);
    void addFirstStageToReadout (const FirstStageRun& run, int numSamples, int channels, juce::AudioBuffer<float>* gainReductionOut, int readoutOffset);

    static int clampDelay (int samples);
    static float fadeMix (const FirstStageRun& run, int counter);
    static void delayBlock (Delay& delay, juce::dsp::AudioBlock<float> block, int channels);
    juce::dsp::AudioBlock<float> view (juce::AudioBuffer<float>& buffer, int channels, int numSamples) const;

    int preparedBlockSize = 0;
    float lastOversampledDivisor[2] { 1.0f, 1.0f };

    template <typename Self, typename Visit>
    static void visitRestingRings (Self& self, Visit&& visit);
};
