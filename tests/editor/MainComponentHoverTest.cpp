/*
 * Sends enter, exit and press events to the main window's controls and to the transparent areas
 * laid over it, then checks which tooltip shows and which control a press reaches. The first group
 * of tests calls the mouse methods directly, with no real pointer, and reads the tooltip manager's
 * fields. The tests at the end put the editor in a real window, where the framework itself decides
 * what is hovered and focused. Tooltip states carry over from one step to the next, so loops let
 * each fade finish before the next row.
 */
#include <gtest/gtest.h>

#include "OpenedEditor.h"
#include "support/MouseEventBuilder.h"
#include "support/TestWindow.h"
#include "support/VirtualDisplay.h"

namespace
{
using Child = juce::Component& (*) (MainComponentOstrel&);

// A lambda without captures converts to a plain function pointer, so the table can name its
// components before any window exists. Each test then applies the function to its own window.
#define CHILD(member) [] (MainComponentOstrel& m) -> juce::Component& { return m.member; }
#define AREA(index) [] (MainComponentOstrel& m) -> juce::Component& { return m.tooltipOverlays[MainComponentOstrel::index]; }

// Two rows may share a key, as a control and the area over it do, so a key doesn't identify a row.
struct Hoverable
{
    Child child;
    const char* key;
};

// Every control and hover area that reports hover, with the key it shows.
const Hoverable hoverables[] {
    { CHILD (bypassButton), "bypass" },
    { CHILD (inputFader), "threshold" },
    { CHILD (outputFader), "output" },
    { CHILD (releaseField), "release" },
    { CHILD (stereoLinkField), "stereoLink" },
    { CHILD (balanceKnob), "balance" },
    { CHILD (softSatKnob), "softSat" },
    { CHILD (weightKnob), "weight" },
    { CHILD (widthKnob), "width" },
    { CHILD (modeSelection), "modeSelection" },
    { CHILD (matchGainButton), "matchGain" },
    { CHILD (truePeakAwareButton), "truePeakAware" },
    { CHILD (limiterDevButton), "limiterDevMode" },
    { CHILD (oneToOneButton), "oneToOne" },
    { CHILD (oversamplingComboBox), "oversampling" },
    { CHILD (ditherComboBox), "dither" },
    { CHILD (settingsButton), "settingsMenu" },
    { CHILD (tooltipsButton), "tooltips" },
    { CHILD (presetMenuButton), "presetMenuIcon" },
    { CHILD (gainReductionMeter), "grMeter" },
    { CHILD (gainReductionGlimmet), "glimmet" },
    { CHILD (sizeComboBox), "uiScale" },
    { AREA (inputMetersOverlay), "inputMeters" },
    { AREA (outputMetersOverlay), "outputMeters" },
    { AREA (shortTermOverlay), "shortTerm" },
    { AREA (integratedOverlay), "integrated" },
    { AREA (truePeakOverlay), "truePeak" },
    { AREA (loudnessTextBoxOverlay), "loudnessTextBox" },
    { AREA (driveMeterOverlay), "driveMeter" },
    { AREA (limiterOverlay), "limiter" },
    { AREA (presetSelectorOverlay), "presetSelector" },
    { AREA (versionAreaOverlay), "versionArea" },
    { AREA (suggestAStartOverlay), "suggestAStart" },
    { AREA (softSatTypeOverlay), "softSatType" },
    { AREA (glimmetOverlay), "glimmet" },
    { AREA (bypassOverlayStrip), "bypass" },
    { AREA (settingsMenuOverlay), "settingsMenu" },
    { AREA (tooltipsOverlay), "tooltips" },
    { AREA (presetMenuIconOverlay), "presetMenuIcon" },
    { AREA (oversamplingOverlay), "oversampling" },
    { AREA (ditherOverlay), "dither" },
    { AREA (logoOverlay), "logo" },
    { AREA (abSwitchOverlay), "abSwitch" },
};

#undef CHILD
#undef AREA

juce::MouseEvent at (juce::Component& c, juce::Point<int> p)
{
    return MouseEventBuilder (c).at ((float) p.x, (float) p.y).build();
}

juce::MouseEvent inside (juce::Component& c)
{
    // The middle of the component in its own coordinates. One that has no size yet gets the point
    // (0, 0).
    return at (c, { juce::jmax (0, c.getWidth() / 2), juce::jmax (0, c.getHeight() / 2) });
}

void enter (juce::Component& c)
{
    c.mouseEnter (inside (c));
}

void leave (juce::Component& c)
{
    c.mouseExit (inside (c));
}

// Press and release in place, as the framework delivers them to whatever lies under the pointer.
void pressAndRelease (juce::Component& c, juce::Point<int> p)
{
    c.mouseDown (at (c, p));
    c.mouseUp (at (c, p));
}

// Registers itself for as long as it lives, so it has to go out of scope before its button does.
struct ClickCounter : juce::Button::Listener
{
    explicit ClickCounter (juce::Button& b) : button (b) { button.addListener (this); }
    ~ClickCounter() override { button.removeListener (this); }
    void buttonClicked (juce::Button*) override { ++clicks; }
    juce::Button& button;
    int clicks = 0;
};
} // namespace

