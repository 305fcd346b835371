#pragma once

#include <juce_core/juce_core.h>

// Collects every log line, from any thread, for tests that check what was (not) logged.
class CapturingLogger : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        text << message << "\n";
    }

    juce::String captured() const
    {
        const juce::ScopedLock sl (lock);
        return text;
    }

private:
    juce::CriticalSection lock;
    juce::String text;
};
