/*
 * Checks what the editor's controls write to the processor: the coupled threshold and output
 * faders, the footer steps, the unit theme and the A/B switch. Most tests call the action directly
 * and then compare the parameter values with the calls a GestureRecorder noted, where "begin value
 * end" is one complete gesture with a single write. The recorder is created after a test's
 * preparing writes, so those do not count.
 */
#include <gtest/gtest.h>

#include "editor/FooterSteps.h"
#include "editor/OneToOneLink.h"
#include "editor/UnitTheme.h"
#include "presets/PresetTestEnvironment.h"
#include "presets/PresetTestSupport.h"
#include "services/SettingsStore.h"
#include "support/GestureRecorder.h"

namespace
{
// Moves the other fader as its attachment would: synchronously, from inside the parameter write.
class FaderEcho : private juce::AudioProcessorValueTreeState::Listener
{
public:
    // Both references must outlive this object, so the test declares it after the processor and
    // the link.
    FaderEcho (VorlaneAudioProcessor& p, OneToOneLink& l) : processor (p), link (l)
    {
        processor.apvts.addParameterListener ("threshold", this);
        processor.apvts.addParameterListener ("output", this);
    }
    // The parameter state keeps raw listener pointers, so both registrations have to end before
    // this object does.
    ~FaderEcho() override
    {
        processor.apvts.removeParameterListener ("threshold", this);
        processor.apvts.removeParameterListener ("output", this);
    }

private:
    // Runs before the link's own write returns. A threshold of 6 writes output -6, which comes
    // back here and calls outputChanged with -6; unless the link ignores that call, it writes
    // threshold 6 in turn.
    void parameterChanged (const juce::String& id, float plain) override
    {
        if (id == "threshold")
            link.thresholdChanged (true, plain, false);
        else
            link.outputChanged (true, plain, false);
    }

    VorlaneAudioProcessor& processor;
    OneToOneLink& link;
};
} // namespace

TEST (OneToOneLink, EachFaderSetsTheOtherToItsNegationInOneGestureWithoutEcho)
{
    VorlaneAudioProcessor processor;
    OneToOneLink link (processor.apvts);
    FaderEcho echo (processor, link);
    GestureRecorder gestures (processor);

    // This only reports a fader move and does not write the threshold, so a threshold gesture in
    // the record could come only from the echo.
    link.thresholdChanged (true, 6.0f, false);
    EXPECT_FLOAT_EQ (plainValueOf (processor, "output"), -6.0f);
    EXPECT_EQ (gestures.kindsFor ("output"), "begin value end");
    EXPECT_EQ (gestures.kindsFor ("threshold"), "") << "the output's echo was not written back";

    // Emptied so that the opposite direction is judged by its own events.
    gestures.clear();
    link.outputChanged (true, -3.0f, false);
    EXPECT_FLOAT_EQ (plainValueOf (processor, "threshold"), 3.0f);
    EXPECT_EQ (gestures.kindsFor ("threshold"), "begin value end");
    EXPECT_EQ (gestures.kindsFor ("output"), "");
    gestures.expectNoOpenGesture();
}

TEST (OneToOneLink, WritesNothingWhileOffOrWhileTheUserDragsTheOtherFader)
{
    struct Case
    {
        const char* name;
        std::function<void (OneToOneLink&)> act;
    };
    // The first argument says whether the link is on, the second is the moved fader's value and
    // the third says whether the other fader is being dragged.
    const Case cases[] {
        { "threshold moves while off", [] (OneToOneLink& l) { l.thresholdChanged (false, 6.0f, false); } },
        { "output moves while off", [] (OneToOneLink& l) { l.outputChanged (false, -6.0f, false); } },
        { "threshold moves while the output is dragged", [] (OneToOneLink& l) { l.thresholdChanged (true, 6.0f, true); } },
        { "output moves while the input is dragged", [] (OneToOneLink& l) { l.outputChanged (true, -6.0f, true); } },
        { "1:1 clicked off", [] (OneToOneLink& l) { l.syncOutputToThreshold (false, 6.0f, false); } },
    };
    for (const auto& row : cases)
    {
        // A new processor for each row keeps values and link state from reaching the next one.
        VorlaneAudioProcessor processor;
        OneToOneLink link (processor.apvts);
        GestureRecorder gestures (processor);
        row.act (link);
        EXPECT_TRUE (gestures.events().empty()) << row.name;
    }
}