class MainComponentHover : public ::testing::Test, public OpenedEditor
{
protected:
    void SetUp() override { open(); }

    TooltipManager& tooltip() { return main().tooltipManager; }
    // Set without notification on purpose. The switch's own handler takes a shown tooltip away,
    // which would hide what leaving a control does by itself.
    void setTooltips (bool on) { main().tooltipsButton.setToggleState (on, juce::dontSendNotification); }

    // A fading tooltip still counts as shown, so all three conditions are needed. After a move to
    // the next control the key tells whether the text was replaced.
    bool showing (const juce::String& key) { return tooltip().shown && ! tooltip().fadingOut && tooltip().currentKey == key; }
    bool fading() { return tooltip().shown && tooltip().fadingOut; }
    bool nothingShown() { return ! tooltip().shown; }

    // A showing tooltip left to fade out completely.
    void finishFade()
    {
        // Steps the fade by hand. The limit of 20 ticks keeps a fade that never ends from hanging
        // the test.
        for (int tick = 0; tick < 20 && tooltip().shown; ++tick)
            tooltip().timerCallback();
    }
};

TEST_F (MainComponentHover, WithTooltipsOnEveryHoverableShowsItsKeyAndLeavingFadesIt)
{
    setTooltips (true);
    for (const auto& row : hoverables)
    {
        SCOPED_TRACE (row.key);
        auto& c = row.child (main());
        enter (c);
        EXPECT_TRUE (showing (row.key));
        EXPECT_FLOAT_EQ (tooltip().opacity, 1.0f) << "at full opacity at once";
        leave (c);
        EXPECT_TRUE (fading());
        // Without this the next row would start with the old tooltip still fading, and would test
        // a replacement instead of a first showing.
        finishFade();
    }
}

TEST_F (MainComponentHover, WithTooltipsOffNothingShowsButAShowingTooltipStillFades)
{
    setTooltips (false);
    for (const auto& row : hoverables)
    {
        SCOPED_TRACE (row.key);
        enter (row.child (main()));
        EXPECT_TRUE (nothingShown());
        leave (row.child (main()));
        EXPECT_TRUE (nothingShown());
    }

    // A tooltip that was already up when the switch went off must still fade on leaving, so the
    // exit can't depend on the switch.
    setTooltips (true);
    enter (main().balanceKnob);
    setTooltips (false);
    leave (main().balanceKnob);
    EXPECT_TRUE (fading());
}

