/*
 * Runs the update check on its own thread and hands the outcome to the interface. The answer must
 * be a JSON object, whose version is compared with the running one; a failed request or an
 * unusable answer ends in fallBack(), which shows the same text as an up-to-date answer. Strings
 * cross threads under statusLock, while atomic flags tell whether an update and its link are on
 * offer. Once the check returns, and unless the plug-in is closing, the same thread sends the
 * stored analytics.
 */
#include "CheckUpdate.h"

#include "processor/PluginProcessor.h"
#include "services/ThreadStopping.h"
#include "services/WebAddress.h"

#include <limits>

namespace
{
void report (const juce::String& message)
{
    juce::Logger::writeToLog (message);
}

// Leading blanks, an optional sign, then digits; anything else ends the
// number. Saturates instead of overflowing on answers from the network.
juce::int64 tokenValue (const juce::String& token)
{
    // A value below this limit, times ten plus nine, still fits in 64 bits. Once the limit is
    // reached the remaining digits are ignored, so a very long token gives a large number instead
    // of signed overflow.
    constexpr juce::int64 limit = std::numeric_limits<juce::int64>::max() / 10 - 10;
    auto text = token.getCharPointer();
    while (text.isWhitespace())
        ++text;

    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = text.getAndAdvance() == '-';

    juce::int64 value = 0;
    // Stops at the first non-digit: "12beta" gives 12, while "beta" and an empty token give 0.
    while (text.isDigit() && value < limit)
        value = value * 10 + (text.getAndAdvance() - '0');
    return negative ? -value : value;
}
} // namespace

CheckUpdate::CheckUpdate (VorlaneAudioProcessor& ownerProcessor)
    : juce::Thread ("[Halcyra] Update Thread"), owner (ownerProcessor)
{
}

CheckUpdate::~CheckUpdate()
{
    // The thread is asked to finish before the requests are cancelled, so that run(), coming back
    // from a cancelled check, sees the exit flag and starts no upload. Both clients are cancelled
    // because the thread may be in either request. The wait comes last and must end here, while
    // the members run() uses still exist.
    askThreadToFinish (*this);
    requests.cancel();
    owner.analytics.uploadRequests.cancel();
    finishThread (*this, stopWaitMs);
}

void CheckUpdate::startIfNotYetRun()
{
    // run() sets this flag as it begins, so a failed check counts too and is not repeated by this
    // instance. The thread test below covers the short time between startThread() and that first
    // line of run().
    if (hasRun)
    {
        report (juce::CharPointer_UTF8 ("CheckUpdate: Already ran this instance \xe2\x80\x94 using cached status for UI."));
        return;
    }
    if (isThreadRunning())
    {
        report ("CheckUpdate: Thread already running, skipping");
        return;
    }
    report ("CheckUpdate: Testing mode - always checking for updates");
    report ("CheckUpdate: Starting update check thread");
    startThread (juce::Thread::Priority::normal);
}

void CheckUpdate::run()
{
    hasRun = true;
    performUpdateCheck();
    if (threadShouldExit() || owner.isShuttingDown)
        return;
    owner.analytics.trySendStoredAnalyticsAfterUpdateCheck();
}

void CheckUpdate::performUpdateCheck()
{
    juce::String baseAddress;
    if (auto* settings = owner.analytics.getSettings())
        baseAddress = settings->getValue (SettingsKeys::webServiceBaseUrl, {});
    const auto address = WebServiceClient::endpoint (baseAddress, updatePath);
    report ("CheckUpdate: Performing update check to " + address);

    // Saved before the request, so the stored time is that of the last attempt, answered or not. A
    // failure to save does not stop the check.
    saveCheckTime();

    // An empty or refused base address is a failed connection.
    const auto answer = address.isEmpty() ? WebServiceClient::Answer()
                                          : requests.get (address, { "Content-Type: application/json" },
                                                          connectionTimeoutMs);
    if (! answer.connected)
    {
        report ("CheckUpdate: Failed to connect to update server");
        return fallBack();
    }
    if (! answer.isSuccess())
    {
        report ("CheckUpdate: No usable answer from update server (status " + juce::String (answer.statusCode) + ")");
        return fallBack();
    }

    report ("CheckUpdate: Received response: " + answer.text);
    if (answer.text.isEmpty())
    {
        report ("CheckUpdate: Empty response from server");
        return fallBack();
    }

    const auto information = WebServiceClient::parseJson (answer.text);
    // An array is valid JSON but has no named properties. It is split from the next case only for
    // the log; both end in fallBack().
    if (information.isArray())
    {
        report ("CheckUpdate: Invalid JSON object");
        return fallBack();
    }
    if (information.getDynamicObject() == nullptr)
    {
        report ("CheckUpdate: Failed to parse JSON response");
        return fallBack();
    }
    applyUpdateInformation (information);
}

