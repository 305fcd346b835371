#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <optional>

#include "assistant/AssistantParameterState.h"
#include "dsp/LoudnessMeter.h"
#include "services/WebServiceClient.h"

class VorlaneAudioProcessor;

// The "Suggest A Start" engine. A run measures the playing audio on the audio
// thread, sends the measurements from the worker "Assistant Thread" and plays
// the answer through the working table on the message thread's timer, then
// commits it to the parameters. Nothing runs until startMeasure.
//
// Hand-over between the threads: the audio thread owns the band rows, the
// mid/side buffers and the capture stage while it is 0 or 1, and hands the
// rows over by raising state to 2; the timer owns everything else. The worker
// reads the request values once state is 3 and hands the answer back by
// lowering requestPending.
class AssistantOstrel : private juce::Thread, private juce::Timer
{
public:
    static constexpr const char* idleText = "We will send measurements, the OS version and a hashed device ID\n"
                                            "to the server, which calculates the output. Your music is never sent.";
    static constexpr const char* feedAudioText = "Feed audio to start";
    static constexpr const char* settingInputLevelText = "Setting input level";
    static constexpr const char* contactingText = "Contacting the server";
    static constexpr const char* connectedText = "Connected successfully";
    static constexpr const char* fineTuningText = "Fine-tuning";
    static constexpr const char* validText = "valid";
    static constexpr const char* connectionErrorText = "Check your internet connection and try again.";
    static constexpr const char* noAccessText = "Suggest a Start isn't available for this device.";
    static constexpr const char* parseErrorText = "Error parsing server response";
    static constexpr const char* measuringFailedText = "Measuring failed. Feed audio and try again.";

    static constexpr const char* suggestPath = "/suggest-a-start/brisolt";
    static constexpr const char* productCode = "Corvane";
    static constexpr int connectionTimeoutMs = 9000;
    static constexpr int workerPollMs = 300;
    static constexpr int workerStopWaitMs = 1000;
    static constexpr int destructionWorkerStopWaitMs = 10000;
    static constexpr int meterStopWaitMs = 10;
    static constexpr int waitingPollMs = 30;
    static constexpr int numRows = 6;
    static constexpr int numBands = 6;
    static constexpr int midSideBufferLength = 4096;
    static constexpr float signalThreshold = 0.01f;
    // Below this a mid or side loudness counts as silence for the width measure.
    static constexpr float quietestWidthLoudness = -70.0f;
    static constexpr float maxFineTuningDb = 3.0f;
    static constexpr float widthTargetDifference = 7.5f;
    static constexpr std::array<float, numBands> balanceReference { 0.001f, 0.001f, 0.323f, 0.24f, 0.158f, 0.026f };
    static constexpr std::array<float, numBands - 1> weightReference { 0.25f, 0.21f, 0.001f, 0.001f, 0.001f };

    struct RequestValues
    {
        float widthTargetDif = widthTargetDifference;
        float widthDif = 0.0f;
        std::array<float, numBands> balanceDiff {};
        std::array<float, numBands> weightDiff {};
        std::array<float, numBands> bm {};
    };

    struct Amounts
    {
        float width = 0.0f, balance = 0.0f, weight = 0.0f, softSat = 0.0f, softSatMode = 0.0f;
    };

    explicit AssistantOstrel (VorlaneAudioProcessor& ownerProcessor);
    ~AssistantOstrel() override;

    // Message thread: the panel's "Connect To Server". Ends any earlier run first.
    void startMeasure (int tonalAnswer, int loudnessAnswer, int aggressivityAnswer);
    // Message thread: ends the run without writing anything to the parameters.
    void resetForReopen();
    // Message thread, from the processor's destructor: the timer and the
    // worker use the parameters and settings, which go before the engine does.
    void shutDown();

    // Audio thread, once per block with the unprocessed input. Takes no lock,
    // allocates nothing, posts nothing.
    void process (const juce::dsp::AudioBlock<const float>& block) noexcept;

    // The state machine of a run (message thread).
    void timerCallback() override;
    using juce::Timer::getTimerInterval;
    using juce::Timer::isTimerRunning;

    // Worker thread: builds, sends and reads one request.
    void makeConnection (int tonalAnswer, int loudnessAnswer, int aggressivityAnswer);
    // The request body, in its fixed order, with the given device id and key.
    juce::String requestText (int tonalAnswer, int loudnessAnswer, int aggressivityAnswer, const juce::String& deviceId,
                              const juce::String& key) const;

    // Any thread.
    juce::String getStatusMessage() const;
    void setStatus (const juce::String& text);
    bool isWorkerRunning() const { return isThreadRunning(); }

    // Snaps value to the named parameter's range and step before it becomes a
    // working value; a non-finite value is ignored.
    void setWorkingParameter (const char* name, float value);

    static float loudnessTarget (int loudnessAnswer) noexcept;
    static int modeValue (int tonalAnswer, int loudnessAnswer, float maxGainReductionDb) noexcept;
    static float cappedBalance (int tonalAnswer, float amount) noexcept;
    static float columnMedian (const juce::dsp::Matrix<float>& matrix, int column);

    VorlaneAudioProcessor& owner;

    // Run flags the panel reads.
    std::atomic<bool> measuring { false };
    std::atomic<bool> audioDetected { false };
    std::atomic<bool> analysisDone { false };
    std::atomic<bool> busy { false };

    std::atomic<int> tonal { -1 }, loudness { -1 }, aggressivity { -1 };
    std::atomic<int> captureStage { 0 };
    std::atomic<int> state { 0 };
    std::atomic<float> measuredLoudness { -300.0f };
    float maxGainReduction = 0.0f;
    std::array<float, numBands> bandMedians {};

    LoudnessMeter midMeter;
    LoudnessMeter sideMeter;
    std::atomic<float> midLoudness { -300.0f };
    std::atomic<float> sideLoudness { -300.0f };

    AssistantParameterState workingParameters;

    RequestValues requestValues;
    Amounts amounts;

    std::atomic<int> matrixRowCount { 0 };
    std::atomic<int> midSideSampleCount { 0 };
    juce::dsp::Matrix<float> balanceMatrix { numRows, numBands };

    std::atomic<bool> requestPending { true };
    std::atomic<bool> connectionError { false };
    std::atomic<bool> noAccess { false };

private:
    void run() override;

    void stopWorker (int waitMs);
    void setupLoudnessMeters();
    void stopMidSideMeters();

    void startCaptureOfNewRun() noexcept;
    void capture (const juce::dsp::AudioBlock<const float>& block) noexcept;
    void collectBandRow() noexcept;
    void feedMidSide (const juce::dsp::AudioBlock<const float>& block) noexcept;

    void waitForSignal();
    void analyse();
    void takeAnswer();
    void applyAnswer();
    void fineTuneAndCommit();
    void endWithError (const juce::String& text);
    float outputDb() const;
    float workingThreshold() const;
    void setRelease();
    void setMode();
    void setSoftSat2();

    void finishRequest (const WebServiceClient::Answer& answer);
    static std::optional<Amounts> amountsOf (const juce::var& answer);

    mutable juce::SpinLock statusLock;
    juce::String statusMessage { idleText };

    juce::AudioBuffer<float> midBuffer, sideBuffer;
    std::atomic<bool> metersReady { false };
    // Incremented by every start; the audio step restarts its capture when it changes.
    std::atomic<unsigned> runNumber { 0 };
    unsigned capturedRun = 0;

    WebServiceClient requests;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AssistantOstrel)
};