TEST_F (MainComponentHover, MovingStraightIntoTheNextControlReplacesTheTextAtOnce)
{
    setTooltips (true);
    struct Move
    {
        juce::Component* from;
        juce::Component* to;
        const char* key;
    };
    auto& m = main();
    for (const auto& move : { Move { &m.balanceKnob, &m.softSatKnob, "softSat" },
                              Move { &m.tooltipOverlays[MainComponentOstrel::shortTermOverlay],
                                     &m.tooltipOverlays[MainComponentOstrel::integratedOverlay], "integrated" },
                              Move { &m.matchGainButton, &m.tooltipOverlays[MainComponentOstrel::ditherOverlay], "dither" } })
    {
        // No tick runs between leaving and entering, so the first tooltip is still fading when the
        // second control is entered. The new text has to appear at full opacity at once and not
        // carry on the fade.
        enter (*move.from);
        leave (*move.from);
        enter (*move.to);
        EXPECT_TRUE (showing (move.key)) << move.key;
        EXPECT_FLOAT_EQ (tooltip().opacity, 1.0f);
        leave (*move.to);
        finishFade();
    }
}

TEST_F (MainComponentHover, ThePresetArrowAreasShowNoTooltip)
{
    setTooltips (true);
    for (const int k : { MainComponentOstrel::prevPresetOverlay, MainComponentOstrel::nextPresetOverlay })
    {
        enter (main().tooltipOverlays[(size_t) k]);
        EXPECT_TRUE (nothingShown()) << k;
    }
}

TEST_F (MainComponentHover, TheLoudnessReadoutsAndCaptionAllReachTheResetButton)
{
    ClickCounter reset (main().loudnessResetButton);
    int expected = 0;
    for (const int k : { MainComponentOstrel::shortTermOverlay, MainComponentOstrel::integratedOverlay,
                         MainComponentOstrel::truePeakOverlay, MainComponentOstrel::loudnessTextBoxOverlay })
    {
        auto& area = main().tooltipOverlays[(size_t) k];
        pressAndRelease (area, { area.getWidth() / 2, area.getHeight() / 2 });
        // The count is read right after the press, so these areas have to click the reset button
        // synchronously. Each area must add exactly one click.
        EXPECT_EQ (reset.clicks, ++expected) << k;
    }
}

TEST_F (MainComponentHover, HeaderStripsAndFooterAreasPassPressesToTheirControls)
{
    using M = MainComponentOstrel;
    const std::pair<int, juce::Button*> routes[] { { M::bypassOverlayStrip, &main().bypassButton },
                                                   { M::settingsMenuOverlay, &main().settingsButton },
                                                   { M::tooltipsOverlay, &main().tooltipsButton },
                                                   { M::presetMenuIconOverlay, &main().presetMenuButton },
                                                   { M::presetSelectorOverlay, &main().presetNameHitArea } };
    for (const auto& [k, button] : routes)
    {
        // A new counter for each row starts at zero and leaves its button again at the end of the
        // pass.
        ClickCounter clicks (*button);
        auto& area = main().tooltipOverlays[(size_t) k];
        pressAndRelease (area, { area.getWidth() / 2, area.getHeight() / 2 });
        EXPECT_EQ (clicks.clicks, 1) << k;
    }
    // The two combo boxes and the mode selection are checked by the target the area holds, without
    // pressing them.
    EXPECT_EQ (main().tooltipOverlays[M::oversamplingOverlay].target.getComponent(), &main().oversamplingComboBox);
    EXPECT_EQ (main().tooltipOverlays[M::ditherOverlay].target.getComponent(), &main().ditherComboBox);
    EXPECT_EQ (main().tooltipOverlays[M::glimmetOverlay].target.getComponent(), &main().modeSelection);
}

