#pragma once

#include <atomic>

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include "AudioRingBuffer.h"
#include "Ebu128LoudnessMeter.h"
#include "WakeUpSignal.h"

// A loudness meter on its own "Loudness Meter Thread": the audio thread only
// copies blocks into a lock-free ring, the meter thread measures them.
// Readers take the atomics; -300 LUFS means no value yet.
//
// While audio that moves the values arrives the thread measures every
// pollIntervalMs. Once two passes changed nothing it sleeps, for up to
// idleWaitMs, until the audio thread wakes it: when a chunk is ready and the
// block is not quiet (or the values still show something), so that metering
// resumes in the block that completes a chunk. Quiet audio while nothing is
// shown changes no value and is measured on the next wake, in order, before
// the ring could fill.
class LoudnessMeter : public juce::Thread, private juce::Thread::Listener
{
public:
    LoudnessMeter();
    ~LoudnessMeter() override;

    // Restarts the measurement for blocks of this channel count: the ring is
    // re-sized and emptied here, the measuring state on the thread's next pass.
    // Any thread, even while another one feeds the meter (its blocks are
    // dropped meanwhile); takes the settings lock.
    void prepare (double sampleRate, int numChannels, int blockSize, int expectedRequestRate = 20);

    // Audio thread only: never waits. A block that does not fit into the ring
    // is dropped whole.
    void copyToBuffer (const juce::dsp::AudioBlock<const float>& block);
    // Audio thread only: the same for a block of numSamples of +0 in every channel.
    void copySilence (int numSamples);

    std::atomic<float> shortTermLoudness { -300.0f };
    std::atomic<float> integratedLoudness { -300.0f };
    // Set by anyone; the thread restarts the measurement on its next pass.
    std::atomic<bool> resetRequested { false };

    static constexpr int pollIntervalMs = 30;
    static constexpr int idleWaitMs = 1000;
    static constexpr int destructionWaitMs = 4000;
    // Audio the ring holds beyond a few blocks: the thread may fall this far
    // behind (a stall, or an offline render running faster than real time).
    static constexpr double ringSeconds = 2.0;

private:
    void run() override;
    void exitSignalSent() override;
    // True when the pass measured audio that was not quiet or changed a published value.
    bool measureReadyAudio();
    bool publish (float shortTerm, float integrated);
    template <typename Quiet>
    bool audioNeedsMeasuring (AudioRingBuffer::Fill fill, Quiet&& blockIsQuiet) const noexcept;
    void wakeForAudio() noexcept;
    void sleepUntilAudioArrives();
    bool takeSleeper() noexcept;

    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> numChannels { 2 };
    std::atomic<int> blockSize { 2048 };
    std::atomic<int> expectedRequestRate { 20 };

    juce::AudioBuffer<float> readBuffer { 2, 2048 };
    std::atomic<int> chunkFrames { 2048 };
    AudioRingBuffer ring;
    Ebu128LoudnessMeter meter;
    // Guards the settings, readBuffer and the measuring state.
    juce::CriticalSection settingsLock;

    // Set by the audio thread when it leaves audio to measure; cleared by each pass.
    std::atomic<bool> audioWaiting { false };
    // The thread is asleep, or about to be; whoever clears it (the audio thread,
    // the exit signal) owes the thread exactly one wake-up.
    std::atomic<bool> sleeping { false };
    WakeUpSignal wakeUp;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessMeter)
};
