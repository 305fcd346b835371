#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

#include "services/WebServiceClient.h"

class VorlaneAudioProcessor;

// Asks the web service once per plug-in instance for the newest version,
// publishes a status text for the editor, then uploads the analytics log,
// all on its own thread.
class CheckUpdate : public juce::Thread
{
public:
    static constexpr int stopWaitMs = 5000;
    static constexpr int connectionTimeoutMs = 10000;
    static constexpr const char* updatePath = "/updates/brisolt-update.json";
    static constexpr const char* noUpdatesText = "No Updates Available";

    explicit CheckUpdate (VorlaneAudioProcessor& ownerProcessor);
    // Cancels a request in flight, so the wait ends long before any time-out.
    ~CheckUpdate() override;

    // Message thread, at editor creation: starts the thread unless it runs or has run.
    void startIfNotYetRun();

    void run() override;
    void performUpdateCheck();
    void setStatus (const juce::String& text);
    juce::String getStatus() const;

    // The status label's click: opens the download address when an update is
    // offered with its link, and only a well-formed https:// address.
    bool openDownloadLink() const;

    // Dotted versions compared token by token, a missing token counting 0.
    static bool isServerVersionNewer (const juce::String& serverVersion, const juce::String& currentVersion);

    VorlaneAudioProcessor& owner;
    juce::CriticalSection statusLock;
    juce::String status { noUpdatesText };
    juce::String latestVersion, downloadUrl, message;
    std::atomic<bool> updateAvailable { false };
    std::atomic<bool> downloadLinkActive { false };
    std::atomic<bool> hasRun { false };

private:
    void saveCheckTime();
    void applyUpdateInformation (const juce::var& information);
    void fallBack();

    WebServiceClient requests;

    JUCE_DECLARE_NON_COPYABLE (CheckUpdate)
};
