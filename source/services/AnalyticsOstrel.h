#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "services/SettingsStore.h"
#include "services/WebServiceClient.h"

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

    static constexpr int uploadTimeoutMs = 9000;
    static constexpr const char* uploadPath = "/analytics/brisolt";

    // Update thread, after the check: sends the logged events of an opted-in
    // user in one batch and removes them from the log once the service took them.
    void trySendStoredAnalyticsAfterUpdateCheck();
    // True only for a 2xx answer.
    bool postAnalyticsRequest (const juce::String& jsonBody);

    // SHA-256 of the machine's device ID, 64 lower-case hex digits. The ID is
    // the systemd machine id, or else a random one made once and kept
    // encrypted in the settings. Worker threads.
    juce::String deviceIdentifier();
    // Where the machine id is read; tests point it elsewhere.
    static juce::File machineIdFile;

    // "Linux " and the kernel release.
    static juce::String operatingSystemText();

    // The upload reads the log whole: lines that would take it past this are not appended.
    static constexpr size_t maxLogFileBytes = 1 << 20;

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
    // Cancelled by the update thread's owner when it stops the thread.
    WebServiceClient uploadRequests;

private:
    bool storedOptIn (SettingsStore& store) const;
    juce::File currentLogFile();
    juce::String eventLine (const juce::String& eventName, bool includeParameters, const juce::String& details) const;
    juce::var parameterValues() const;
    void addExtras (juce::DynamicObject& event, const juce::String& eventName, const juce::String& details) const;
    bool uploadAllowed();
    // Adds the upload's own keys after "events".
    juce::String batchText (juce::DynamicObject& batch);
    juce::var systemInformation();
    juce::String deviceId();

    std::mutex openLock;
    // Two threads asking first must not make two random ids.
    static std::mutex deviceIdLock;

    JUCE_DECLARE_NON_COPYABLE (AnalyticsOstrel)
};
