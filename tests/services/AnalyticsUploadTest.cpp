/*
 * Runs the analytics upload against a local web service and compares the requests it received with
 * what is left in the log. A typical test records events, sets the reply for uploadPath and calls
 * runUpdateThread, which must send the event lines and remove them only after a 2xx answer. The
 * device identifier tests need no service: they hash the machine id, or a stored random id in its
 * place. The path of the machine id file is static and shared by all recorders, so both fixtures
 * redirect it in SetUp and put it back in TearDown.
 */
#include <gtest/gtest.h>

#include <sodium.h>

#include <future>

#include "support/WebServiceFixture.h"

namespace
{
constexpr const char* uploadPath = "/analytics/brisolt";

// Keeps the order of the properties, so comparing the result also checks field order. A var that
// is no object gives an empty list.
juce::StringArray namesOf (const juce::var& object)
{
    juce::StringArray names;
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            names.add (property.name.toString());
    return names;
}

// Independent of the code under test: libsodium's SHA-256 of the id text.
juce::String sha256Hex (const juce::String& id)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    // The byte count leaves out the terminating null, so only the text itself is hashed.
    crypto_hash_sha256 (digest, reinterpret_cast<const unsigned char*> (id.toRawUTF8()), id.getNumBytesAsUTF8());
    // A group size of 0 puts no spaces between the bytes, which turns 32 bytes into 64 hex digits.
    return juce::String::toHexString (digest, (int) sizeof (digest), 0);
}

constexpr const char* testMachineId = "3d1219c7c4c5404aaa1f6d2a48adfda4";

juce::String expectedDeviceIdentifier()
{
    return sha256Hex (testMachineId);
}

// Gathers log messages for later inspection. The lock is needed because the update thread can
// write while the test's thread reads; captured returns a copy.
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

struct DeliveryCase
{
    const char* name;
    StandInWebService::Reply reply;
    bool logEmptied;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DeliveryCase. It makes failures show the row's name instead of raw bytes.
void PrintTo (const DeliveryCase& row, std::ostream* out) { *out << row.name; }
} // namespace

class AnalyticsUploadTest : public WebServiceFixture
{
protected:
    void SetUp() override
    {
        WebServiceFixture::SetUp();
        analytics.optUserIn (true);
        // Not every machine (or container) has a machine id of its own.
        AnalyticsOstrel::machineIdFile = home.root.getChildFile ("machine-id");
        AnalyticsOstrel::machineIdFile.replaceWithText (testMachineId);
    }

    void TearDown() override { AnalyticsOstrel::machineIdFile = savedMachineIdFile; }

    // Initialised while the fixture is constructed, before SetUp redirects the path, so it holds
    // the original.
    const juce::File savedMachineIdFile = AnalyticsOstrel::machineIdFile;

    juce::String logText() const { return home.logFile().loadFileAsString(); }

    std::vector<StandInWebService::Request> uploads() const { return requestsTo (uploadPath); }

    // Bound once to the processor that exists at construction. A test that replaces the processor
    // must record through this before the swap and take a new reference afterwards.
    AnalyticsOstrel& analytics = processor->analytics;
};

