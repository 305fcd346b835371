/*
 * Presses the editor's update text and learns from a replacement browser script whether an address
 * was opened and in what form. offer() sets the web service's reply, runs the update check to its
 * end and opens the editor; pressUpdateText() then delivers the press and returns what was logged
 * during it. The script leaves a file beside itself, so the tests judge a press by that file and
 * the log together.
 */
#include <gtest/gtest.h>

#include "OpenedEditor.h"
#include "services/StandInBrowser.h"
#include "support/CapturingLogger.h"
#include "support/MouseEventBuilder.h"
#include "support/StandInWebService.h"

// A press on the update text opens the download address the web service sent: only a well-formed
// https:// address, which reaches the browser as its one argument, never through a shell.
namespace
{
constexpr const char* updatePath = "/updates/brisolt-update.json";

struct LinkCase
{
    const char* name;
    juce::String downloadUrl;
    bool opened;
};

// GoogleTest finds this by argument-dependent lookup and names a failing row by it instead of
// dumping the struct's bytes.
void PrintTo (const LinkCase& row, std::ostream* out) { *out << row.name; }

// Written by the shell command a crafted address would run, if anything ran it.
juce::File ranMarker()
{
    // The process id keeps test processes running side by side apart, while the rows and the test
    // body, which share a process, get the same path.
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brisolt-link-ran-" + juce::String (getpid()));
}

class UpdateLink : public ::testing::Test, public OpenedEditor
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (service.isListening());
        processor->analytics.getSettings()->setValue (SettingsKeys::webServiceBaseUrl, service.baseUrl());
    }

    // A marker left by one failing row would otherwise make the next rows fail too.
    void TearDown() override { ranMarker().deleteFile(); }

    // The service offers a newer version with this address; the check runs to its end, then the editor opens.
    void offer (const juce::String& downloadUrl)
    {
        // The juce::var below takes a counted reference and frees the object with the last one.
        auto* answer = new juce::DynamicObject();
        answer->setProperty ("latest_version", "9.0");
        answer->setProperty ("download_url", downloadUrl);
        service.setReply (updatePath, StandInWebService::json (juce::JSON::toString (juce::var (answer))));
        processor->updateChecker.startIfNotYetRun();
        ASSERT_TRUE (processor->updateChecker.waitForThreadToExit (30000));
        ASSERT_TRUE (processor->updateChecker.updateAvailable.load());
        open();
    }

    // The press as the window hears it from the label it listens to.
    juce::String pressUpdateText()
    {
        // The logger lives on the stack and JUCE keeps only a raw pointer to it, so the previous
        // logger goes back before this function returns.
        CapturingLogger logger;
        auto* previous = juce::Logger::getCurrentLogger();
        juce::Logger::setCurrentLogger (&logger);
        main().mouseDown (MouseEventBuilder (main().updateStatusLabel).at (4, 4).build());
        juce::Logger::setCurrentLogger (previous);
        return logger.captured();
    }

    StandInWebService service;
};

class UpdateLinkClick : public UpdateLink, public ::testing::WithParamInterface<LinkCase> {};
} // namespace

TEST_P (UpdateLinkClick, AnAddressArrivesAsOneArgumentOrNotAtAll)
{
    const auto& row = GetParam();
    const int zombiesBefore = zombieChildren();
    // printf repeats its format for each argument: one argument a gives "a|", two give "a|b|".
    // Writing to args.tmp and renaming it means the waiting test never reads a half-written file.
    StandInBrowser browser ("printf '%s|' \"$@\" > \"$(dirname \"$0\")/args.tmp\"; "
                            "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"");
    offer (row.downloadUrl);
    const auto logged = pressUpdateText();
    const auto args = browser.folder.getChildFile ("args");

    if (row.opened)
    {
        ASSERT_TRUE (waitFor (args));
        EXPECT_EQ (args.loadFileAsString(), row.downloadUrl + "|");
        EXPECT_TRUE (logged.contains ("Opening download URL: " + row.downloadUrl)) << logged;
    }
    else
    {
        // Nothing announces that no browser was started, so a wrongly started one gets time to
        // write its file.
        juce::Thread::sleep (300);
        EXPECT_FALSE (args.exists()) << args.loadFileAsString();
        EXPECT_FALSE (logged.contains ("Opening download URL")) << logged;
    }
    EXPECT_FALSE (ranMarker().exists());
    // A browser child that has exited needs a moment to be reaped before the count is compared.
    juce::Thread::sleep (200);
    EXPECT_EQ (zombieChildren(), zombiesBefore);
}

INSTANTIATE_TEST_SUITE_P (
    Addresses, UpdateLinkClick,
    ::testing::Values (LinkCase { "plain", "https://halcyra.example/get?v=9.0&os=linux", true },
                       LinkCase { "shellQuotesStayText", "https://halcyra.example/';touch%20ran;'$(id)", true },
                       LinkCase { "commandSubstitution", "https://x.example/$(touch " + ranMarker().getFullPathName() + ")", false },
                       LinkCase { "backticks", "https://x.example/`touch " + ranMarker().getFullPathName() + "`", false },
                       LinkCase { "separator", "https://x.example/;touch " + ranMarker().getFullPathName(), false },
                       LinkCase { "quotes", "https://x.example/\"; touch " + ranMarker().getFullPathName() + "; \"", false },
                       LinkCase { "secondLine", "https://x.example/\ntouch " + ranMarker().getFullPathName(), false },
                       LinkCase { "optionFirst", "--help https://x.example", false },
                       LinkCase { "file", "file:///etc/passwd", false },
                       LinkCase { "script", "javascript:alert(1)", false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (UpdateLink, WithoutAnAddressThePressOnlyLogsThatNoneCame)
{
    StandInBrowser browser ("touch \"$(dirname \"$0\")/args\"");
    // offer() still asserts that an update is available, so the missing address alone decides the
    // outcome.
    offer ({});
    const auto logged = pressUpdateText();
    EXPECT_TRUE (logged.contains ("Update available but no download URL provided")) << logged;
    juce::Thread::sleep (300);
    EXPECT_FALSE (browser.folder.getChildFile ("args").exists());
}

TEST_F (UpdateLink, WithoutAnUpdateOrWithAMessageInsteadThePressOpensNothing)
{
    StandInBrowser browser ("touch \"$(dirname \"$0\")/args\"");
    open();
    EXPECT_EQ (pressUpdateText(), "");

    processor->updateChecker.updateAvailable = true;
    // With an update and a well-formed address in place, only the inactive link can hold the press
    // back.
    processor->updateChecker.downloadUrl = "https://halcyra.example/get";
    processor->updateChecker.downloadLinkActive = false; // the server's message is shown instead
    EXPECT_EQ (pressUpdateText(), "");
    juce::Thread::sleep (300);
    EXPECT_FALSE (browser.folder.getChildFile ("args").exists());
}
