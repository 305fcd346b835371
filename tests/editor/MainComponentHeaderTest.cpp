/*
 * Opens the editor with chosen settings or parameters and checks what the header, the veil shown
 * while bypassed and the settings panel look like from the start, and how they react to a click.
 * Since the tests are about opening, the fixture opens nothing by itself: each test prepares the
 * processor first and then calls open() or reopenWithSetting(). Clicks are delivered
 * synchronously, so results can be read at once; the last test alone runs the message loop.
 */
#include <gtest/gtest.h>

#include "OpenedEditor.h"
#include "support/GestureRecorder.h"
#include "support/MouseEventBuilder.h"
#include "support/UiSnapshot.h"

namespace
{
// A click as the button's own click handling delivers it, at once: the state flips, then the
// listeners and the attachment hear it.
void clickToggle (juce::Button& button)
{
    button.setToggleState (! button.getToggleState(), juce::sendNotificationSync);
}

// Stands in for a listener such as the window, to tell a real click from a silent change of the
// toggle state. The test has to remove it before it goes out of scope, because the button keeps a
// plain pointer to it.
struct ClickCounter : juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};

// White pixels of the tooltips icon drawn at its picture's own size.
int whiteInkOfTooltipsIcon (TooltipsToggleButton& icon)
{
    icon.setBounds (0, 0, 29, 41);
    icon.iconScale = 4.0f;
    // On a black ground with no margin, each white pixel counted belongs to the icon itself.
    const auto image = UiSnapshot::withMargin (icon, 0, juce::Colours::black);
    return UiSnapshot::inkOf (image, image.getBounds(), juce::Colours::white);
}
} // namespace

class MainComponentHeader : public ::testing::Test, public OpenedEditor
{
protected:
    SettingsStore& settings() { return *processor->analytics.getSettings(); }

    void reopenWithSetting (const char* key, const char* value)
    {
        // The old window goes first and the new one comes last, because the setting has to be in
        // place when the window reads it at opening. The processor and its parameters live on
        // through this.
        editor.reset();
        if (value == nullptr)
            settings().removeValue (key);
        else
            settings().setValue (key, value);
        open();
    }
};

// A missing key means on, while a key with any other text, even "TRUE" or "1", means off.
TEST_F (MainComponentHeader, TooltipsIconStartsOnOnlyForTheExactWordTrue)
{
    struct Case
    {
        const char* stored; // nullptr: no key
        bool on;
    };
    for (const auto& row : { Case { "true", true }, Case { "TRUE", false }, Case { "1", false },
                             Case { "false", false }, Case { "", false }, Case { nullptr, true } })
    {
        SCOPED_TRACE (row.stored == nullptr ? "missing" : row.stored);
        reopenWithSetting (SettingsKeys::tooltipsEnabled, row.stored);
        EXPECT_EQ (main().tooltipsButton.getToggleState(), row.on);
    }
    EXPECT_TRUE (MainComponentOstrel::tooltipsEnabledForSetting (nullptr)) << "no settings file";
}

TEST_F (MainComponentHeader, TooltipsIconIsLitWhileTooltipsAreOn)
{
    open();
    auto& icon = main().tooltipsButton;
    icon.setToggleState (true, juce::dontSendNotification);
    const int litInk = whiteInkOfTooltipsIcon (icon);
    icon.setToggleState (false, juce::dontSendNotification);
    const int unlitInk = whiteInkOfTooltipsIcon (icon);
    // The exact amount of ink is left open; the lit icon needs a clear number of white pixels and
    // the unlit one none.
    EXPECT_GT (litInk, 50);
    EXPECT_EQ (unlitInk, 0);
}

TEST_F (MainComponentHeader, OpeningWhileBypassedShowsTheVeilAndOneClickOnItEndsBypassInOneGesture)
{
    hostSets ("globalBypassed", 1.0f);
    open();
    auto& veil = main().bypassOverlay;
    ASSERT_TRUE (veil.isVisible());
    bool interceptsSelf = false, interceptsChildren = false;
    veil.getInterceptsMouseClicks (interceptsSelf, interceptsChildren);
    EXPECT_TRUE (interceptsSelf && interceptsChildren);
    EXPECT_TRUE (main().bypassButton.getToggleState());

    GestureRecorder gestures (*processor);
    // Listens on the bypass icon although the press goes to the veil, to show that the veil works
    // through the icon and not past it.
    ClickCounter windowHears;
    main().bypassButton.addListener (&windowHears);
    veil.mouseDown (MouseEventBuilder (veil).at (400.0f, 300.0f).build());
    main().bypassButton.removeListener (&windowHears);

    EXPECT_EQ (gestures.kindsFor ("globalBypassed"), "begin value end");
    EXPECT_LT (parameter ("globalBypassed").getValue(), 0.5f);
    EXPECT_FALSE (main().bypassButton.getToggleState());
    EXPECT_EQ (windowHears.clicks, 1) << "the window hears the click as from the bypass icon";
    EXPECT_FALSE (veil.isVisible());
    veil.getInterceptsMouseClicks (interceptsSelf, interceptsChildren);
    EXPECT_FALSE (interceptsSelf || interceptsChildren);
}

