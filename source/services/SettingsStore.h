#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <optional>

// Names of every value kept in the settings file.
namespace SettingsKeys
{
// Scrambled with AnalyticsOstrel::xorEncryptDecrypt.
inline constexpr const char* userHasOptedIn = "userHasOptedIn";
inline constexpr const char* backgroundVideoOn = "backgroundVideoOn";

// Plain "true" / "false".
inline constexpr const char* slowDownLightsOn = "slowDownLightsOn";
inline constexpr const char* hideDriveLevelOn = "hideDriveLevelOn";
inline constexpr const char* maxOversamplingOfflineOn = "maxOversamplingOfflineOn";
inline constexpr const char* tooltipsEnabled = "tooltipsEnabled";
inline constexpr const char* defaultUnitBaseAltOn = "defaultUnitBaseAltOn";

// Plain text and numbers.
inline constexpr const char* pluginSizeScaler = "pluginSizeScaler";
inline constexpr const char* presetLastAuthor = "presetLastAuthor";
inline constexpr const char* webServiceBaseUrl = "webServiceBaseUrl";

// Encrypted with AnalyticsOstrel::saveEncryptedString.
inline constexpr const char* lastUpdateCheck = "lastUpdateCheck";
inline constexpr const char* analyticsApiKey = "analyticsApiKey";
inline constexpr const char* assistantApiKey = "assistantApiKey";
// Made once where the machine has no machine id.
inline constexpr const char* randomDeviceId = "randomDeviceId";

// Base64 of the 32 random bytes that encrypt the values above.
inline constexpr const char* settingsEncryptionKey = "settingsEncryptionKey";
} // namespace SettingsKeys

// The one settings file of the process, shared by every plug-in instance.
// Each write reloads the file first and applies only this process's own
// changes on top, so values saved meanwhile by someone else survive. A file
// that cannot be read is never overwritten.
class SettingsStore : public juce::PropertySet, private juce::Timer
{
public:
    static constexpr int saveDelayMs = 2000;
    static constexpr juce::int64 maxFileBytes = 1 << 20;

    // The process's store, opened on first use; it writes pending changes
    // and closes when the last holder lets go.
    static std::shared_ptr<SettingsStore> acquire();

    // $XDG_CONFIG_HOME (default ~/.config).
    static juce::File getConfigRoot();
    static juce::File getDefaultFile();

    ~SettingsStore() override;

    // Takes in what is on disk, keeping changes not yet saved.
    bool reload();
    bool save();
    bool saveIfNeeded();
    bool needsToBeSaved() const;
    const juce::File& getFile() const noexcept { return file; }

private:
    explicit SettingsStore (const juce::File& settingsFile);

    void propertyChanged() override;
    void timerCallback() override;

    // Nothing when the file exists but is not a readable settings file.
    std::optional<juce::StringPairArray> readFile() const;
    bool writeFile (const juce::StringPairArray& values) const;
    juce::StringPairArray withLocalChangesOn (const juce::StringPairArray& onDisk);

    const juce::File file;
    juce::StringPairArray lastSynced { false };
    bool needsWriting = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsStore)
};
