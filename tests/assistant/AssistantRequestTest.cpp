/*
 * Sends the engine's suggestion request to a local web service and checks both directions: what
 * the request holds, and what each kind of answer does to the engine. send runs makeConnection on
 * the test's own thread, so flags, status text and amounts can be read as soon as it returns.
 * SetUp stores a key, fills the request values and sets the amounts to recognisable nines; an
 * answer that is refused must leave those nines in place. The answer tests run one body over a
 * table of cases.
 */
#include <gtest/gtest.h>

#include <future>

#include "support/WebServiceFixture.h"

namespace
{
constexpr const char* suggestPath = "/suggest-a-start/brisolt";
constexpr const char* assistantKey = "aSsIsTaNtKeY-0123456789abcdefghijklmnop";

// Collects what is logged in one string. The lock lets messages come from other threads while the
// test reads.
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

// Keeps the order in which the object holds its members, so comparing the result also checks their
// order in the body. Anything but an object gives an empty list.
juce::StringArray namesOf (const juce::var& object)
{
    juce::StringArray names;
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            names.add (property.name.toString());
    return names;
}

using Amounts = AssistantOstrel::Amounts;
// What the engine held before the answer; an answer that is not taken leaves it.
const Amounts before { 9.0f, 9.0f, 9.0f, 9.0f, 9.0f };

// One answer from the service and the complete state the engine must be in afterwards.
struct AnswerCase
{
    const char* name;
    StandInWebService::Reply reply;
    // Also set for answers that arrived but could not be used, such as a 404 or unreadable JSON;
    // the status text tells these apart.
    bool connectionError;
    // In the table this is never set without connectionError.
    bool noAccess;
    juce::String status;
    Amounts amounts;
};

// GoogleTest finds this by its name and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo (const AnswerCase& row, std::ostream* out) { *out << row.name; }

const juce::String untouched = AssistantOstrel::idleText;
const juce::String connectionErrorText = AssistantOstrel::connectionErrorText;
const juce::String noAccessText = AssistantOstrel::noAccessText;
const juce::String parseErrorText = AssistantOstrel::parseErrorText;

// The five amounts all differ, so two mixed-up fields would show. The member called extra is
// unknown to the engine and must not disturb it.
const char* fullAnswer = R"({"status": "OK", "widthAmount": 2, "balanceAmount": 3.5, "weightAmount": 4.25,
                             "softSatAmount": 5, "softSatModeValue": 1, "extra": [1, 2]})";
} // namespace

// The engine's request sent from the test thread, answered by the stand-in.
class AssistantRequest : public WebServiceFixture
{
protected:
    void SetUp() override
    {
        WebServiceFixture::SetUp();
        ASSERT_TRUE (processor->analytics.saveEncryptedString (SettingsKeys::assistantApiKey, assistantKey));
        assistant.amounts = before;

        auto& values = assistant.requestValues;
        values.widthDif = 3.25f;
        // Within each row the six values differ, so a wrong index would show: balanceDiff runs
        // from 0.1 to 0.6 and bm from 0.2 to 0.35. The first weightDiff is 0, to see that a zero
        // is sent and not left out.
        for (size_t k = 0; k < 6; ++k)
        {
            values.balanceDiff[k] = 0.1f * (float) (k + 1);
            values.weightDiff[k] = k == 0 ? 0.0f : 0.01f * (float) k;
            values.bm[k] = 0.2f + 0.03f * (float) k;
        }
    }

    // The arguments are tonal, loudness and aggressivity, in the order in which the body lists
    // them. Three different numbers reveal a swap.
    void send() { assistant.makeConnection (1, 2, 3); }

    std::vector<StandInWebService::Request> requests() const { return requestsTo (suggestPath); }

    // The identifier is computed on a second thread, and get waits for it, so this fixture is
    // still there when the lambda uses it.
    juce::String deviceIdentifier() const
    {
        return std::async (std::launch::async, [this] { return processor->analytics.deviceIdentifier(); }).get();
    }

    // Exact comparison is fine here, because the amounts used in this file, such as 4.25 or 6.5,
    // have an exact float form.
    void expectAmounts (const Amounts& expected) const
    {
        EXPECT_EQ (assistant.amounts.width, expected.width);
        EXPECT_EQ (assistant.amounts.balance, expected.balance);
        EXPECT_EQ (assistant.amounts.weight, expected.weight);
        EXPECT_EQ (assistant.amounts.softSat, expected.softSat);
        EXPECT_EQ (assistant.amounts.softSatMode, expected.softSatMode);
    }