TEST_F (MainComponentHover, APressBetweenTheSoftSatButtonsDoesNothingAndOneOnBReachesB)
{
    auto& m = main();
    auto& area = m.tooltipOverlays[MainComponentOstrel::softSatTypeOverlay];
    ClickCounter a (m.softSatTypeAButton), b (m.softSatTypeBButton), c (m.softSatTypeCButton), prev (m.softSatPrevButton),
        next (m.softSatNextButton);
    // The button positions are in the window's coordinates, while softSatButtonAt() and the mouse
    // events expect the area's own, so the area's corner is subtracted.
    const auto toArea = [&area] (juce::Point<int> window) { return window - area.getPosition(); };

    // Above "<" and left of A: inside the selector's area, on no button.
    const juce::Point<int> between { m.softSatPrevButton.getX() + 2, m.softSatTypeBButton.getY() + 1 };
    // Makes sure the point really lies in the area; otherwise finding no button there would prove
    // nothing.
    ASSERT_TRUE (area.getBounds().contains (between));
    EXPECT_EQ (m.softSatButtonAt (toArea (between)), nullptr);
    pressAndRelease (area, toArea (between));
    for (const auto* counter : { &a, &b, &c, &prev, &next })
        EXPECT_EQ (counter->clicks, 0);

    // Right of A's right edge, left of C: only B.
    const juce::Point<int> onB { m.softSatTypeAButton.getRight() + 1, m.softSatTypeBButton.getBounds().getCentreY() };
    EXPECT_EQ (m.softSatButtonAt (toArea (onB)), &m.softSatTypeBButton);
    pressAndRelease (area, toArea (onB));
    EXPECT_EQ (b.clicks, 1);
    EXPECT_EQ (a.clicks + c.clicks + prev.clicks + next.clicks, 0);

    // The buttons are tried A first: where A and B overlap, A takes it.
    const juce::Point<int> overlap { m.softSatTypeBButton.getX() + 1, m.softSatTypeAButton.getBounds().getCentreY() };
    EXPECT_EQ (m.softSatButtonAt (toArea (overlap)), &m.softSatTypeAButton);
}

TEST_F (MainComponentHover, TheSuggestAStartAreaOpensTheAssistantOnlyWhileItIsHidden)
{
    auto& panel = main().assistantPanel;
    auto& area = main().tooltipOverlays[MainComponentOstrel::suggestAStartOverlay];
    // Values as an earlier opening would leave them. They must be gone after the first press,
    // while those set before the second press must stay.
    panel.dots = "..";
    panel.tickCount = 7;
    pressAndRelease (area, { 2, 2 });
    EXPECT_TRUE (panel.isVisible());
    EXPECT_TRUE (panel.justOpened);
    EXPECT_EQ (panel.tickCount, 0);
    EXPECT_TRUE (panel.dots.isEmpty());

    panel.justOpened = false;
    panel.tickCount = 3;
    pressAndRelease (area, { 2, 2 });
    EXPECT_FALSE (panel.justOpened) << "an open panel is left alone";
    EXPECT_EQ (panel.tickCount, 3);
}

TEST_F (MainComponentHover, TheVersionTextAreaClicksTheVersionAreaLater)
{
    ClickCounter version (main().versionHitArea);
    pressAndRelease (main().tooltipOverlays[MainComponentOstrel::versionAreaOverlay], { 3, 3 });
    // No message has been handled yet, so a click counted here would have been delivered
    // synchronously.
    EXPECT_EQ (version.clicks, 0) << "asynchronously, as a triggered click";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (version.clicks, 1);
}

TEST_F (MainComponentHover, UnderTheVeilAKnobShowsItsTooltipAboveTheVeil)
{
    hostSets ("globalBypassed", 1.0f);
    // The window is opened anew with the bypass already on, so the veil is there from the start
    // and not through a click.
    editor.reset();
    open();
    setTooltips (true);
    auto& m = main();
    auto& veil = m.bypassOverlay;
    ASSERT_TRUE (veil.isVisible());

    // The knob's centre in the window is used unchanged as a point on the veil, which holds as
    // long as the veil starts at the window's top left corner.
    const auto knobCentre = m.weightKnob.getBounds().getCentre();
    veil.mouseMove (at (veil, knobCentre));
    EXPECT_TRUE (showing ("weight"));
    const int top = m.getNumChildComponents() - 1;
    EXPECT_EQ (m.getChildComponent (top), &m.tooltipManager);
    EXPECT_EQ (m.getChildComponent (top - 1), &veil);

    // Only the veil gets the event and nobody calls enter or leave on the knobs, so the veil has
    // to work out for itself that the pointer is now over another one.
    veil.mouseMove (at (veil, m.widthKnob.getBounds().getCentre()));
    EXPECT_TRUE (showing ("width")) << "the veil relays the move into the next knob";
}

