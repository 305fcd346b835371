/*
 * Drives a real preset window on a display and checks its size, rescaling, closing and the dialogs
 * its browser tracks. Showing, moving and closing finish asynchronously, so the tests let events
 * run and wait for a condition before they check it. Each test builds its own environment and
 * processor, and the window is declared after them so that it goes first.
 */
#include <gtest/gtest.h>

#include "DialogWindowInput.h"
#include "presets/PresetManagerComponentOstrel.h"
#include "presets/PresetWindow.h"
#include "processor/PluginProcessor.h"
#include "PresetTestEnvironment.h"
#include "support/VirtualDisplay.h"

using namespace DialogWindowInput;

namespace
{
// Counts dialog windows across the whole process. The last test expects exactly 3 while the preset
// window is open too, so that window must not count as one.
int dialogWindowsOnDesktop()
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        count += dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)) != nullptr ? 1 : 0;
    return count;
}

// Where the window rests once the window manager has placed and framed it: the same bounds
// over three looks 50 ms apart (a loaded machine may move it for a while after it shows).
juce::Rectangle<int> settledBounds (juce::Component& window)
{
    auto last = window.getBounds();
    // Any movement sets the count back to zero. After 100 looks, about 5 seconds, it gives up and
    // returns the latest bounds even if they still change.
    for (int steady = 0, looks = 0; steady < 3 && looks < 100; ++looks)
    {
        run (50);
        const auto now = window.getBounds();
        steady = now == last ? steady + 1 : 0;
        last = now;
    }
    return last;
}

// The order matters: the processor is built after the folders are redirected and destroyed before
// they are put back.
struct WindowFixture
{
    PresetTestEnvironment environment;
    VorlaneAudioProcessor processor;
};
} // namespace

WINDOW_TEST (PresetWindowOnDisplay, SizeAtEveryEditorScaleAndBeyond)
{
    WindowFixture fixture;
    // Sizes are 520 by 340 times the applied scale, so 0.6 gives 312 by 204. The last two rows ask
    // for scales outside the range: 0.5 is raised to 0.6 and 2.5 is lowered to 2.0.
    const struct
    {
        float requested, applied;
        int width, height;
    } cases[] = { { 0.6f, 0.6f, 312, 204 },  { 0.8f, 0.8f, 416, 272 },  { 1.0f, 1.0f, 520, 340 },
                  { 1.2f, 1.2f, 624, 408 },  { 1.4f, 1.4f, 728, 476 },  { 1.6f, 1.6f, 832, 544 },
                  { 1.8f, 1.8f, 936, 612 },  { 2.0f, 2.0f, 1040, 680 }, { 0.5f, 0.6f, 312, 204 },
                  { 2.5f, 2.0f, 1040, 680 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        PresetWindow window (fixture.processor, c.requested);
        waitFor ([&] { return window.isShowing(); });
        // The window manager may take a while to give the window its size on a loaded machine.
        waitFor ([&] { return window.getWidth() == c.width && window.getHeight() == c.height; });
        EXPECT_EQ (window.getName(), "Preset Manager");
        EXPECT_EQ (window.scale, c.applied);
        EXPECT_EQ (window.presetManagerComponent->scale, c.applied);
        EXPECT_EQ (window.getWidth(), c.width);
        EXPECT_EQ (window.getHeight(), c.height);
        EXPECT_EQ (window.presetManagerComponent->getBounds(), juce::Rectangle<int> (0, 0, c.width, c.height));
        EXPECT_TRUE (window.isAlwaysOnTop());
        EXPECT_FALSE (window.isCurrentlyModal());
    }
}

WINDOW_TEST (PresetWindowOnDisplay, RescaleKeepsTheTopLeftAndTheSameScaleChangesNothing)
{
    WindowFixture fixture;
    PresetWindow window (fixture.processor, 1.0f);
    waitFor ([&] { return window.isShowing(); });
    run (100);
    // Read after the pause, so that the window manager's first placement is not mistaken for a
    // move caused by the rescale.
    const auto topLeft = window.getPosition();

    window.setScale (1.6f);
    run (100);
    // At 1.6 the size is 520 * 1.6 = 832 by 340 * 1.6 = 544, while the corner stays put.
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (topLeft.x, topLeft.y, 832, 544));
    EXPECT_EQ (window.presetManagerComponent->presetListWrapper.getBounds(),
               juce::Rectangle<int> (208, 64, 608, 406));

    const auto before = window.getBounds();
    // This differs from 1.6 by only 0.00005 and must count as the same scale. The bounds alone
    // could not show that, as 520 * 1.60005 still rounds to 832, so the stored scale is compared
    // as well.
    window.setScale (1.60005f);
    run (50);
    EXPECT_EQ (window.getBounds(), before);
    EXPECT_EQ (window.scale, 1.6f);
}