    AssistantOstrel& assistant = processor->assistant;
};

// The first eight members are compared as text, including line ends and indentation; the others by
// name, order and value after parsing. The target difference of 7.5 is a constant of the request
// and does not come from requestValues.
TEST_F (AssistantRequest, BodyIsTheFixedObjectInTheFrameworksMultiLineForm)
{
    service.setReply (suggestPath, StandInWebService::json (fullAnswer));
    send();

    const auto sent = requests();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].method, "POST");
    EXPECT_EQ (sent[0].headers["X-API-Key"], assistantKey);
    EXPECT_EQ (sent[0].headers["Content-Type"], "application/json");

    const auto& body = sent[0].body;
    const auto id = deviceIdentifier();
    const auto expectedStart = juce::String ("{\r\n  \"product\": \"Corvane\",\r\n  \"os\": \"")
                               + AnalyticsOstrel::operatingSystemText() + "\",\r\n  \"id\": \"" + id
                               + "\",\r\n  \"access-key\": \"" + assistantKey + "\",\r\n  \"tonal\": 1,\r\n  \"loudness\": 2,\r\n"
                               + "  \"aggressivity\": 3,\r\n  \"width_targetDif\": 7.5,\r\n";
    EXPECT_TRUE (body.startsWith (expectedStart)) << body;
    EXPECT_TRUE (body.endsWith ("\r\n}")) << body;
    // The expected prefix ties this test to a Linux system.
    EXPECT_TRUE (AnalyticsOstrel::operatingSystemText().startsWith ("Linux "));

    const auto request = juce::JSON::parse (body);
    EXPECT_EQ (namesOf (request),
               juce::StringArray ({ "product", "os", "id", "access-key", "tonal", "loudness", "aggressivity",
                                    "width_targetDif", "width_dif", "balance_diff1", "balance_diff2", "balance_diff3",
                                    "balance_diff4", "balance_diff5", "balance_diff6", "weight_diff1", "weight_diff2",
                                    "weight_diff3", "weight_diff4", "weight_diff5", "weight_diff6", "bm1", "bm2", "bm3",
                                    "bm4", "bm5", "bm6" }));
    EXPECT_EQ (id.length(), 64);
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));
    EXPECT_TRUE (request["tonal"].isInt());
    const auto& values = assistant.requestValues;
    // Written with 15 digits: each number reads back as the very float it was.
    auto number = [&request] (const juce::String& key) { return (float) (double) request[juce::Identifier (key)]; };
    EXPECT_EQ (number ("width_dif"), values.widthDif);
    for (size_t k = 0; k < 6; ++k)
    {
        const auto n = juce::String ((int) k + 1);
        // For example, 0.1f is written as 0.100000001490116, and casting that back to float gives
        // 0.1f again.
        EXPECT_EQ (number ("balance_diff" + n), values.balanceDiff[k]) << k;
        EXPECT_EQ (number ("weight_diff" + n), values.weightDiff[k]) << k;
        EXPECT_EQ (number ("bm" + n), values.bm[k]) << k;
    }
}

// The identifier must be the same in two requests in a row and must equal the hardware_code that
// the analytics upload sends.
TEST_F (AssistantRequest, TheIdIsTheUploadsHardwareCode)
{
    service.setReply (suggestPath, StandInWebService::json (fullAnswer));
    send();
    send();
    const auto sent = requests();
    ASSERT_EQ (sent.size(), 2u);
    const auto id = juce::JSON::parse (sent[0].body)["id"].toString();
    EXPECT_EQ (juce::JSON::parse (sent[1].body)["id"].toString(), id);

    processor->analytics.optUserIn (true);
    processor->analytics.recordEvent ("gui_window_opened");
    runUpdateThread();
    const auto uploads = requestsTo ("/analytics/brisolt");
    ASSERT_EQ (uploads.size(), 1u);
    EXPECT_EQ (juce::JSON::parse (uploads[0].body)["system_info"]["hardware_code"].toString(), id);
}

