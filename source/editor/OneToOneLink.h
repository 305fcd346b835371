#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The 1:1 link: while it is on, output = -threshold, kept whichever fader moves. Each write is one
// host gesture. The guards stop the echo: writing one parameter moves the other fader through its
// attachment, and that change must not be written back. Message thread only.
class OneToOneLink
{
public:
    explicit OneToOneLink (juce::AudioProcessorValueTreeState& stateToUse);

    // Output from the threshold shown on the input fader; not while the user drags the output fader.
    void syncOutputToThreshold (bool linkOn, float thresholdDb, bool outputFaderDragged);

    // The input fader's value changed.
    void thresholdChanged (bool linkOn, float thresholdDb, bool outputFaderDragged);
    // The output fader's value changed; not written back while the user drags the input fader.
    void outputChanged (bool linkOn, float outputDb, bool inputFaderDragged);

private:
    class ScopedFlag;

    juce::AudioProcessorValueTreeState& state;
    std::atomic<bool> isSyncingOneToOne { false };
    std::atomic<bool> isSyncingThresholdFromOutput { false };
};