TEST (OneToOneLink, ClickingOnSyncsAtOnceAndAValueBeyondTheRangeHoldsTheNearestEnd)
{
    // The output is the negated threshold held within -18 to 0: 25 gives -25 and stops at -18,
    // while -2 gives 2 and stops at 0.
    const std::pair<float, float> cases[] { { 4.5f, -4.5f }, { 0.0f, 0.0f }, { 18.0f, -18.0f }, { 25.0f, -18.0f }, { -2.0f, 0.0f } };
    for (const auto& [threshold, output] : cases)
    {
        VorlaneAudioProcessor processor;
        // No row expects -9, so an output that was left alone fails, and each sync has a real
        // change to write.
        setPlainValue (processor, "output", -9.0f);
        OneToOneLink link (processor.apvts);
        GestureRecorder gestures (processor);
        link.syncOutputToThreshold (true, threshold, false);
        EXPECT_FLOAT_EQ (plainValueOf (processor, "output"), output) << threshold;
        EXPECT_EQ (gestures.kindsFor ("output"), "begin value end") << threshold;
    }
}

TEST (FooterSteps, ReleaseStepsStayWithinZeroToTenAndSoftSatTypesGoRound)
{
    // A step is 0.1 and stops at the ends: 0.05 down would be -0.05 and becomes 0, 9.95 up would
    // be 10.05 and becomes 10. The tolerance is there because 0.1 has no exact float value.
    const std::tuple<float, float, float> release[] {
        { 0.05f, 0.0f, 0.15f }, { 0.0f, 0.0f, 0.1f }, { 9.95f, 9.85f, 10.0f }, { 10.0f, 9.9f, 10.0f }, { 2.0f, 1.9f, 2.1f },
    };
    for (const auto& [from, down, up] : release)
    {
        EXPECT_NEAR (FooterSteps::releaseDown (from), down, 1e-6f) << from;
        EXPECT_NEAR (FooterSteps::releaseUp (from), up, 1e-6f) << from;
    }
    // The types are 0 to 2, so going back from 0 lands on 2 and going on from 2 lands on 0.
    EXPECT_EQ (FooterSteps::previousSoftSatType (0), 2);
    EXPECT_EQ (FooterSteps::previousSoftSatType (2), 1);
    EXPECT_EQ (FooterSteps::nextSoftSatType (2), 0);
    EXPECT_EQ (FooterSteps::nextSoftSatType (0), 1);
}

TEST (FooterSteps, AReleaseStepReachesTheHostAsOneGesture)
{
    VorlaneAudioProcessor processor;
    GestureRecorder gestures (processor);
    // A new processor starts with a release of 2.0, which is where the expected 2.1 comes from.
    ASSERT_TRUE (FooterSteps::writeRelease (processor.apvts, FooterSteps::releaseUp (plainValueOf (processor, "release"))));
    EXPECT_NEAR (plainValueOf (processor, "release"), 2.1f, 1e-5f);
    EXPECT_EQ (gestures.kindsFor ("release"), "begin value end");
}

