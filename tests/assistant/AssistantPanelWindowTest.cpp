/*
 * Drives an opened assistant panel with pointer input in a test window and checks that it takes
 * the focus, that its connect text follows hover and press, and that nothing reaches the footer
 * control beneath it. The steps build on each other: the panel opens, its connect button is
 * clicked, and only then is the covered control tried. Messages are dispatched before state is
 * read, so that queued events have arrived.
 */
#include <gtest/gtest.h>

#include "assistant/PanelPixels.h"
#include "processor/PluginProcessor.h"
#include "support/StandInMainWindow.h"
#include "support/TestWindow.h"
#include "support/UiSnapshot.h"
#include "support/VirtualDisplay.h"

using namespace PanelPixels;

WINDOW_TEST (AssistantPanelWindow, AnOpenedPanelHoldsTheFocusLightsItsConnectTextAndBlocksTheControlBeneath)
{
    VorlaneAudioProcessor processor;
    StandInMainWindow owner (processor, 1.0f);
    auto& panel = owner.assistantPanel;
    int entersBeneath = 0, clicksBeneath = 0;
    owner.footerControl.onHover = [&] (bool entered, const juce::String&, int) { entersBeneath += entered ? 1 : 0; };
    owner.footerControl.onClick = [&] { ++clicksBeneath; };
    TestWindow window (owner, owner.getBounds(), owner.getWidth(), owner.getHeight());
    TestWindow::dispatchMessages();

    owner.openAssistant();
    TestWindow::dispatchMessages();
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_TRUE (focused != nullptr && (focused == &panel || panel.isParentOf (focused)))
        << (focused != nullptr ? focused->getName() : "nothing");

    const auto connect = panel.connectButton.getBoundsInParent().getCentre().toFloat();
    window.move (connect);
    TestWindow::dispatchMessages();
    EXPECT_TRUE (panel.connectButton.isOver());
    auto text = strongest (UiSnapshot::withMargin (panel.connectButton, 0, juce::Colours::black));
    EXPECT_TRUE (isNear (text, juce::Colour (AssistantComponent::CustomConnectButton::highlightedColour), 8))
        << describe (text);

    window.press (connect);
    TestWindow::dispatchMessages();
    EXPECT_TRUE (panel.connectButton.isDown());
    text = strongest (UiSnapshot::withMargin (panel.connectButton, 0, juce::Colours::black));
    EXPECT_TRUE (isNear (text, juce::Colour (AssistantComponent::CustomConnectButton::downColour), 8))
        << describe (text);
    window.release (connect);
    TestWindow::dispatchMessages();
    // Press and release at the same point make one click, which must count as one use and must not
    // leave the button toggled on.
    EXPECT_EQ (processor.analytics.numOfAiUse.load(), 1);
    EXPECT_FALSE (panel.connectButton.getToggleState());

    // A layout raises the footer controls; the open panel must still cover them.
    owner.resized();
    const auto beneath = owner.footerControl.getBoundsInParent().getCentre().toFloat();
    // Two different positions make a real movement over the covered control, so it would report an
    // entry if the panel let the pointer through.
    window.move (beneath.translated (-5, 0));
    window.move (beneath);
    TestWindow::dispatchMessages();
    window.click (beneath);
    TestWindow::dispatchMessages();
    EXPECT_EQ (entersBeneath, 0);
    EXPECT_EQ (clicksBeneath, 0);
    EXPECT_FALSE (owner.footerControl.getToggleState());
    EXPECT_TRUE (panel.isVisible());
}