// A real window on a display of the test's own: the framework's own enter and exit events.
WINDOW_TEST (MainComponentHoverOnDisplay, UnderTheVeilAKnobShowsItsTooltipAndAfterTheClickItStaysHovered)
{
    // Declared before the processor, so it is in place when the settings are first used and is
    // removed only after the processor has gone.
    TemporaryConfigHome home;
    VorlaneAudioProcessor processor;
    processor.editorScale = 1.0f;
    auto& bypass = *processor.apvts.getParameter ("globalBypassed");
    bypass.beginChangeGesture();
    bypass.setValueNotifyingHost (1.0f);
    bypass.endChangeGesture();
    // Has to come before the editor is built, because the tooltip switch is read at opening.
    processor.analytics.getSettings()->setValue (SettingsKeys::tooltipsEnabled, "true");

    VorlaneAudioProcessorEditor editor (processor);
    TestWindow window (editor, editor.getLocalBounds(), editor.getWidth(), editor.getHeight());
    auto& m = editor.mainComponent;
    ASSERT_TRUE (m.bypassOverlay.isVisible());

    const auto knob = m.balanceKnob.getBounds().getCentre().toFloat();
    // Comes in from 20 pixels to the left, so that the pointer makes a real move into the knob.
    window.move (knob.translated (-20.0f, 0.0f));
    window.move (knob);
    TestWindow::dispatchMessages();
    EXPECT_EQ (m.tooltipManager.currentKey, "balance");
    EXPECT_TRUE (m.tooltipManager.shown && ! m.tooltipManager.fadingOut);
    EXPECT_EQ (m.getChildComponent (m.getNumChildComponents() - 1), &m.tooltipManager) << "above the veil";

    window.click (knob);
    // Waits longer than after the moves, since the click has to end the bypass, hide the veil and
    // let the hover be worked out again for a pointer that stands still.
    TestWindow::dispatchMessages (200);
    EXPECT_LT (bypass.getValue(), 0.5f);
    EXPECT_FALSE (m.bypassOverlay.isVisible());
    EXPECT_TRUE (m.balanceKnob.isMouseOver()) << "hovered without the pointer moving";
    EXPECT_EQ (m.tooltipManager.currentKey, "balance");
    EXPECT_TRUE (m.tooltipManager.shown && ! m.tooltipManager.fadingOut);
}

WINDOW_TEST (MainComponentHoverOnDisplay, ALayoutWhileTheAssistantIsOpenLeavesItInFrontWithFocus)
{
    TemporaryConfigHome home;
    VorlaneAudioProcessor processor;
    processor.editorScale = 1.0f;
    VorlaneAudioProcessorEditor editor (processor);
    // The window is given its own size here, not the editor's, because the size step chosen below
    // lays the editor out anew.
    TestWindow window (editor, editor.getLocalBounds(), 1620, 1340);
    auto& m = editor.mainComponent;

    m.openAssistantPanel();
    // The window system grants focus in its own time, so it is asked for again every 20 ms, up to
    // 100 times or about two seconds. The assertion after the loop reports a focus that never
    // came.
    for (int attempt = 0; attempt < 100 && ! m.assistantPanel.hasKeyboardFocus (true); ++attempt)
    {
        window.window().toFront (true);
        m.assistantPanel.toFront (true);
        TestWindow::dispatchMessages (20);
    }
    ASSERT_TRUE (m.assistantPanel.hasKeyboardFocus (true));
    // Choosing a size lays out all children again, including the hover areas. Neither the order of
    // the children nor the focus may change through it.
    m.applyChosenSizeStep (7);
    TestWindow::dispatchMessages();
    EXPECT_EQ (m.getChildComponent (m.getNumChildComponents() - 1), &m.assistantPanel);
    EXPECT_TRUE (m.assistantPanel.hasKeyboardFocus (true)) << "the preset arrows' areas took no focus from it";
}
