/*
 * Tests the assistant panel as a user meets it: choices, status line, opening, hiding and closing,
 * and what each does to the engine. The simple tests write the engine's flags directly and step
 * the panel's timerCallback by hand, so a tick count or a dot can be checked exactly. The
 * AssistantPanelRun tests start real runs with the connect button, against a local web service and
 * with a simulated host playing noise on a second thread. Clicks need the message loop, which the
 * click helper runs for a moment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "assistant/AssistantComponent.h"
#include "support/SimulatedHost.h"
#include "support/StandInMainWindow.h"
#include "support/WebServiceFixture.h"

namespace
{
constexpr const char* suggestPath = "/suggest-a-start/brisolt";
constexpr const char* assistantKey = "aSsIsTaNtKeY-0123456789abcdefghijklmnop";

// Collects log lines for as long as it lives by standing in as the process's logger, and puts the
// former one back at the end. Instances must therefore end in the reverse order of their creation.
class CapturedLog : public juce::Logger
{
public:
    CapturedLog() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (previous); }

    juce::StringArray lines;

private:
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::Logger* previous;
};

// A click as a person makes it: the framework flips a toggling button, then tells the listeners.
void click (juce::Button& button)
{
    // The trigger posts a message, so without running the loop the click would not yet have
    // happened when the caller checks its effect.
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

// Lists the options that are on, in the fixed order aggressivity, loudness, tonal. A group with
// none or two on shows up as a missing or an extra word, so one string checks all three groups.
juce::String optionsOn (AssistantComponent& panel)
{
    juce::StringArray on;
    for (auto* option : { &panel.smoothButton, &panel.mediumButton, &panel.boldButton, &panel.aggressiveButton,
                          &panel.naturalButton, &panel.normalButton, &panel.loudButton, &panel.extremeButton,
                          &panel.controlledButton, &panel.livelyButton })
        if (option->getToggleState())
            on.add (option->getButtonText());
    return on.joinIntoString (" ");
}

juce::Button& optionNamed (AssistantComponent& panel, const juce::String& text)
{
    for (auto* child : panel.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return *button;
    // Throwing ends the test with the wrong name in the message, and lets callers use the
    // reference without a check.
    throw std::runtime_error ("no option " + text.toStdString());
}

// The cases fill this by position, so the order of the fields is part of every table below.
struct EngineState
{
    bool measuring, audioDetected, analysisDone, busy;
    const char* status;
};

void setEngine (AssistantOstrel& engine, const EngineState& state)
{
    engine.measuring = state.measuring;
    engine.audioDetected = state.audioDetected;
    engine.analysisDone = state.analysisDone;
    engine.busy = state.busy;
    engine.setStatus (state.status);
}

struct AssistantPanel : ::testing::Test
{
    VorlaneAudioProcessor processor;
    AssistantComponent panel { processor };
};
} // namespace

TEST_F (AssistantPanel, ChoiceClicksBehaveAsRadioButtonsAndLogTheNewChoice)
{
    struct Case
    {
        const char* clicked;
        const char* onAfterwards;
        int loudness, aggressivity, tonal;
        const char* logLine;
    };
    // The defaults are Loud, Bold and Lively; clicking one that is already on keeps it on and logs
    // nothing, hence the null lines. Numbers count from 0 within a group, so Natural is 0 and
    // Extreme is 3.
    const Case cases[] = {
        { "Loud", "Bold Loud Lively", 2, 2, 1, nullptr },
        { "Extreme", "Bold Extreme Lively", 3, 2, 1, "Loudness: Extreme" },
        { "Natural", "Bold Natural Lively", 0, 2, 1, "Loudness: Natural" },
        { "Bold", "Bold Loud Lively", 2, 2, 1, nullptr },
        { "Smooth", "Smooth Loud Lively", 2, 0, 1, "Aggressivity: Smooth" },
        { "Aggressive", "Aggressive Loud Lively", 2, 3, 1, "Aggressivity: Aggressive" },
        { "Lively", "Bold Loud Lively", 2, 2, 1, nullptr },
        { "Controlled", "Bold Loud Controlled", 2, 2, 0, "Tonal: Controlled" },
    };
    EXPECT_EQ (optionsOn (panel), "Bold Loud Lively") << "the defaults";
    for (const auto& c : cases)
    {
        // Each case gets its own processor and panel, hiding the fixture's, so it starts from the
        // defaults and not from the choice before. The log is installed after them and so holds no
        // lines from their construction.
        VorlaneAudioProcessor processor;
        AssistantComponent fresh (processor);
        CapturedLog log;
        click (optionNamed (fresh, c.clicked));
        EXPECT_EQ (optionsOn (fresh), c.onAfterwards) << c.clicked;
        EXPECT_EQ (fresh.loudnessChoice, c.loudness) << c.clicked;
        EXPECT_EQ (fresh.aggressivityChoice, c.aggressivity) << c.clicked;
        EXPECT_EQ (fresh.tonalChoice, c.tonal) << c.clicked;
        EXPECT_EQ (log.lines, c.logLine == nullptr ? juce::StringArray() : juce::StringArray (c.logLine)) << c.clicked;
    }
}

TEST_F (AssistantPanel, EachEngineStateGivesItsStatusLineWithDotsOnlyWhileBusy)
{
    struct Case
    {
        EngineState engine;
        const char* line; // after the first tick, whose dots are "."
    };
    // Measuring with audio detected and the analysis not done shows the input level line with
    // dots, whatever the engine's own status and busy flag say. In the other states the engine's
    // text is shown, with dots if it is busy.
    const Case cases[] = {
        { { false, false, false, false, AssistantOstrel::idleText }, AssistantOstrel::idleText },
        { { false, false, false, true, "Contacting the server" }, "Contacting the server." },
        { { true, false, false, true, "Feed audio to start" }, "Feed audio to start." },
        { { true, false, false, false, "Feed audio to start" }, "Feed audio to start" },
        { { true, true, false, false, "Feed audio to start" }, "Setting input level." },
        { { true, true, false, true, "Contacting the server" }, "Setting input level." },
        { { true, true, true, true, "Fine-tuning" }, "Fine-tuning." },
        { { true, true, true, false, "Check your internet connection and try again." },
          "Check your internet connection and try again." },
    };
    for (const auto& c : cases)
    {
        setEngine (processor.assistant, c.engine);
        // One panel serves all cases, so the dots start from nothing each time and every first
        // tick gives one dot.
        panel.dots.clear();
        panel.timerCallback();
        EXPECT_EQ (panel.infoLabel.getText(), c.line);
    }
}

TEST_F (AssistantPanel, WhileCapturingTheDotsRunOneTwoThreeNoneEvenWhenTheEngineIsNotBusy)
{
    setEngine (processor.assistant, { true, true, false, false, "Feed audio to start" });
    // Five ticks cover the whole cycle of four and its first step again.
    for (const auto* expected : { "Setting input level.", "Setting input level..", "Setting input level...",
                                  "Setting input level", "Setting input level." })
    {
        panel.timerCallback();
        EXPECT_EQ (panel.infoLabel.getText(), expected);
    }
    setEngine (processor.assistant, { true, true, true, false, "Fine-tuning" });
    panel.timerCallback();
    EXPECT_EQ (panel.infoLabel.getText(), "Fine-tuning");
    // This is the sixth tick: the fifth left one dot, so the count is now two though none are
    // shown.
    EXPECT_EQ (panel.dots, "..") << "the dots keep cycling underneath";
}

TEST_F (AssistantPanel, ASucceededRunHidesTheAssistantPanelWhenEveryConditionHolds)
{
    struct Case
    {
        const char* status;
        bool analysisDone, justOpened;
        int tickCountBefore;
        bool hidden;
    };
    // The status is compared without regard to case or surrounding spaces, but as a whole, so
    // "invalid" does not pass. Each later case breaks one condition: analysis not done, too few
    // ticks, just opened, or another status. A count of 3 before the tick is enough and 2 is not.
    const Case cases[] = {
        { "valid", true, false, 3, true },      { "  VALID ", true, false, 3, true },
        { "valid", false, false, 3, false },    { "valid", true, false, 2, false },
        { "valid", true, true, 10, false },     { "invalid", true, false, 3, false },
        { "Fine-tuning", true, false, 3, false },
    };
    for (const auto& c : cases)
    {
        setEngine (processor.assistant, { true, true, c.analysisDone, false, c.status });
        // A case before this one may have hidden the panel, so it is shown again before each tick.
        panel.setVisible (true);
        panel.justOpened = c.justOpened;
        panel.tickCount = c.tickCountBefore;
        panel.timerCallback();
        EXPECT_EQ (! panel.isVisible(), c.hidden) << "'" << c.status << "' done " << c.analysisDone << " opened "
                                                  << c.justOpened << " ticks " << c.tickCountBefore;
        EXPECT_TRUE (processor.assistant.measuring) << "hiding leaves the engine's finished run alone";
    }
}

TEST (AssistantPanelOpening, AfterAnOpeningAFinishedRunHidesThePanelAtTheFourthTickNotBefore)
{
    VorlaneAudioProcessor processor;
    StandInMainWindow owner (processor);
    auto& panel = owner.assistantPanel;
    // A tick before the opening, so that the zero count and empty dots below are the work of the
    // opening.
    panel.timerCallback();
    owner.openAssistant();
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.tickCount, 0);
    EXPECT_TRUE (panel.dots.isEmpty());

    panel.timerCallback();
    EXPECT_EQ (panel.infoLabel.getText(), AssistantOstrel::idleText) << "the first tick after opening";
    EXPECT_EQ (panel.dots, ".");

    // The run counts as finished from the second tick on, yet the panel has to stay for two ticks
    // more, so a result left from earlier cannot close it as soon as it opens.
    setEngine (processor.assistant, { true, true, true, false, "valid" });
    panel.timerCallback();
    EXPECT_FALSE (panel.justOpened) << "cleared at the second tick";
    panel.timerCallback();
    EXPECT_TRUE (panel.isVisible()) << "the third tick";
    panel.timerCallback();
    EXPECT_FALSE (panel.isVisible()) << "the fourth tick";
}

TEST (AssistantPanelOpening, OpeningAVisiblePanelChangesNothingNotEvenTheTickCount)
{
    VorlaneAudioProcessor processor;
    StandInMainWindow owner (processor);
    auto& panel = owner.assistantPanel;
    owner.openAssistant();
    // Two ticks give the panel something to lose: a count of 2, two dots and the flag already
    // cleared.
    panel.timerCallback();
    panel.timerCallback();
    processor.assistant.setStatus ("Fine-tuning");

    owner.openAssistant();
    EXPECT_EQ (panel.tickCount, 2);
    EXPECT_EQ (panel.dots, "..");
    EXPECT_FALSE (panel.justOpened);
    EXPECT_EQ (processor.assistant.getStatusMessage(), "Fine-tuning") << "the engine is not reset";
}

TEST (AssistantPanelOpening, AnOpenPanelStaysInFrontOfTheControlsEveryLayoutRaises)
{
    VorlaneAudioProcessor processor;
    StandInMainWindow owner (processor, 0.6f);
    // A component lookup finds visible components, so the owner must be shown for the checks below
    // to mean anything.
    owner.setVisible (true);
    // Worked out anew at each call, because the footer moves whenever the scale changes.
    const auto beneath = [&owner] { return owner.footerControl.getBounds().getCentre(); };
    EXPECT_EQ (owner.getComponentAt (beneath()), &owner.footerControl) << "reachable while the panel is hidden";

    owner.openAssistant();
    // The scales go both up and down, and each one lays the window out again while the panel is
    // open.
    for (const auto scale : { 0.6f, 1.4f, 2.0f, 1.0f })
    {
        owner.setScale (scale);
        EXPECT_EQ (owner.assistantPanel.getBounds(), owner.getLocalBounds()) << scale;
        EXPECT_EQ (owner.getComponentAt (beneath()), &owner.assistantPanel) << scale;
        // The last child is drawn in front and found first, so this checks the stacking itself and
        // not just the one point above.
        EXPECT_EQ (owner.getIndexOfChildComponent (&owner.assistantPanel), owner.getNumChildComponents() - 1);
    }
}

class AssistantPanelRun : public WebServiceFixture
{
protected:
    void SetUp() override
    {
        WebServiceFixture::SetUp();
        // The key is stored before the window exists, so the panel and the engine find it from the
        // start.
        ASSERT_TRUE (processor->analytics.saveEncryptedString (SettingsKeys::assistantApiKey, assistantKey));
        owner = std::make_unique<StandInMainWindow> (*processor);
    }

    void TearDown() override { owner.reset(); }

    AssistantComponent& panel() { return owner->assistantPanel; }
    int aiUses() const { return processor->analytics.numOfAiUse.load(); }

    // A snapshot in the processor's own parameter order, so two of them can be compared directly.
    std::vector<float> parameterValues() const
    {
        std::vector<float> values;
        for (auto* parameter : processor->getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    // Plays a mix at about real-time pace while servicing the message thread, until done says so.
    bool playUntil (const std::function<bool()>& done, int timeoutMs)
    {
        // Shared with the audio thread by reference, so the thread must be joined before this
        // function returns.
        std::atomic<bool> playing { true };
        std::thread audio ([this, &playing] {
            // The fixed seed makes every call play the same noise. Samples lie within 0.15 of
            // zero, enough to count as signal.
            juce::Random random { 3 };
            juce::AudioBuffer<float> block (2, 512);
            while (playing)
            {
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < block.getNumSamples(); ++i)
                        block.setSample (channel, i, 0.3f * (random.nextFloat() - 0.5f));
                host.processBlock (block);
                // 512 samples last about 10.7 ms at 48 kHz, so a 10 ms pause keeps close to real
                // time.
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        bool finished = false;
        // The condition is asked before the clock, so one that already holds succeeds even with no
        // time left. The loop runs in slices of 5 ms, which lets timers and posted messages move
        // the engine on.
        while (! (finished = done()) && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        playing = false;
        audio.join();
        return finished;
    }

    // Built together with the fixture, so the base class must already hold a processor by then;
    // creating it in SetUp would be too late.
    SimulatedHost host { *processor };
    std::unique_ptr<StandInMainWindow> owner;
};

TEST_F (AssistantPanelRun, ConnectStartsTheEngineWithThePanelsAnswersAndCountsEachClick)
{
    owner->openAssistant();
    click (optionNamed (panel(), "Extreme"));
    click (optionNamed (panel(), "Smooth"));
    click (optionNamed (panel(), "Controlled"));
    const auto usesBefore = aiUses();

    // The second click falls into the run that the first one started, and must count and start
    // again just the same.
    for (int clickNumber = 1; clickNumber <= 2; ++clickNumber)
    {
        click (panel().connectButton);
        auto& engine = processor->assistant;
        EXPECT_TRUE (engine.measuring) << clickNumber;
        EXPECT_EQ (engine.tonal.load(), 0);
        EXPECT_EQ (engine.loudness.load(), 3);
        EXPECT_EQ (engine.aggressivity.load(), 0);
        EXPECT_EQ (aiUses(), usesBefore + clickNumber) << "one count per click, also during a run";
        EXPECT_FALSE (panel().connectButton.getToggleState());
        EXPECT_EQ (optionsOn (panel()), "Smooth Extreme Controlled") << "the panel changes nothing of its own";
    }
}

TEST_F (AssistantPanelRun, ACloseDuringARunChangesNoParameterAndTheChoicesSurviveTheReopening)
{
    // The reply holds values that would change parameters but comes 4 s late, so the close below
    // falls while the request is still open.
    service.setReply (suggestPath, StandInWebService::delayed (StandInWebService::json (
        R"({"status":"OK","widthAmount":12,"balanceAmount":6,"weightAmount":3.3,"softSatAmount":2,"softSatModeValue":1.7})"),
        4000));
    ASSERT_TRUE (host.prepare (48000.0, 512, 2));
    owner->openAssistant();
    click (optionNamed (panel(), "Natural"));
    // Taken before the run starts, so it also covers what the run itself does to the parameters
    // while measuring.
    const auto before = parameterValues();
    click (panel().connectButton);

    auto& engine = processor->assistant;
    // Audio has to play here, as the engine reaches the server only after measuring. A failure
    // prints the status at which the run got stuck.
    ASSERT_TRUE (playUntil ([&] { return engine.getStatusMessage() == AssistantOstrel::contactingText; }, 60000))
        << engine.getStatusMessage();
    EXPECT_TRUE (engine.workingParameters.active.load()) << "the run is working on the parameters";
    CapturedLog log;
    click (panel().closeButton);
    EXPECT_FALSE (panel().isVisible());
    // The logger is the process's: a line of the processor's, written on another thread while
    // the click runs the message loop, may come between.
    EXPECT_EQ (std::count (log.lines.begin(), log.lines.end(), juce::String ("Exit button clicked!")), 1)
        << log.lines.joinIntoString (" | ");

    // The condition never holds, so this plays for the full 5 s, longer than the 4 s delay, and a
    // late reply would have had time to arrive and do damage.
    playUntil ([] { return false; }, 5000);
    EXPECT_EQ (parameterValues(), before);
    EXPECT_FALSE (engine.workingParameters.active.load());
    EXPECT_FALSE (engine.measuring);
    EXPECT_EQ (engine.getStatusMessage(), AssistantOstrel::idleText);

    owner->openAssistant();
    // Natural was chosen before the run, the other two are the defaults; closing resets the engine
    // but not the choices.
    EXPECT_EQ (optionsOn (panel()), "Bold Natural Lively");
    EXPECT_EQ (panel().loudnessChoice, 0);
}

TEST_F (AssistantPanelRun, DestroyingThePanelMidRunResetsTheEngine)
{
    click (panel().connectButton);
    // The engine belongs to the processor, so this reference stays valid after the window and its
    // panel are gone.
    auto& engine = processor->assistant;
    ASSERT_TRUE (engine.measuring);
    // 2 is the default Loud, passed on by the click; -1 after the reset means that no answer is
    // set.
    ASSERT_EQ (engine.loudness.load(), 2);
    owner.reset();
    EXPECT_FALSE (engine.measuring);
    EXPECT_FALSE (engine.isTimerRunning());
    EXPECT_EQ (engine.loudness.load(), -1);
    EXPECT_EQ (engine.getStatusMessage(), AssistantOstrel::idleText);
}

TEST_F (AssistantPanel, ThePanelReportsNoHoverAndChangesNoParameterOnChoices)
{
    std::vector<float> before;
    for (auto* parameter : processor.getParameters())
        before.push_back (parameter->getValue());
    for (auto* child : panel.getChildren())
        if (auto* button = dynamic_cast<Widgets::ToggleButton*> (child))
        {
            EXPECT_FALSE ((bool) button->onHover) << button->getButtonText();
            // The connect button is left out because its click would start a run, which is more
            // than a choice.
            if (button != &panel.connectButton)
                click (*button);
        }
    std::vector<float> after;
    for (auto* parameter : processor.getParameters())
        after.push_back (parameter->getValue());
    EXPECT_EQ (after, before);
}
