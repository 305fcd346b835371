/*
 * Sends mouse events to overlays that lie above buttons and checks what gets through to the
 * controls beneath. In the first test an overlay passes a press and a release to its target
 * button, and the recorder watches what the parameter attachment makes of them. The other tests
 * put a veil over a small window: hover travels from the veil to the control under the pointer,
 * through that control's onHover and into the tooltip manager, while a click stops at the veil.
 * The hover path is checked once by calling the veil directly and once through a real window.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/GestureRecorder.h"
#include "support/MouseEventBuilder.h"
#include "support/TestWindow.h"
#include "support/VirtualDisplay.h"
#include "widgets/BypassOverlayComponent.h"
#include "widgets/ToggleButton.h"
#include "widgets/TooltipManager.h"
#include "widgets/TooltipOverlayComponent.h"

namespace
{
// Two buttons and a keyed overlay over a drawn area, all reporting to one tooltip layer the way
// the main window routes hover, and the veil over everything.
struct VeiledWindowContent : juce::Component
{
    VeiledWindowContent()
    {
        setBounds (0, 0, 300, 120);
        // The route captures this, so the callbacks may run only while the content lives. They are
        // held by its own members, which go away with it.
        const auto route = [this] (bool entered, const juce::String& key, int)
        {
            if (entered)
                tooltips.showTooltip (key, 0);
            else
                tooltips.hideToolTip (key);
        };
        bypass.tooltipKey = "bypass";
        release.tooltipKey = "release";
        for (auto* button : { &bypass, &release })
        {
            button->onHover = route;
            addAndMakeVisible (*button);
        }
        readout.tooltipKey = "truePeak";
        readout.onHover = route;
        addAndMakeVisible (readout);
        addAndMakeVisible (tooltips);
        addAndMakeVisible (veil);
        veil.setInterceptsMouseClicks (true, true);
        veil.onClick = [this] { ++veilClicks; };
        // The order matters: the tooltips are raised last and so end up above the veil, which
        // would otherwise cover them. The false keeps either call from taking keyboard focus.
        veil.onHoverUpdated = [this] { veil.toFront (false); tooltips.toFront (false); };

        bypass.setBounds (10, 10, 80, 40);
        release.setBounds (110, 10, 80, 40);
        readout.setBounds (210, 10, 80, 40);
        tooltips.setBounds (0, 60, 300, 60);
        // The text area is in the tooltip layer's own coordinates, so it starts at 0, 0 although
        // the layer sits at y 60.
        tooltips.textArea = { 0.0f, 0.0f, 300.0f, 60.0f };
        veil.setBounds (getLocalBounds());
    }

    Widgets::ToggleButton bypass, release;
    TooltipOverlayComponent readout;
    TooltipManager tooltips;
    BypassOverlayComponent veil;
    int veilClicks = 0;
};
} // namespace

TEST (OverlayGestures, APressAndReleaseForwardedToABoundButtonAreOneGesture)
{
    VorlaneAudioProcessor processor;
    juce::Component parent;
    parent.setBounds (0, 0, 100, 50);
    Widgets::ToggleButton button;
    TooltipOverlayComponent overlay;
    parent.addAndMakeVisible (button);
    parent.addAndMakeVisible (overlay);
    button.setBounds (0, 0, 100, 50);
    overlay.setBounds (0, 0, 100, 50);
    overlay.target = &button;
    // The attachment refers to both the parameter tree and the button, so it is declared after
    // them and destroyed before them.
    juce::AudioProcessorValueTreeState::ButtonAttachment attachment (processor.apvts, "globalBypassed", button);
    GestureRecorder gestures (processor);

    overlay.mouseDown (MouseEventBuilder (overlay).at (30, 20).build());
    overlay.mouseUp (MouseEventBuilder (overlay).at (30, 20).build());

    // The whole string is compared, so a second begin, a repeated value or a missing end fails the
    // test.
    EXPECT_EQ (gestures.kindsFor ("globalBypassed"), "begin value end");
    EXPECT_EQ (gestures.valuesFor ("globalBypassed"), std::vector<float> { 1.0f });
    EXPECT_TRUE (button.getToggleState());
}

TEST (OverlayGestures, UnderTheVeilTheTooltipFollowsTheControlUnderThePointer)
{
    VeiledWindowContent content;
    // These are the centres of the three controls: bypass spans x 10 to 90, which gives 50, and y
    // 10 to 50, which gives 30.
    const std::pair<juce::Point<float>, const char*> path[] = {
        { { 50, 30 }, "bypass" }, { { 150, 30 }, "release" }, { { 250, 30 }, "truePeak" }
    };
    for (const auto& [point, key] : path)
    {
        // The veil fills the content from 0, 0, so a point in its coordinates is the same point in
        // the content's.
        content.veil.mouseMove (MouseEventBuilder (content.veil).at (point.x, point.y).build());
        EXPECT_EQ (content.tooltips.currentKey, key);
        EXPECT_TRUE (content.tooltips.shown && ! content.tooltips.fadingOut) << key;
    }
    // The controls end at y 50, so y 100 lies over none of them.
    content.veil.mouseMove (MouseEventBuilder (content.veil).at (200, 100).build());
    EXPECT_TRUE (content.tooltips.fadingOut) << "an empty spot fades the last text";
}

WINDOW_TEST (OverlayWindow, PointerMovesUnderTheVeilShowEachKeyAndAClickReachesOnlyTheVeil)
{
    VeiledWindowContent content;
    TestWindow window (content, content.getBounds(), 300, 120);
    int buttonClicks = 0;
    content.bypass.onClick = [&] { ++buttonClicks; };
    content.release.onClick = [&] { ++buttonClicks; };

    // The last step goes back to bypass at another point, which checks that a key can be shown
    // again after others have replaced it.
    const std::pair<juce::Point<float>, const char*> path[] = {
        { { 50, 30 }, "bypass" }, { { 150, 30 }, "release" }, { { 250, 30 }, "truePeak" }, { { 60, 20 }, "bypass" }
    };
    for (const auto& [point, key] : path)
    {
        window.move (point);
        TestWindow::dispatchMessages (20);
        EXPECT_EQ (content.tooltips.currentKey, key);
        EXPECT_TRUE (content.tooltips.shown && ! content.tooltips.fadingOut) << key;
    }

    // The click lands on the centre of bypass, so if it passed through the veil it would both
    // raise buttonClicks and flip the toggle state.
    window.click ({ 50, 30 });
    TestWindow::dispatchMessages();
    EXPECT_EQ (content.veilClicks, 1);
    EXPECT_EQ (buttonClicks, 0);
    EXPECT_FALSE (content.bypass.getToggleState());
}
