#include <gtest/gtest.h>

#include "support/WebServiceFixture.h"

namespace
{
constexpr const char* updatePath = "/updates/brisolt-update.json";

// The extra text is pasted in just before the closing brace, so it must bring its own leading
// comma. Nothing is escaped, so quotes inside either argument have to be valid JSON already.
juce::String updateInformation (const juce::String& version, const juce::String& extra = {})
{
    return "{\"latest_version\": \"" + version + "\", \"download_url\": \"https://halcyra.example/get\"" + extra + "}";
}

struct VersionCase
{
    const char* server;
    const char* current;
    bool newer;
};

struct AnswerCase
{
    const char* name;
    StandInWebService::Reply reply;
    juce::String status;
    bool updateAvailable;
    bool linkActive;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads must stay in the
// namespace of their row types. Without them a failing row would be printed as raw bytes.
void PrintTo (const VersionCase& row, std::ostream* out) { *out << row.server << " against " << row.current; }
void PrintTo (const AnswerCase& row, std::ostream* out) { *out << row.name; }

const juce::String noUpdates = "No Updates Available";
} // namespace

class VersionComparison : public ::testing::TestWithParam<VersionCase> {};

TEST_P (VersionComparison, ServerIsNewerOnlyAtTheFirstDifferingToken)
{
    const auto& row = GetParam();
    EXPECT_EQ (CheckUpdate::isServerVersionNewer (row.server, row.current), row.newer)
        << row.server << " against " << row.current;
}

INSTANTIATE_TEST_SUITE_P (Versions, VersionComparison,
                          ::testing::Values (VersionCase { "1.0.2", "1.0.1", true },
                                             VersionCase { "1.1", "1.0.1", true },
                                             VersionCase { "1.0", "1.0.1", false },
                                             VersionCase { "1.0.1.0", "1.0.1", false },
                                             VersionCase { "1.0.1", "1.0.1", false },
                                             VersionCase { "0.9.9", "1.0.1", false },
                                             VersionCase { "1.0.2-beta", "1.0.1", true },
                                             VersionCase { "1.0.1-beta", "1.0.1", false },
                                             VersionCase { " 1. 0. 2", "1.0.1", true },
                                             VersionCase { "1.-1.5", "1.0.1", false },
                                             VersionCase { "1.0.1.1", "1.0.1", true },
                                             VersionCase { "10.0", "9.99", true },
                                             VersionCase { "abc", "1.0.1", false },
                                             VersionCase { "", "0.0", false },
                                             VersionCase { "99999999999999999999999.0", "1.0.1", true },
                                             VersionCase { "1.99999999999999999999999", "2.0", false }));

class UpdateAnswer : public WebServiceFixture, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P (UpdateAnswer, SetsStatusAndFlags)
{
    const auto& row = GetParam();
    service.setReply (updatePath, row.reply);
    runUpdateThread();