void CheckUpdate::saveCheckTime()
{
    const auto now = juce::Time::getCurrentTime().toISO8601 (true);
    if (owner.analytics.saveEncryptedString (SettingsKeys::lastUpdateCheck, now))
        report ("CheckUpdate: Saved last check timestamp: " + now);
    else
        report ("CheckUpdate: Failed to save last check timestamp");
}

void CheckUpdate::applyUpdateInformation (const juce::var& information)
{
    const auto serverVersion = information.getProperty ("latest_version", {}).toString();
    const auto serverDownloadUrl = information.getProperty ("download_url", {}).toString();
    const auto serverMessage = information.getProperty ("message", {}).toString();
    // The flag counts only with a text to show; with an empty message the standard status texts
    // are used.
    const bool useMessage = (bool) information.getProperty ("use_message_as_status", false) && serverMessage.isNotEmpty();

    report ("CheckUpdate: Server version: " + serverVersion);
    report ("CheckUpdate: Current version: " + owner.pluginVersion);
    // A missing version ends the check even when a message was sent, so a custom status needs
    // "latest_version" as well.
    if (serverVersion.isEmpty())
    {
        report ("CheckUpdate: No version info in response");
        return fallBack();
    }

    if (isServerVersionNewer (serverVersion, owner.pluginVersion))
    {
        report ("CheckUpdate: Update available! " + serverVersion);
        {
            // The four strings change under one lock, so a reader never sees half of an
            // assignment. The flags follow after the block: a click that finds them set also finds
            // the new downloadUrl.
            const juce::ScopedLock sl (statusLock);
            latestVersion = serverVersion;
            downloadUrl = serverDownloadUrl;
            message = serverMessage;
            status = useMessage ? serverMessage : "Update Available: " + serverVersion;
        }
        updateAvailable = true;
        // A custom message replaces the "Update Available" text, and the status then no longer
        // works as a link.
        downloadLinkActive = ! useMessage;
        return;
    }

    if (useMessage)
    {
        report ("CheckUpdate: No version update, showing custom status message");
        setStatus (serverMessage);
    }
    else
    {
        report ("CheckUpdate: No update needed, current version is up to date");
        setStatus (noUpdatesText);
    }
    updateAvailable = false;
    downloadLinkActive = false;
}

// Clearing downloadLinkActive is enough to make openDownloadLink() refuse, whatever
// updateAvailable holds.
void CheckUpdate::fallBack()
{
    setStatus (noUpdatesText);
    downloadLinkActive = false;
}

void CheckUpdate::setStatus (const juce::String& text)
{
    const juce::ScopedLock sl (statusLock);
    status = text;
}

juce::String CheckUpdate::getStatus() const
{
    // The copy is made while the lock is held, as the update thread may be replacing the string.
    const juce::ScopedLock sl (statusLock);
    return status;
}

bool CheckUpdate::openDownloadLink() const
{
    if (! updateAvailable || ! downloadLinkActive)
        return false;

    juce::String address;
    {
        // Only the copy needs the lock; the browser is started after its release, so the update
        // thread is not held up.
        const juce::ScopedLock sl (statusLock);
        address = downloadUrl;
    }
    return WebAddress::openInBrowser (address);
}

bool CheckUpdate::isServerVersionNewer (const juce::String& serverVersion, const juce::String& currentVersion)
{
    const auto server = juce::StringArray::fromTokens (serverVersion, ".", {});
    const auto current = juce::StringArray::fromTokens (currentVersion, ".", {});

    // The first differing token decides, and as a number, not as text: "1.10.0" is newer than
    // "1.9.5" because 10 > 9. Going to the longer length matters for "1.2.1" against "1.2", where
    // the last token is compared with 0.
    for (int position = 0; position < juce::jmax (server.size(), current.size()); ++position)
    {
        // StringArray gives an empty string for an index past its end, which tokenValue() turns
        // into 0, so "1.2" equals "1.2.0".
        const auto serverValue = tokenValue (server[position]);
        const auto currentValue = tokenValue (current[position]);
        if (serverValue != currentValue)
            return currentValue < serverValue;
    }
    return false;
}
