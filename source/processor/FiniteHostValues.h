#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Keeps every parameter at its value when a host sets one that is not finite, so neither the
// chain nor a saved state ever sees it. Each parameter's listener is added after the value
// tree's own, so it runs before the tree takes the new value. It allocates nothing and takes no lock
// of its own; setting the value back goes through the framework's delivery, as the host's set did.
class FiniteHostValues : private juce::AudioProcessorParameter::Listener
{
public:
    explicit FiniteHostValues (juce::AudioProcessorValueTreeState& parameters);
    ~FiniteHostValues() override;

private:
    struct Guarded
    {
        juce::RangedAudioParameter* parameter;
        // The value tree's copy, still the last finite value when the listener runs.
        const std::atomic<float>* acceptedValue;
    };

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    std::vector<Guarded> guarded;
};