TEST (UnitTheme, ThePropertyWinsOverTheSettingAndReadsLikeTheStateRestore)
{
    PresetTestEnvironment environment;
    struct Case
    {
        juce::var property;
        const char* setting;
        bool alternate;
    };
    // Each row with a property pairs it with a setting that says the opposite, so the result shows
    // which of the two was read. Text counts as on for "true" in any case or for a number other
    // than zero; "yes" counts as off in both places.
    const Case cases[] {
        { juce::var ("TRUE"), "false", true }, { juce::var ("2"), "false", true },   { juce::var ("yes"), "true", false },
        { juce::var (true), "false", true },   { juce::var (0), "true", false },     { juce::var (3), "false", true },
        { juce::var(), "1", true },             { juce::var(), "True", true },        { juce::var(), "yes", false },
        { juce::var(), "", false },
    };
    for (const auto& row : cases)
    {
        VorlaneAudioProcessor processor;
        processor.analytics.getSettings()->setValue (SettingsKeys::defaultUnitBaseAltOn, row.setting);
        // A void value stands for a state without the property, the case in which the setting
        // decides.
        if (! row.property.isVoid())
            processor.apvts.state.setProperty ("unitBaseAltActive", row.property, nullptr);
        EXPECT_EQ (UnitTheme::isUnitBaseAltActive (processor), row.alternate)
            << row.property.toString() << " / " << row.setting;
    }
}

TEST (UnitTheme, TheLogoClickFlipsTheInstanceAndStoresTheDefaultAtOnce)
{
    PresetTestEnvironment environment;
    VorlaneAudioProcessor processor;
    auto* settings = processor.analytics.getSettings();
    ASSERT_NE (settings, nullptr);

    EXPECT_TRUE (UnitTheme::switchTheme (processor));
    // The property must be a real bool, not text or a number that merely converts to one.
    EXPECT_TRUE (processor.apvts.state["unitBaseAltActive"].isBool());
    EXPECT_TRUE ((bool) processor.apvts.state["unitBaseAltActive"]);
    EXPECT_EQ (settings->getValue (SettingsKeys::defaultUnitBaseAltOn), "true");
    // False here means the settings file holds no unsaved change, so the new default is already on
    // disk.
    EXPECT_FALSE (settings->needsToBeSaved());
    EXPECT_TRUE (processor.backgroundImageAlt.isValid());

    EXPECT_FALSE (UnitTheme::switchTheme (processor));
    EXPECT_FALSE ((bool) processor.apvts.state["unitBaseAltActive"]);
    EXPECT_EQ (settings->getValue (SettingsKeys::defaultUnitBaseAltOn), "false");
}

TEST (ABSwitch, EveryRestoredValueIsOneGestureAndMatchGainNeverMoves)
{
    VorlaneAudioProcessor processor;
    processor.switchABSnapshot (false); // the first switch only stores
    EXPECT_EQ (processor.abCurrentSlot.load(), 0);
    // Both values now differ from what the first switch stored, so restoring either one would
    // show.
    setPlainValue (processor, "release", 8.0f);
    setPlainValue (processor, "matchGainButton", 1.0f);

    GestureRecorder gestures (processor);
    processor.switchABSnapshot (false);
    EXPECT_NEAR (plainValueOf (processor, "release"), 2.0f, 1e-5f);
    EXPECT_EQ (gestures.kindsFor ("release"), "begin value end");
    // The test never changed this parameter, so its gesture shows that values which stay the same
    // are written as well.
    EXPECT_EQ (gestures.kindsFor ("globalBypassed"), "begin value end");
    EXPECT_EQ (gestures.kindsFor ("matchGainButton"), "");
    EXPECT_FLOAT_EQ (plainValueOf (processor, "matchGainButton"), 1.0f);
    gestures.expectNoOpenGesture();

    gestures.clear();
    processor.switchABSnapshot (false);
    EXPECT_NEAR (plainValueOf (processor, "release"), 8.0f, 1e-5f) << "the third click brings the change back";

    // Ctrl-click: the side being entered becomes a copy, the sound stays.
    processor.switchABSnapshot (true);
    // Without the copy, the side being entered would bring back its 2.0.
    EXPECT_NEAR (plainValueOf (processor, "release"), 8.0f, 1e-5f);
    // Going back lands on the side just left, which must still hold 8.0.
    processor.switchABSnapshot (false);
    EXPECT_NEAR (plainValueOf (processor, "release"), 8.0f, 1e-5f);
}