TEST_F (AnalyticsUploadTest, SendsTheLoggedEventsOnceWithKeyAndSystemInformation)
{
    analytics.recordEvent ("gui_window_opened");
    analytics.recordEvent ("preset_was_loaded", true, "Warm.xml;Ada");
    service.setReply (uploadPath, StandInWebService::json ("{\"ok\": true}"));
    runUpdateThread();
    // The second run must add no request, as the single upload expected below shows.
    runUpdateThread();

    const auto sent = uploads();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].method, "POST");
    EXPECT_EQ (sent[0].headers["X-API-Key"], apiKey);
    EXPECT_EQ (sent[0].headers["Content-Type"], "application/json");
    EXPECT_TRUE (sent[0].body.contains ("\r\n"));

    const auto batch = juce::JSON::parse (sent[0].body);
    EXPECT_EQ (namesOf (batch), juce::StringArray ({ "events", "api_version", "product", "timestamp", "system_info" }));
    ASSERT_TRUE (batch["events"].isArray());
    ASSERT_EQ (batch["events"].size(), 2);
    EXPECT_EQ (batch["events"][0]["event"].toString(), "gui_window_opened");
    EXPECT_EQ (batch["events"][1]["preset_name"].toString(), "Warm.xml");
    EXPECT_EQ ((double) batch["api_version"], 1.0);
    EXPECT_EQ (batch["product"].toString(), "Corvane");
    // Text that is not ISO 8601 parses to time 0, so a positive value shows that the format is
    // right.
    EXPECT_GT (juce::Time::fromISO8601 (batch["timestamp"].toString()).toMilliseconds(), 0);

    const auto info = batch["system_info"];
    EXPECT_EQ (namesOf (info), juce::StringArray ({ "os", "hardware_code", "cpu", "num_cpus", "cpu_speed", "ram_size",
                                                    "plugin_version", "juce_version", "screen_info_unavailable" }));
    EXPECT_TRUE (info["os"].toString().startsWith ("Linux "));
    EXPECT_EQ (info["hardware_code"].toString(), expectedDeviceIdentifier());
    EXPECT_EQ ((int) info["num_cpus"], juce::SystemStats::getNumCpus());
    EXPECT_EQ ((int) info["ram_size"], juce::SystemStats::getMemorySizeInMegabytes());
    EXPECT_EQ (info["plugin_version"].toString(), "1.0.1");
    EXPECT_TRUE ((bool) info["screen_info_unavailable"]);

    EXPECT_TRUE (logText().trim().isEmpty());
}

// Points the machine id at a file of the test's own for its lifetime.
class DeviceIdentifier : public ::testing::Test
{
protected:
    // Redirects the path only; each test then decides what the file holds or whether it exists.
    void SetUp() override { AnalyticsOstrel::machineIdFile = home.root.getChildFile ("machine-id"); }
    void TearDown() override { AnalyticsOstrel::machineIdFile = savedMachineIdFile; }

    juce::String identifierOfANewInstance() const
    {
        // A new processor for each call, so an identifier can stay the same only through the files
        // and not through memory.
        VorlaneAudioProcessor processor;
        // Runs on another thread, and get() waits for it, so the processor captured by reference
        // outlives the call.
        return std::async (std::launch::async, [&processor] { return processor.analytics.deviceIdentifier(); }).get();
    }

    TemporaryConfigHome home;
    const juce::File savedMachineIdFile = AnalyticsOstrel::machineIdFile;
};

TEST_F (DeviceIdentifier, IsTheLowerCaseSha256OfTheMachineId)
{
    const juce::String machineId = testMachineId;
    // The line break at the end of the file must not become part of the hashed text.
    AnalyticsOstrel::machineIdFile.replaceWithText (machineId + "\n");
    const auto identifier = identifierOfANewInstance();
    EXPECT_EQ (identifier, sha256Hex (machineId));
    EXPECT_EQ (identifier.length(), 64);
    EXPECT_TRUE (identifier.containsOnly ("0123456789abcdef"));
}

// Machines without a machine id (or with an unset one) must not share one id.
TEST_F (DeviceIdentifier, WithoutAMachineIdIsARandomIdMadeOnceAndKeptEncrypted)
{
    // Neither an empty file, a placeholder word nor the dashed spelling of an otherwise good id is
    // accepted. Each must lead to a random id and not to a hash of the file's text.
    for (const auto* unusable : { "", "uninitialized\n", "3d1219c7-c4c5-404a-aa1f-6d2a48adfda4" })
    {
        AnalyticsOstrel::machineIdFile.replaceWithText (unusable);
        const auto first = identifierOfANewInstance();
        EXPECT_EQ (first.length(), 64) << unusable;
        EXPECT_NE (first, sha256Hex (unusable));
        EXPECT_EQ (identifierOfANewInstance(), first) << "kept across instances";
    }
    AnalyticsOstrel::machineIdFile.deleteFile();
    const auto kept = identifierOfANewInstance();
    {
        VorlaneAudioProcessor processor;
        const auto randomId = processor.analytics.readEncryptedString (SettingsKeys::randomDeviceId);
        // The identifier is the hash of the stored random id, and the next check makes sure the id
        // itself cannot be read in the settings file.
        EXPECT_EQ (sha256Hex (randomId), kept);
        EXPECT_FALSE (home.settingsFile().loadFileAsString().contains (randomId));
    }

    // A fresh home is a fresh machine.
    TemporaryConfigHome otherMachine;
    EXPECT_NE (identifierOfANewInstance(), kept);
}

