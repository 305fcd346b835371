#pragma once

#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "assistant/AssistantOstrel.h"
#include "dsp/BalanceOstrel.h"
#include "dsp/DitherOstrel.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/HalfBandUpsampler.h"
#include "dsp/LimitingOstrel.h"
#include "dsp/LoudnessMeter.h"
#include "dsp/Push.h"
#include "dsp/RestState.h"
#include "dsp/SampleDelayLine.h"
#include "dsp/SoftSaturation.h"
#include "processor/ABSnapshots.h"
#include "processor/FiniteHostValues.h"
#include "processor/ParameterSlots.h"
#include "processor/TuningValues.h"
#include "services/AnalyticsOstrel.h"
#include "services/CheckUpdate.h"
#include "processor/SharedGuiImages.h"

class VorlaneAudioProcessor : public juce::AudioProcessor, public juce::MultiTimer
{
public:
    VorlaneAudioProcessor();
    ~VorlaneAudioProcessor() override;

    const juce::String getName() const override { return "Brisolt"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override;
    void setNonRealtime (bool isNonRealtime) noexcept override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    using ABSnapshot = ::ABSnapshot;
    // Message thread only, like everything the A/B switch does.
    void captureABSnapshot (ABSnapshot& snapshot);
    void applyABSnapshot (const ABSnapshot& snapshot);
    void switchABSnapshot (bool captureActiveFirst);

    void timerCallback (int timerId) override;

    // Set while the message thread reconfigures the chain; processBlock then returns silence.
    // The processor keeps this flag of its own rather than the framework's, because JUCE's LV2
    // wrapper passes the raw input on to its outputs while the framework's flag is set.
    bool isChainSuspended() const noexcept { return chainSuspended; }

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Clears what the displays and match gain see; safe on any thread, takes no lock.
    void resetReadouts();

    // A parameter as the chain sees it: the assistant's working value while its table is active.
    float readSlot (const std::atomic<float>* slot, float fallback) const noexcept;
    // The value behind a slot, never substituted.
    static float readRaw (const std::atomic<float>* slot, float fallback) noexcept;

    // Writes the selected limiter mode's tuning values (audio thread).
    void setModeParameters();
    int currentModeIndex() const noexcept;
    // Copies parameters and tuning values into the modules' settings.
    void linkParametersToModules();

    void setBuffers (double oversampledBlockSize, double oversampledSampleRate, int channels);
    void setOversampling (float exponent);
    int getProcessingLatencyInSamples() const;

    enum TimerIds
    {
        reconfigureTimerId = 1,
        resumeTimerId = 2
    };

    const juce::String pluginVersion { "1.0.1" };
    const bool developerMode = false;

    AssistantOstrel assistant;

private:
    const bool presetFoldersLogged;

public:
    LoudnessMeter outputLoudnessMeter;
    BalanceOstrel balanceAnalyser;
    DitherOstrel dither;

    AnalyticsOstrel analytics;
    CheckUpdate updateChecker;

    // The message thread's lock, held from the end of the destructor's body until the parameter state is gone.
    std::optional<juce::MessageManagerLock> messageThreadPause;
    juce::AudioProcessorValueTreeState apvts;
    FiniteHostValues finiteHostValues { apvts };

    juce::SharedResourcePointer<SharedGuiImages> sharedImages;
    juce::Image knobSpriteSheet, knobLightsSheet, knobSpriteSheetAlt, knobLightsSheetAlt;
    juce::Image uiImages[SharedGuiImages::numFixedImages];
    juce::Image backgroundImage, backgroundImageAlt;
    std::unique_ptr<juce::Drawable> glimmetFallbackDrawing;
    juce::Image glimmetFrames, glimmetFramesAlt;
    juce::Image altThemeExtraImage;

    // Message thread: fills the theme's image members from the shared cache, decoding them on first use.
    void ensureThemeAssetsLoaded (bool alternate);

    std::atomic<double> currentSampleRate { 48000.0 };
    std::atomic<int> currentBlockSize { 0 };
    std::atomic<int> processChannels { 2 };
    std::atomic<bool> isShuttingDown { false };
    std::atomic<bool> chainSuspended { false };
    // Set by the constructor's suspension until the host's preparation or the resume timer ends it.
    std::atomic<bool> startUpSuspension { false };
    std::atomic<bool> hasBeenPrepared { false };
    juce::dsp::ProcessSpec oversampledSpec { 48000.0, 0, 0 };
    juce::dsp::ProcessSpec baseSpec { 48000.0, 0, 0 };
    std::atomic<float> outputShortTermLoudness { -300.0f };
    std::atomic<float> outputIntegratedLoudness { -300.0f };
    std::atomic<float> maxGainReductionDb { 0.0f };
    std::atomic<float> truePeakMaxDb { -100.0f };
    std::atomic<float> truePeakMaxLinear { -300.0f };
    std::atomic<float> driveLevel { 0.0f };
    std::atomic<float> gainReductionPeakDb[2] { 0.0f, 0.0f };
    std::atomic<bool> hostTransportRunning { true };
    std::atomic<bool> maxOversamplingOffline { false };
    // Mirrors the setting "slowDownLightsOn" for the meter ballistics; written by the main window.
    std::atomic<bool> slowDownLights { false };
    std::atomic<bool> oversamplingChangePending { false };
    std::atomic<bool> latencyChangePending { false };
    std::atomic<bool> fadeOutRequested { false };
    std::atomic<bool> fadeInRequested { false };
    std::atomic<bool> inputMuted { false };
    std::atomic<float> oversamplingExponent { 0.0f };
    std::atomic<float> lastAppliedMode { -9999.0f };
    ModeRelease modeRelease;
    std::atomic<bool> stateJustLoaded { false };
    float editorScale = -1.0f;
    std::atomic<float> levelMeterPeakDb[4] { -300.0f, -300.0f, -300.0f, -300.0f };
    std::atomic<uint8_t> abCurrentSlot { 1 };
    std::array<ABSnapshot, 2> abSnapshots;
    HalfBandUpsampler truePeakOversampler;
    // Its histories held only +0 at the last block, which it was then not run for.
    bool truePeakHistorySilent = false;
    std::unique_ptr<HalfBandOversampler> oversampler;
    int gainReductionWindowSamples = 0;
    std::atomic<float> inputShortTermLoudness { -70.0f };
    float matchGainEstimate = 1.0f;
    int matchGainHoldBlocks = 0;
    int crossfadeHoldBlocks = 0;
    bool metersWereLive = false;
    bool lastBypassedForTruePeak = false;
    bool lastBypassed = false;
    int bypassCrossfadeState = 0;
    float savedMatchGain = 1.0f;
    std::atomic<float> driveMeterState[2] { 0.0f, 0.0f };

    SampleDelayLine dryDelayLine { maxDryDelaySamples, dryDelayReach };
    SampleDelayLine gainReductionDelayLine { maxGainReductionDelaySamples };
    juce::AudioBuffer<float> gainReductionBuffer;
    juce::AudioBuffer<float> dryBuffer;
    LimitingOstrel mainLimiter;
    LimitingOstrel truePeakLimiter;
    SoftSaturation softSaturator;
    SoftSaturation safetyClipper;
    Push weightStage;
    LoudnessMeter inputLoudnessMeter;

    ParameterSlots slots;
    // The LV2 wrapper asks for it every block: looked up once.
    juce::AudioProcessorParameter* globalBypassParameter = nullptr;

    // Off, every block runs the whole chain (the same results).
    bool skipChainAtRest = true;
    // What the chain needs to read in a block besides its audio; equal bit for bit, two blocks are processed alike.
    using RestInputs = std::array<float, 2 * ParameterSlots::count + 6>;
    // Set after a block of +0 that left every stage as it found it and gave +0: further
    // blocks of +0 of that length, with the same inputs, would do the same, and are skipped.
    struct ChainRest
    {
        bool resting = false;
        int samples = 0;
        RestInputs inputs {};
        LimitingOstrel::HoldCounters counterSteps;
        float divisors[2] { 1.0f, 1.0f };
        RestState before, after;
    };
    ChainRest chainRest;
    juce::LinearSmoothedValue<float> inputGainSmoother;
    juce::LinearSmoothedValue<float> outputGainSmoother;
    juce::LinearSmoothedValue<float> matchGainSmoother;
    juce::LinearSmoothedValue<float> bypassCrossfadeSmoother;
    float safetyClipType = 6.0f;
    HiddenTuningValues hiddenTuningValues;
    std::atomic<float>* const balanceMeasurementSlot = &hiddenTuningValues.balanceMeasurement;

    static constexpr int meterThreadStopWaitMs = 10;
    static constexpr int maxDryDelaySamples = 48000;
    // The whole chain's latency, which the dry path matches, stays under 10 ms
    // and 1000 samples in every mode, at every factor and rate.
    static constexpr SampleDelayLine::Reach dryDelayReach { 0.05, 2048 };
    static constexpr int maxGainReductionDelaySamples = 262144;
    static constexpr int maxOversamplingFactor = 32;

private:
    static BusesProperties stereoBuses();
    static bool logPresetFolders();
    bool restoredThemeIsAlternate();

    int oversamplingExponentFromParameter() const;
    void reportLatency (int latency);
    void rebuildChain (int exponent);
    void requestReconfiguration();
    // Waits for a block in progress to finish, as the wrappers call processBlock under the callback lock.
    void suspendChain (bool shouldSuspend);
    void resumeChainWithFadeIn();
    void fadeOutBeforeReconfiguring();

    void processChunk (juce::AudioBuffer<float>& buffer);
    void processChain (juce::AudioBuffer<float>& buffer);
    RestInputs restInputs (int numSamples);
    bool stagesRest() const;
    bool chainRestsFor (const RestInputs& inputs) const;
    void processChainObservingRest (juce::AudioBuffer<float>& buffer, const RestInputs& inputs);
    bool divisorsHold (const float (&divisors)[2], int oversampledSamples) const;
    bool readoutHoldsDivisors() const;
    void passRestingChain (int numSamples);
    static bool channelsArePositiveZero (const juce::AudioBuffer<float>& buffer);
    bool handleHousekeeping (juce::AudioBuffer<float>& buffer);
    void sanitiseInput (juce::AudioBuffer<float>& buffer);
    void applyInputFades (juce::AudioBuffer<float>& buffer);
    void countSilentInput (const juce::AudioBuffer<float>& buffer);
    // The block's input was +0 bit for bit as it came, so the housekeeping left it so too.
    bool inputIsPositiveZero = false;
    int matchGainHoldAfterChange() const;
    void refreshLimiterMode();
    void handleOversamplingChange (int silentBeforeBlock);
    void finishOfflineOversamplingChange (int silentBeforeBlock);
    bool chainHasDrained (int silentSamples) const;
    void handleLatencyChange();
    void measureInput (const juce::AudioBuffer<float>& buffer);
    void applyWidth (juce::AudioBuffer<float>& buffer);
    void applyBalance (juce::AudioBuffer<float>& buffer);
    void linkBalance();
    void linkWeightStage();
    void processOversampled (juce::AudioBuffer<float>& buffer);
    // heldDivisors: the value each channel of the readout's buffer holds all through, or null to look.
    void updateDriveReadout (int oversampledSamples, bool hostStopped, const float* heldDivisors = nullptr);
    void applyTruePeakLimiter (juce::AudioBuffer<float>& buffer);
    void applyOutputGain (juce::AudioBuffer<float>& buffer);
    bool hostIsStopped();

    bool isBypassed() const;
    bool matchGainIsOn() const;
    float matchGainStartValue() const;
    void prepareBypassAndMatchGain (double sampleRate);
    void applyBypassMatchAndReadouts (juce::AudioBuffer<float>& buffer, bool chainPassed);
    bool followTransport();
    void updateMatchGainEstimate (bool canUpdate);
    void updateMatchGainTarget (bool canUpdate, bool running);
    void mixWithDry (juce::AudioBuffer<float>& buffer);
    void publishOutputPeaks (const juce::AudioBuffer<float>& buffer, bool positiveZero);
    void publishGainReduction (int hostChannels, int hostSamples, bool chainPassed);
    int gainReductionDelaySamples() const;
    void prepareGainReductionDelay();
    void publishTruePeak (const juce::AudioBuffer<float>& buffer, bool running, bool positiveZero);

    // Samples of silence the chain was fed since its last non-zero input: once they pass the
    // latency, the chain has nothing left to output and can be rebuilt without a cut.
    static constexpr int drainedChain = 1 << 30;
    std::atomic<int> silentInputSamples { drainedChain };
    int drainWaitTicks = 0;
    static constexpr int maxDrainWaitTicks = 250;

    // Rebuilding on the timer and in the offline switch must never overlap.
    juce::CriticalSection rebuildLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaneAudioProcessor)
};