TEST_F (MainComponentHeader, OpeningUnbypassedLeavesTheVeilHiddenAndClickThrough)
{
    open();
    // Both start as true, so the expected false can come only from the call.
    bool interceptsSelf = true, interceptsChildren = true;
    main().bypassOverlay.getInterceptsMouseClicks (interceptsSelf, interceptsChildren);
    EXPECT_FALSE (main().bypassOverlay.isVisible());
    EXPECT_FALSE (interceptsSelf || interceptsChildren);
}

TEST_F (MainComponentHeader, HideDriveLevelStoredOnHidesItsHoverAreaFromTheStartAndTheOptionShowsItAgain)
{
    reopenWithSetting (SettingsKeys::hideDriveLevelOn, "true");
    EXPECT_TRUE (main().hideDriveLevel);
    // Goes through all areas, to show that the option hides the drive meter's area and leaves the
    // others visible.
    for (int k = 0; k < MainComponentOstrel::numTooltipOverlays; ++k)
        EXPECT_EQ (main().tooltipOverlays[(size_t) k].isVisible(), k != MainComponentOstrel::driveMeterOverlay) << k;

    clickToggle (main().settingsPanel->hideDriveLevelToggle);
    EXPECT_FALSE (main().hideDriveLevel);
    EXPECT_TRUE (main().tooltipOverlays[MainComponentOstrel::driveMeterOverlay].isVisible());

    reopenWithSetting (SettingsKeys::hideDriveLevelOn, "false");
    EXPECT_FALSE (main().hideDriveLevel);
    EXPECT_TRUE (main().tooltipOverlays[MainComponentOstrel::driveMeterOverlay].isVisible());
}

TEST_F (MainComponentHeader, CloseButtonHidesThePanelAndTurnsTheSettingsIconOffWithoutAClick)
{
    open();
    auto& panel = *main().settingsPanel;
    EXPECT_FALSE (panel.isVisible()) << "hidden at opening";
    // The open panel is set up by hand and without notification, so the window's click handler has
    // no part in the starting state.
    main().settingsButton.setToggleState (true, juce::dontSendNotification);
    panel.setVisible (true);

    ClickCounter windowHears;
    main().settingsButton.addListener (&windowHears);
    // The panel's listener method is called directly with its close button. The icon then has to
    // go off silently, since a notified change would be heard as another click on it.
    panel.buttonClicked (&panel.closeButton);
    main().settingsButton.removeListener (&windowHears);

    EXPECT_FALSE (panel.isVisible());
    EXPECT_FALSE (main().settingsButton.getToggleState());
    EXPECT_EQ (windowHears.clicks, 0);
}

TEST_F (MainComponentHeader, SettingsPanelOptionsReachTheProcessorAndTheEmblem)
{
    // This option lives in the processor and is set before the window opens, so the panel has to
    // take it over. The slow lights go the other way, from the settings to the processor.
    processor->maxOversamplingOffline.store (true);
    reopenWithSetting (SettingsKeys::slowDownLightsOn, "true");
    auto& panel = *main().settingsPanel;
    EXPECT_TRUE (processor->slowDownLights.load()) << "the stored option is applied at opening";
    EXPECT_TRUE (panel.maxOversamplingOfflineToggle.getToggleState()) << "the processor's flag wins";
    EXPECT_FALSE (main().gainReductionGlimmet.animationStopped);

    clickToggle (panel.slowDownLightsToggle);
    EXPECT_FALSE (processor->slowDownLights.load());
    clickToggle (panel.maxOversamplingOfflineToggle);
    EXPECT_FALSE (processor->maxOversamplingOffline.load());
    clickToggle (panel.stopGlimmetAnimationToggle);
    EXPECT_TRUE (main().gainReductionGlimmet.animationStopped);
}

TEST_F (MainComponentHeader, AVeilRefreshPostedByAWindowThatIsGoneDoesNothing)
{
    hostSets ("globalBypassed", 1.0f);
    open();
    // The press ends the bypass and leaves a posted refresh behind. The window is destroyed before
    // the loop runs, so the refresh has to notice that its window is gone; the test passes if
    // nothing crashes.
    main().bypassOverlay.mouseDown (MouseEventBuilder (main().bypassOverlay).at (10.0f, 10.0f).build());
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    SUCCEED();
}