class UploadDelivery : public AnalyticsUploadTest, public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P (UploadDelivery, EmptiesTheLogOnlyOnA2xxAnswer)
{
    const auto& row = GetParam();
    analytics.recordEvent ("gui_window_opened");
    const auto before = logText();
    service.setReply (uploadPath, row.reply);
    runUpdateThread();

    EXPECT_EQ (uploads().size(), 1u);
    // Compares both ways: the log must be empty after a 2xx answer and must not be after another
    // one.
    EXPECT_EQ (logText().trim().isEmpty(), row.logEmptied);
    if (! row.logEmptied)
        EXPECT_EQ (logText(), before);
}

// The status decides, not the body: "thanks" with a 2xx status empties the log, while valid JSON
// with 404 leaves it as it was.
INSTANTIATE_TEST_SUITE_P (
    Answers, UploadDelivery,
    ::testing::Values (DeliveryCase { "ok", StandInWebService::json ("{}"), true },
                       DeliveryCase { "noContent", StandInWebService::json ("", 204), true },
                       DeliveryCase { "notJsonButOk", StandInWebService::json ("thanks"), true },
                       DeliveryCase { "serverError", StandInWebService::json ("<h1>500</h1>", 500), false },
                       DeliveryCase { "notFound", StandInWebService::json ("{}", 404), false },
                       DeliveryCase { "redirect", StandInWebService::redirectTo ("http://127.0.0.1:9/analytics/brisolt", 307), false },
                       DeliveryCase { "garbage", StandInWebService::garbage(), false },
                       DeliveryCase { "closedConnection", StandInWebService::closedConnection(), false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (AnalyticsUploadTest, RedirectDoesNotCarryTheKeyToAnotherHost)
{
    StandInWebService otherHost;
    analytics.recordEvent ("gui_window_opened");
    for (const int status : { 301, 302, 303, 307, 308 })
    {
        // A new processor for each status, all on the same home. No redirect clears the log, so
        // every round has an event to send and the service must see five uploads.
        processor = std::make_unique<VorlaneAudioProcessor>();
        service.setReply (uploadPath, StandInWebService::redirectTo (otherHost.baseUrl() + uploadPath, status));
        runUpdateThread();
    }
    EXPECT_EQ (uploads().size(), 5u);
    EXPECT_TRUE (otherHost.received().empty());
    // Checks for the event and not for equal text, because the replaced processors log a final
    // event when they are destroyed.
    EXPECT_TRUE (logText().contains ("gui_window_opened"));
}

TEST_F (AnalyticsUploadTest, ClosedPortKeepsTheLog)
{
    int closedPort;
    {
        StandInWebService gone;
        // The number outlives the service, which closes at the end of this block and leaves a port
        // where nobody listens.
        closedPort = gone.getPort();
    }
    analytics.recordEvent ("gui_window_opened");
    const auto before = logText();
    setBaseUrl ("http://127.0.0.1:" + juce::String (closedPort));
    runUpdateThread();
    EXPECT_EQ (logText(), before);
}

TEST_F (AnalyticsUploadTest, NothingIsSentWithoutOptInAddressOrKey)
{
    analytics.recordEvent ("gui_window_opened");
    const auto before = logText();

    // Each entry takes away one of the three things an upload needs. The loop first sets all three
    // again, so exactly one is lacking per round.
    const std::function<void (AnalyticsOstrel&)> withholdings[] = {
        [] (AnalyticsOstrel& recorder) { recorder.optUserIn (false); },
        [] (AnalyticsOstrel& recorder) { recorder.getSettings()->setValue (SettingsKeys::webServiceBaseUrl, {}); },
        [] (AnalyticsOstrel& recorder) { recorder.saveEncryptedString (SettingsKeys::analyticsApiKey, {}); },
    };
    for (const auto& withhold : withholdings)
    {
        processor = std::make_unique<VorlaneAudioProcessor>();
        auto& recorder = processor->analytics;
        setBaseUrl (service.baseUrl());
        recorder.saveEncryptedString (SettingsKeys::analyticsApiKey, apiKey);
        recorder.optUserIn (true);
        withhold (recorder);
        runUpdateThread();
    }
    EXPECT_TRUE (uploads().empty());
    // Only the beginning can be compared, since replaced processors may append their final event.
    EXPECT_TRUE (logText().startsWith (before));
}

TEST_F (AnalyticsUploadTest, OnlyEventLinesAreSentAndOnlyTheyAreRemoved)
{
    analytics.recordEvent ("gui_window_opened");
    // None of these lines is an event: plain text, an array, and an object that has an event name
    // but no timestamp.
    home.logFile().appendText ("\r\nplain text\r\n[1, 2]\r\n{\"event\": \"no time\"}\r\n", false, false, "\r\n");
    analytics.recordEvent ("gui_window_closed");
    service.setReply (uploadPath, StandInWebService::json ("{}"));
    runUpdateThread();

    ASSERT_EQ (uploads().size(), 1u);
    const auto events = juce::JSON::parse (uploads()[0].body)["events"];
    ASSERT_EQ (events.size(), 2);
    EXPECT_EQ (events[0]["event"].toString(), "gui_window_opened");
    EXPECT_EQ (events[1]["event"].toString(), "gui_window_closed");

    auto left = juce::StringArray::fromLines (logText());
    left.removeEmptyStrings();
    EXPECT_EQ (left, juce::StringArray ({ "plain text", "[1, 2]", "{\"event\": \"no time\"}" }));
}

TEST_F (AnalyticsUploadTest, LogWithoutEventsIsNeitherSentNorChanged)
{
    // The reverse of the case above: a timestamp without an event name is no event either.
    home.logFile().replaceWithText ("plain text\r\n\r\n{\"timestamp\": \"x\"}\r\n");
    const auto before = logText();
    runUpdateThread();
    EXPECT_TRUE (uploads().empty());
    EXPECT_EQ (logText(), before);
}

TEST_F (AnalyticsUploadTest, MissingLogIsNeitherSentNorCreated)
{
    runUpdateThread();
    EXPECT_TRUE (uploads().empty());
    EXPECT_FALSE (home.logFile().exists());
}

TEST_F (AnalyticsUploadTest, LinesAnotherInstanceAppendsDuringTheUploadStay)
{
    VorlaneAudioProcessor other;
    analytics.recordEvent ("gui_window_opened");
    service.setReply (uploadPath, StandInWebService::delayed (StandInWebService::json ("{}"), 500));
    // Started directly instead of through runUpdateThread, so that the test can act while the
    // thread is still at work.
    processor->updateChecker.startIfNotYetRun();
    // The late event is recorded only after the requests have arrived, while the delayed reply
    // keeps the upload open. It must not be removed with the lines already sent.
    ASSERT_TRUE (service.waitForRequests (2, 10000));

    other.analytics.recordEvent ("preset_was_loaded", false, "Late.xml;Bo");
    ASSERT_TRUE (processor->updateChecker.waitForThreadToExit (threadEndWaitMs));

    auto left = juce::StringArray::fromLines (logText());
    left.removeEmptyStrings();
    ASSERT_EQ (left.size(), 1);
    EXPECT_EQ (juce::JSON::parse (left[0])["event"].toString(), "preset_was_loaded");
}

TEST_F (AnalyticsUploadTest, KeyAndDeviceIdentifierNeverReachTheLog)
{
    analytics.recordEvent ("gui_window_opened");
    // The reply repeats the key, so logging the answer's text would give it away just as logging
    // the request would.
    service.setReply (uploadPath, StandInWebService::json (juce::String ("{\"echo\": \"") + apiKey + "\"}"));

    CapturingLogger logger;
    auto* previous = juce::Logger::getCurrentLogger();
    juce::Logger::setCurrentLogger (&logger);
    runUpdateThread();
    // Put back before the local logger goes out of scope, because JUCE keeps only a raw pointer to
    // it.
    juce::Logger::setCurrentLogger (previous);

    ASSERT_EQ (uploads().size(), 1u);
    const auto logged = logger.captured();
    // Shows that the run did log something; with empty text the two checks below would pass
    // without proving anything.
    EXPECT_TRUE (logged.contains ("analytics")) << logged;
    EXPECT_FALSE (logged.contains (apiKey));
    EXPECT_FALSE (logged.contains (expectedDeviceIdentifier()));
}