WINDOW_TEST (PresetWindowOnDisplay, CloseButtonHidesAndShowingAgainGivesTheSameWindowInPlace)
{
    WindowFixture fixture;
    PresetWindow window (fixture.processor, 1.0f);
    waitFor ([&] { return window.isShowing(); });
    const auto bounds = settledBounds (window);
    // Kept to prove that hiding and showing reuses the same browser instead of building a new one.
    auto* browser = window.presetManagerComponent;

    // Goes through the native window's close request, the path a click on the close button takes,
    // rather than hiding the window directly.
    window.getPeer()->handleUserClosingWindow();
    EXPECT_TRUE (waitFor ([&] { return ! window.isVisible(); }));

    window.setVisible (true);
    window.toFront (true);
    waitFor ([&] { return window.isShowing(); });
    waitFor ([&] { return window.getBounds() == bounds; });
    EXPECT_EQ (window.getBounds(), bounds);
    EXPECT_EQ (window.presetManagerComponent, browser);
}

WINDOW_TEST (PresetWindowOnDisplay, DialogsOpenWhenTheBrowserGoesAreClosedWithIt)
{
    // The inner block destroys the window while the processor and its folders still exist, so the
    // checks after it see only what the window left behind.
    WindowFixture fixture;
    {
        PresetWindow window (fixture.processor, 1.0f);
        waitFor ([&] { return window.isShowing(); });
        auto* browser = window.presetManagerComponent;

        int results = 0;
        auto* confirmation = new OstrelMessageDialog ("Delete the preset?", "OK", "Cancel", 1.0f);
        confirmation->onResult = [&results] (bool) { ++results; };
        browser->trackDialog (launchOstrelMessageContent (browser, browser->scale, "Preset Manager", confirmation));
        browser->trackDialog (launchPresetNameDialog (browser, browser->scale, "Save Preset",
                                                      new PresetNameDialog ("Warm", "", 1.0f)));
        browser->trackDialog (
            launchOstrelStyledMessageDialog (browser, browser->scale, "Preset Manager", "Preset Saved", "OK"));
        waitFor ([&] { return dialogWindowsOnDesktop() == 3; });
        EXPECT_EQ (browser->numOpenDialogs(), 3);

        // One the user closes is no longer kept.
        pressKey (*juce::Desktop::getInstance().getComponent (juce::Desktop::getInstance().getNumComponents() - 1),
                  juce::KeyPress (juce::KeyPress::escapeKey));
        waitFor ([&] { return browser->numOpenDialogs() == 2; });
        EXPECT_EQ (browser->numOpenDialogs(), 2);
        // The confirmation is still open, so its callback must not have run.
        EXPECT_EQ (results, 0);
    }
    // The window, its browser and every dialog are gone; the delayed focus steps find nothing.
    EXPECT_EQ (dialogWindowsOnDesktop(), 0);
    // Gives delayed callbacks time to run after their windows are gone; the count is then repeated
    // in case one of them brought a dialog back.
    run (400);
    EXPECT_EQ (dialogWindowsOnDesktop(), 0);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
