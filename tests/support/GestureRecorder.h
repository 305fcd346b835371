#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>
#include <string>
#include <vector>

// Listens to a real processor as a host does and logs every change gesture per parameter.
// It fails the running test on a value change outside a gesture of that parameter, on a begin
// inside one, on an end without a begin, and (at expectNoOpenGesture or destruction) on a begin
// that was never ended.
//
//   VorlaneAudioProcessor processor;
//   GestureRecorder gestures (processor);
//   ... click the bound button ...
//   EXPECT_EQ (gestures.kindsFor ("globalBypassed"), "begin value end");
class GestureRecorder : private juce::AudioProcessorListener
{
public:
    enum class Kind
    {
        begin,
        value,
        end
    };

    struct Event
    {
        Kind kind;
        juce::String parameterId;
        float normalisedValue; // for value events; 0 otherwise
    };

    explicit GestureRecorder (juce::AudioProcessor& processorToWatch);
    ~GestureRecorder() override;

    std::vector<Event> events() const;
    std::vector<Event> eventsFor (const juce::String& parameterId) const;

    // The kinds logged for one parameter, e.g. "begin value end" ("" when none).
    std::string kindsFor (const juce::String& parameterId) const;

    // Normalised values of the value events of one parameter, in order.
    std::vector<float> valuesFor (const juce::String& parameterId) const;

    void expectNoOpenGesture() const;
    void clear();

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    juce::String idOf (int parameterIndex) const;

    juce::AudioProcessor& processor;
    mutable std::mutex mutex;
    std::vector<Event> log;
    std::vector<juce::String> open;
};