    auto& checker = processor->updateChecker;
    EXPECT_EQ (checker.getStatus(), row.status);
    EXPECT_EQ (checker.updateAvailable.load(), row.updateAvailable);
    EXPECT_EQ (checker.downloadLinkActive.load(), row.linkActive);
    // The run counts as done even for the rows whose reply is an error, garbage or a closed
    // connection.
    EXPECT_TRUE (checker.hasRun.load());
    // Exactly one request also means that a failed check is not retried.
    EXPECT_EQ (requestsTo (updatePath).size(), 1u);
}

// The expected values treat 1.0.1 as the running version. Rows that must be rejected mostly carry
// 9.0 or 1.0.2, so accepting the body by mistake would show up as an update. A message used as
// status replaces the text and switches the link off, yet leaves updateAvailable as the version
// comparison set it; an empty message changes nothing. The 70000-character pad tests length in
// otherwise valid JSON, and nineLevels is eight arrays inside the outer object. The lambda turns
// the row name into the test name, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P (
    Answers, UpdateAnswer,
    ::testing::Values (
        AnswerCase { "newer", StandInWebService::json (updateInformation ("1.0.2")), "Update Available: 1.0.2", true, true },
        AnswerCase { "newerMinor", StandInWebService::json (updateInformation ("1.1")), "Update Available: 1.1", true, true },
        AnswerCase { "equal", StandInWebService::json (updateInformation ("1.0.1")), noUpdates, false, false },
        AnswerCase { "older", StandInWebService::json (updateInformation ("1.0")), noUpdates, false, false },
        AnswerCase { "malformedVersion", StandInWebService::json (updateInformation ("soon!")), noUpdates, false, false },
        AnswerCase { "versionNotText", StandInWebService::json ("{\"latest_version\": 2}"), "Update Available: 2", true, true },
        AnswerCase { "noVersion", StandInWebService::json ("{\"download_url\": \"https://x.example\"}"), noUpdates, false, false },
        AnswerCase { "messageOnNewer",
                     StandInWebService::json (updateInformation ("1.0.2", ", \"message\": \"Try 1.0.2\", \"use_message_as_status\": true")),
                     "Try 1.0.2", true, false },
        AnswerCase { "messageOnEqual",
                     StandInWebService::json (updateInformation ("1.0.1", ", \"message\": \"All good\", \"use_message_as_status\": true")),
                     "All good", false, false },
        AnswerCase { "emptyMessageIsIgnored",
                     StandInWebService::json (updateInformation ("1.0.2", ", \"message\": \"\", \"use_message_as_status\": true")),
                     "Update Available: 1.0.2", true, true },
        AnswerCase { "messageNotAsStatus",
                     StandInWebService::json (updateInformation ("1.0.1", ", \"message\": \"Hello\"")), noUpdates, false, false },
        AnswerCase { "emptyBody", StandInWebService::json (""), noUpdates, false, false },
        AnswerCase { "notJson", StandInWebService::json ("<html>maintenance</html>"), noUpdates, false, false },
        AnswerCase { "array", StandInWebService::json ("[{\"latest_version\": \"9.0\"}]"), noUpdates, false, false },
        AnswerCase { "serverError", StandInWebService::json (updateInformation ("9.0"), 500), noUpdates, false, false },
        AnswerCase { "notFound", StandInWebService::json (updateInformation ("9.0"), 404), noUpdates, false, false },
        AnswerCase { "tooLong",
                     StandInWebService::json (updateInformation ("9.0", ", \"pad\": \"" + juce::String::repeatedString ("x", 70000) + "\"")),
                     noUpdates, false, false },
        AnswerCase { "deeplyNested", StandInWebService::json (juce::String::repeatedString ("[", 60000)), noUpdates, false, false },
        AnswerCase { "nineLevels",
                     StandInWebService::json (updateInformation ("1.0.2", R"(, "x": [[[[[[[[1]]]]]]]])")), noUpdates, false, false },
        AnswerCase { "garbage", StandInWebService::garbage(), noUpdates, false, false },
        AnswerCase { "closedConnection", StandInWebService::closedConnection(), noUpdates, false, false }),
    [] (const auto& info) { return std::string (info.param.name); });

using UpdateCheck = WebServiceFixture;

TEST_F (UpdateCheck, SendsOneGetWithTheJsonContentTypeAndNoKey)
{
    service.setReply (updatePath, StandInWebService::json (updateInformation ("1.0.2")));
    runUpdateThread();

    const auto requests = requestsTo (updatePath);
    // ASSERT rather than EXPECT, because the lines below index the first request and an empty list
    // must end the test here.
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].headers["Content-Type"], "application/json");
    EXPECT_FALSE (requests[0].headers.containsKey ("X-API-Key"));
    EXPECT_EQ (processor->updateChecker.downloadUrl, "https://halcyra.example/get");
    EXPECT_EQ (processor->updateChecker.latestVersion, "1.0.2");
}

TEST_F (UpdateCheck, RedirectIsNotFollowed)
{
    // The second service would offer 9.0, so following the redirect would be seen twice: in the
    // checker's status and in the requests this service received.
    StandInWebService otherHost;
    otherHost.setReply (updatePath, StandInWebService::json (updateInformation ("9.0")));
    service.setReply (updatePath, StandInWebService::redirectTo (otherHost.baseUrl() + updatePath));
    runUpdateThread();

    EXPECT_EQ (processor->updateChecker.getStatus(), noUpdates);
    EXPECT_FALSE (processor->updateChecker.updateAvailable.load());
    EXPECT_TRUE (otherHost.received().empty());
}

TEST_F (UpdateCheck, ClosedPortFallsBack)
{
    int closedPort;
    {
        StandInWebService gone;
        closedPort = gone.getPort();
    }
    setBaseUrl ("http://127.0.0.1:" + juce::String (closedPort));
    runUpdateThread();
    EXPECT_EQ (processor->updateChecker.getStatus(), noUpdates);
    EXPECT_FALSE (processor->updateChecker.downloadLinkActive.load());
}

TEST_F (UpdateCheck, EmptyOrRefusedBaseAddressSendsNothing)
{
    service.setReply (updatePath, StandInWebService::json (updateInformation ("9.0")));
    for (const auto* base : { "", "ftp://127.0.0.1", "http://halcyra.example" })
    {
        // Each address needs a fresh processor. An instance checks only once, so reusing the first
        // one would leave the second and third addresses untried.
        processor = std::make_unique<VorlaneAudioProcessor>();
        setBaseUrl (base);
        runUpdateThread();
        EXPECT_EQ (processor->updateChecker.getStatus(), noUpdates) << base;
    }
    EXPECT_TRUE (service.received().empty());
}

