#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "services/SettingsStore.h"

class VorlaneAudioProcessor;

// Records usage events of a user who has opted in, one JSON object a line in
// "analytics.txt" beside the settings file, and is every caller's way to the
// settings file.
class AnalyticsOstrel
{
public:
    // Never 0 and no letter of "true" or "false": the scrambled opt-in must read back whole.
    static constexpr char xorKeyCharacter = 'K';

    explicit AnalyticsOstrel (VorlaneAudioProcessor& ownerProcessor);
    ~AnalyticsOstrel();

    // The settings file, or nullptr when it cannot be opened (the next call tries again).
    SettingsStore* getSettings();

    static juce::String xorEncryptDecrypt (const juce::String& text, char keyCharacter = xorKeyCharacter);
    bool saveEncryptedString (const juce::String& key, const juce::String& plaintext);
    juce::String readEncryptedString (const juce::String& key);

    void recordEvent (juce::String eventName, bool includeParameters = false, juce::String details = {});
    void optUserIn (bool optIn);

    // Callers of the three below hold fileLock.
    void appendAnalyticsLogLineLocked (const juce::String& line);
    juce::StringArray readAnalyticsLogLinesLocked();
    // Removes one stored line for each line given, leaving lines appended since they were read.
    bool removeSentAnalyticsLogLinesLocked (const juce::StringArray& sentLines);

    std::atomic<bool> userHasOptedIn { false };
    std::atomic<int32_t> numOfAiUse { 0 };
    const int ordinalNumber = -1;
    juce::File analyticsFile;
    std::shared_ptr<SettingsStore> properties;
    std::atomic<SettingsStore*> settings { nullptr };
    VorlaneAudioProcessor* const owner;
    // One lock for every recorder of the process: they all share one log.
    static std::mutex fileLock;
    std::atomic<bool> isSending { false };

private:
    bool storedOptIn (SettingsStore& store) const;
    juce::File currentLogFile();
    juce::String eventLine (const juce::String& eventName, bool includeParameters, const juce::String& details) const;
    juce::var parameterValues() const;
    void addExtras (juce::DynamicObject& event, const juce::String& eventName, const juce::String& details) const;

    std::mutex openLock;

    JUCE_DECLARE_NON_COPYABLE (AnalyticsOstrel)
};
