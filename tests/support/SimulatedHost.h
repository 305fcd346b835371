#pragma once

#include "processor/PluginProcessor.h"
#include "support/AudioThreadGuard.h"

// One block as the host saw it.
struct HostedBlock
{
    // False when processing was suspended and the host output silence instead.
    bool processed = false;
    // The block started the reconfiguration timer: the one real-time call that may lock or allocate.
    bool requestedReconfiguration = false;
    RealTimeViolations violations;

    bool isRealTimeSafe() const { return requestedReconfiguration || ! violations.any(); }
};

// Drives the processor as a plug-in host does, through its host-facing calls only:
// bus layout and rate before preparation, each block under the callback lock and
// only while processing is not suspended, parameters set by normalised value, and
// the message thread serviced so the processor's timers run. The audio-thread guard
// is armed around every processBlock call.
class SimulatedHost
{
public:
    explicit SimulatedHost (VorlaneAudioProcessor& processorToHost);

    // False when the layout is refused or processing stays suspended.
    bool prepare (double sampleRate, int blockSize, int channels);
    void release();

    // The audio-thread part alone, for hosts that run the message thread elsewhere.
    HostedBlock processBlock (juce::AudioBuffer<float>& buffer);

    // A single-threaded host: waits for a suspension to end, processes the block,
    // then lets a requested reconfiguration run to its end on the message thread.
    HostedBlock renderBlock (juce::AudioBuffer<float>& buffer);

    // Runs the message loop until no suspension or processor timer is pending.
    bool serviceMessageThread (int timeoutMs = 2000);

    void setParameter (const juce::String& parameterId, float plainValue);
    void setNormalisedParameter (int parameterIndex, float normalisedValue);
    int numParameters() const;

private:
    bool isReconfiguring() const;

    VorlaneAudioProcessor& processor;
    juce::MidiBuffer midi;
};