TEST_F (UpdateCheck, StoresTheTimeOfTheCheckEncrypted)
{
    runUpdateThread();
    const auto stored = processor->analytics.readEncryptedString (SettingsKeys::lastUpdateCheck);
    // Parsing text that is not an ISO 8601 time gives time zero, so a positive value shows that
    // the decrypted text is a real time.
    EXPECT_TRUE (juce::Time::fromISO8601 (stored).toMilliseconds() > 0) << stored;
    EXPECT_FALSE (home.settingsFile().loadFileAsString().contains (stored));
}

// The guard belongs to the instance, not to the process: a second run on the same processor leaves
// the count at 1, and a second processor raises it to 2.
TEST_F (UpdateCheck, RunsOncePerInstance)
{
    service.setReply (updatePath, StandInWebService::json (updateInformation ("1.0.2")));
    runUpdateThread();
    runUpdateThread();
    EXPECT_EQ (requestsTo (updatePath).size(), 1u);

    VorlaneAudioProcessor other;
    other.updateChecker.startIfNotYetRun();
    ASSERT_TRUE (other.updateChecker.waitForThreadToExit (threadEndWaitMs));
    EXPECT_EQ (requestsTo (updatePath).size(), 2u);
}

TEST_F (UpdateCheck, AnswerSlowerThanTheTimeOutFallsBack)
{
    // The delayed reply would announce 1.0.2, so the fallback status shows that the check gave up
    // waiting. The delay is counted from the checker's own time-out and stays longer if that
    // constant changes.
    service.setReply (updatePath, StandInWebService::delayed (StandInWebService::json (updateInformation ("1.0.2")),
                                                             CheckUpdate::connectionTimeoutMs + 5000));
    runUpdateThread();
    EXPECT_EQ (processor->updateChecker.getStatus(), noUpdates);
    EXPECT_FALSE (processor->updateChecker.updateAvailable.load());
}

TEST_F (UpdateCheck, InstanceWaitingForASlowAnswerIsDestroyedPromptly)
{
    service.setReply (updatePath, StandInWebService::delayed (StandInWebService::json (updateInformation ("1.0.2")), 60000));
    processor->updateChecker.startIfNotYetRun();
    // Destruction must begin while the request is open. Without this wait the processor could be
    // gone before its thread had sent anything.
    ASSERT_TRUE (service.waitForRequests (1, 10000));

    const auto started = juce::Time::getMillisecondCounter();
    processor.reset();
    // The subtraction is unsigned and so stays right when the millisecond counter wraps. Waiting
    // for the reply would take about 60 seconds.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, (juce::uint32) CheckUpdate::stopWaitMs);
}

TEST_F (UpdateCheck, InstanceWaitingForASlowUploadIsDestroyedPromptly)
{
    // The user is opted in before the event is recorded, so that there is something to upload.
    processor->analytics.optUserIn (true);
    processor->analytics.recordEvent ("gui_window_opened");
    service.setReply ("/analytics/brisolt", StandInWebService::delayed (StandInWebService::json ("{}"), 60000));
    processor->updateChecker.startIfNotYetRun();
    // Two requests are awaited here, the update check and the upload. Only the upload's path is
    // given the slow reply.
    ASSERT_TRUE (service.waitForRequests (2, 10000));

    const auto started = juce::Time::getMillisecondCounter();
    processor.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, (juce::uint32) CheckUpdate::stopWaitMs);
    // Cutting the upload short must not lose the event, which has to be in the log file once the
    // processor is gone.
    EXPECT_TRUE (home.logFile().loadFileAsString().contains ("gui_window_opened"));
}

TEST (DownloadLink, OpensNothingUnlessOfferedWithAWellFormedHttpsAddress)
{
    // Declared before the processor, so the temporary folder is in place when the processor is
    // built and is removed only after it has been destroyed.
    TemporaryConfigHome home;
    VorlaneAudioProcessor processor;
    auto& checker = processor.updateChecker;
    EXPECT_FALSE (checker.openDownloadLink());

    // A shell given this address would run the touch command and create the file "ran". Both flags
    // are set to true below, so only the form of the address is left to stop the link from
    // opening.
    checker.downloadUrl = "https://x.example/$(touch " + home.root.getChildFile ("ran").getFullPathName() + ")";
    checker.updateAvailable = true;
    checker.downloadLinkActive = true;
    EXPECT_FALSE (checker.openDownloadLink());
    EXPECT_FALSE (home.root.getChildFile ("ran").exists());

    checker.downloadUrl = "https://halcyra.example/get";
    // Now the address is well formed and updateAvailable is still true, which leaves this flag as
    // the one reason to refuse.
    checker.downloadLinkActive = false;
    EXPECT_FALSE (checker.openDownloadLink());
}