TEST_F (AssistantRequest, LogNeverHoldsTheKeyOrTheId)
{
    service.setReply (suggestPath, StandInWebService::json (fullAnswer));
    CapturingLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    send();
    // JUCE keeps only a pointer to the logger, so it has to be detached before the local object
    // goes out of scope.
    juce::Logger::setCurrentLogger (nullptr);

    const auto log = logger.captured();
    // These three checks prove that the request was logged at all; without them an empty log would
    // satisfy the ones that follow.
    EXPECT_TRUE (log.contains ("Sending JSON request: ")) << log;
    EXPECT_TRUE (log.contains ("\"access-key\": \"<redacted>\""));
    EXPECT_TRUE (log.contains ("\"id\": \"<redacted>\""));
    EXPECT_FALSE (log.contains (assistantKey));
    EXPECT_FALSE (log.contains (deviceIdentifier()));
    EXPECT_FALSE (log.containsIgnoreCase ("X-API-Key"));
}

TEST_F (AssistantRequest, NoAddressOrNoKeySendsNothing)
{
    service.setReply (suggestPath, StandInWebService::json (fullAnswer));
    for (const auto* base : { "", "ftp://127.0.0.1", "http://halcyra.example", "https://halcyra.example?x=1" })
    {
        setBaseUrl (base);
        // Cleared before each attempt, or the flag left by the previous address would let the next
        // one pass.
        assistant.connectionError = false;
        send();
        EXPECT_TRUE (assistant.connectionError.load()) << base;
        EXPECT_FALSE (assistant.noAccess.load());
        EXPECT_EQ (assistant.getStatusMessage(), connectionErrorText);
    }

    setBaseUrl (service.baseUrl());
    ASSERT_TRUE (processor->analytics.saveEncryptedString (SettingsKeys::assistantApiKey, ""));
    assistant.connectionError = false;
    send();
    EXPECT_TRUE (assistant.connectionError.load());
    // The service keeps its list for the whole test, so this covers the attempts in the loop as
    // well.
    EXPECT_TRUE (service.received().empty());
    expectAmounts (before);
}

// The second service would give a complete and valid answer, so following the redirect would show
// twice: in its list of requests and in the amounts.
TEST_F (AssistantRequest, RedirectIsNotFollowed)
{
    StandInWebService otherHost;
    otherHost.setReply (suggestPath, StandInWebService::json (fullAnswer));
    service.setReply (suggestPath, StandInWebService::redirectTo (otherHost.baseUrl() + suggestPath));
    send();
    EXPECT_TRUE (otherHost.received().empty());
    EXPECT_TRUE (assistant.connectionError.load());
    expectAmounts (before);
}

TEST_F (AssistantRequest, ClosedPortIsAConnectionError)
{
    // Filled by a service that lives only for the block below. Once it is destroyed nobody listens
    // on its port, which gives a number that was free to use and is now closed.
    int closedPort;
    {
        StandInWebService gone;
        closedPort = gone.getPort();
    }
    setBaseUrl ("http://127.0.0.1:" + juce::String (closedPort));
    send();
    EXPECT_TRUE (assistant.connectionError.load());
    EXPECT_FALSE (assistant.noAccess.load());
    EXPECT_EQ (assistant.getStatusMessage(), connectionErrorText);
}

// The answer itself is valid and only late, so unchanged amounts show that it was given up. The
// delay is 20 seconds longer than the time-out, which makes this test slow.
TEST_F (AssistantRequest, AnswerSlowerThanTheTimeOutIsAConnectionError)
{
    // JUCE's time-out is curl's low-speed limit, which starts counting only once the
    // body's bytes have left curl's five-second speed window.
    service.setReply (suggestPath, StandInWebService::delayed (StandInWebService::json (fullAnswer),
                                                              AssistantOstrel::connectionTimeoutMs + 20000));
    send();
    EXPECT_TRUE (assistant.connectionError.load());
    EXPECT_EQ (assistant.getStatusMessage(), connectionErrorText);
    expectAmounts (before);
}

// Joins the request fixture with the table, so each row gets a fresh engine whose amounts are
// nines.
class AssistantAnswer : public AssistantRequest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P (AssistantAnswer, SetsFlagsTextAndAmounts)
{
    const auto& row = GetParam();
    service.setReply (suggestPath, row.reply);
    send();
    EXPECT_EQ (assistant.connectionError.load(), row.connectionError);
    EXPECT_EQ (assistant.noAccess.load(), row.noAccess);
    EXPECT_EQ (assistant.getStatusMessage(), row.status);
    expectAmounts (row.amounts);
    // The request must have reached the service once, so even a broken or closed connection is not
    // tried again.
    EXPECT_EQ (requests().size(), 1u);
}

// An accepted answer replaces all five amounts: a missing or non-numeric one becomes 0, numeric
// text counts, and 1e6 is kept as it is. A 403 or the exact status NO_ACCESS means no access;
// lower case does not. Nesting may reach eight levels: an object with seven arrays passes, with
// eight it fails, and brackets inside text do not count. A body of 60000 characters still reaches
// the parsing checks, one of over 70000 ends as a connection error. Text "nan", 1e999 and 1e300,
// beyond a float's 3.4e38, refuse the whole answer.
INSTANTIATE_TEST_SUITE_P (
    Answers, AssistantAnswer,
    ::testing::Values (
        AnswerCase { "full", StandInWebService::json (fullAnswer), false, false, untouched, { 2.0f, 3.5f, 4.25f, 5.0f, 1.0f } },
        AnswerCase { "partialAndText", StandInWebService::json (R"({"widthAmount":3,"balanceAmount":"6.5"})"), false,
                     false, untouched, { 3.0f, 6.5f, 0.0f, 0.0f, 0.0f } },
        AnswerCase { "outOfRangeIsKeptForSnapping", StandInWebService::json (R"({"widthAmount":1e6,"weightAmount":-4})"),
                     false, false, untouched, { 1.0e6f, 0.0f, -4.0f, 0.0f, 0.0f } },
        AnswerCase { "nonNumbersReadZero",
                     StandInWebService::json (R"({"widthAmount":"wide","balanceAmount":null,"weightAmount":[1],"softSatAmount":true})"),
                     false, false, untouched, { 0.0f, 0.0f, 0.0f, 1.0f, 0.0f } },
        AnswerCase { "forbidden", StandInWebService::json (fullAnswer, 403), true, true, noAccessText, before },
        AnswerCase { "noAccess", StandInWebService::json (R"({"status":"NO_ACCESS","widthAmount":3})"), true, true,
                     noAccessText, before },
        AnswerCase { "noAccessLowerCase", StandInWebService::json (R"({"status":"no_access","widthAmount":3})"), false,
                     false, untouched, { 3.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
        AnswerCase { "serverErrorWithJson", StandInWebService::json (fullAnswer, 500), true, false, connectionErrorText, before },
        AnswerCase { "notFound", StandInWebService::json (fullAnswer, 404), true, false, connectionErrorText, before },
        AnswerCase { "notJson", StandInWebService::json ("<html>maintenance</html>"), true, false, parseErrorText, before },
        AnswerCase { "empty", StandInWebService::json (""), true, false, parseErrorText, before },
        AnswerCase { "array", StandInWebService::json (R"([{"widthAmount":3}])"), true, false, parseErrorText, before },
        AnswerCase { "tooLong",
                     StandInWebService::json (R"({"widthAmount":3,"pad":")" + juce::String::repeatedString ("x", 70000) + "\"}"),
                     true, false, connectionErrorText, before },
        AnswerCase { "deeplyNested", StandInWebService::json (juce::String::repeatedString ("[", 60000)), true, false,
                     parseErrorText, before },
        AnswerCase { "nineLevels",
                     StandInWebService::json (R"({"widthAmount":3,"a":[[[[[[[[1]]]]]]]]})"), true, false, parseErrorText, before },
        AnswerCase { "eightLevelsAndBracketsInText",
                     StandInWebService::json (R"({"widthAmount":3,"a":[[[[[[[1]]]]]]],"b":"[[[[[[[[[\"[["})"), false,
                     false, untouched, { 3.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
        AnswerCase { "nanText", StandInWebService::json (R"({"widthAmount":"nan","balanceAmount":2})"), true, false,
                     parseErrorText, before },
        AnswerCase { "infinite", StandInWebService::json (R"({"widthAmount":1e999})"), true, false, parseErrorText, before },
        AnswerCase { "beyondFloat", StandInWebService::json (R"({"softSatAmount":1e300})"), true, false, parseErrorText, before },
        AnswerCase { "garbage", StandInWebService::garbage(), true, false, connectionErrorText, before },
        AnswerCase { "closedWithoutAnswer", StandInWebService::closedConnection(), true, false, connectionErrorText, before }),
    [] (const auto& info) { return std::string (info.param.name); });
