/*
 * Tests the test helpers themselves against results known beforehand. The samplers measure
 * pictures of a given size, the event builder is read back field by field, and the gesture
 * recorder listens to a real processor's parameters. Where a helper has to report a failure,
 * gtest-spi catches it and turns it into a pass. The display tests start and stop a real server,
 * and the window test runs its body on such a display.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/GestureRecorder.h"
#include "support/MouseEventBuilder.h"
#include "support/TestWindow.h"
#include "support/UiSnapshot.h"
#include "support/VirtualDisplay.h"

namespace
{
// Draws one solid picture at a fixed rectangle, part of it outside its own bounds.
struct PictureAt : juce::Component
{
    juce::Rectangle<int> where;
    juce::Image picture = UiSnapshot::solidImage (4, 4, juce::Colours::red);

    void paint (juce::Graphics& g) override
    {
        // Stretches the whole 4 by 4 source over the rectangle; a single colour looks the same at
        // any scale.
        g.drawImage (picture, where.getX(), where.getY(), where.getWidth(), where.getHeight(), 0, 0, 4, 4);
    }
};
} // namespace

TEST (UiSnapshotSamplers, MeasureASolidRectangleExactly)
{
    PictureAt component;
    component.setSize (20, 10);
    component.where = { 3, 2, 5, 6 };
    const auto image = UiSnapshot::of (component);

    EXPECT_EQ (UiSnapshot::alphaBounds (image), juce::Rectangle<int> (3, 2, 5, 6));
    // 5 x 6 = 30 pixels, all opaque red.
    EXPECT_EQ (UiSnapshot::inkOf (image, image.getBounds(), juce::Colours::red), 30);
    EXPECT_EQ (UiSnapshot::inkOf (image, image.getBounds(), juce::Colours::blue), 0);
    EXPECT_EQ (UiSnapshot::colourAt (image, 3, 2), juce::Colours::red);
    // The picture covers columns 3 to 7, so 8 is the first column it leaves untouched.
    EXPECT_TRUE (UiSnapshot::isEmpty (image, { 8, 0, 12, 10 }));
    EXPECT_FALSE (UiSnapshot::isEmpty (image));
}

TEST (UiSnapshotSamplers, MarginShowsDrawingOutsideTheBounds)
{
    PictureAt component;
    component.setSize (6, 6);
    component.where = { -2, -1, 10, 8 };

    // The picture spans columns -2 to 7 and rows -1 to 6: it fills the 6 by 6 snapshot, and the
    // overhang is lost.
    EXPECT_EQ (UiSnapshot::alphaBounds (UiSnapshot::of (component)), juce::Rectangle<int> (0, 0, 6, 6));
    // With the origin at (5, 5), the corner lands at 5 - 2 = 3 and 5 - 1 = 4, and the 16 by 16
    // image has room for the full 10 by 8.
    EXPECT_EQ (UiSnapshot::alphaBounds (UiSnapshot::withMargin (component, 5)), juce::Rectangle<int> (3, 4, 10, 8));

    // On an opaque background every pixel has full alpha, so alphaBounds would return the whole
    // image; only the difference in colour finds the picture.
    const auto onGrey = UiSnapshot::withMargin (component, 5, juce::Colours::grey);
    EXPECT_EQ (UiSnapshot::inkBounds (onGrey, juce::Colours::grey), juce::Rectangle<int> (3, 4, 10, 8));
}

TEST (UiSnapshotSamplers, ZeroSizedComponentHasNoSnapshotButPaintsWithAMargin)
{
    PictureAt component;
    component.where = { 0, 0, 3, 3 };
    EXPECT_FALSE (UiSnapshot::of (component).isValid());
    EXPECT_EQ (UiSnapshot::alphaBounds (UiSnapshot::withMargin (component, 4)), juce::Rectangle<int> (4, 4, 3, 3));
}

TEST (MouseEventBuilderTest, CarriesEveryFieldGiven)
{
    juce::Component target;
    // Press and event differ in both time and position, so a builder that swapped them would fail
    // below.
    const juce::Time pressed (1000000), now (1000250);
    const auto event = MouseEventBuilder (target)
                           .pressedAt (1, 2)
                           .at (5, 7)
                           .withModifiers (juce::ModifierKeys::ctrlModifier)
                           .clicks (2)
                           .pressedAtTime (pressed)
                           .atTime (now)
                           .dragged (true)
                           .build();
    EXPECT_EQ (event.position, juce::Point<float> (5, 7));
    EXPECT_EQ (event.mouseDownPosition, juce::Point<float> (1, 2));
    // The framework's command key is ctrl on Linux and Windows, so this reads the modifier given
    // above.
    EXPECT_TRUE (event.mods.isCommandDown());
    EXPECT_EQ (event.getNumberOfClicks(), 2);
    EXPECT_EQ (event.eventTime, now);
    EXPECT_EQ (event.mouseDownTime, pressed);
    EXPECT_TRUE (event.mouseWasDraggedSinceMouseDown());
    EXPECT_EQ (event.eventComponent, &target);
}

TEST (GestureRecorderTest, LogsACompleteGesture)
{
    VorlaneAudioProcessor processor;
    GestureRecorder gestures (processor);
    auto* parameter = processor.apvts.getParameter ("globalBypassed");
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (1.0f);
    parameter->endChangeGesture();

    EXPECT_EQ (gestures.kindsFor ("globalBypassed"), "begin value end");
    EXPECT_EQ (gestures.valuesFor ("globalBypassed"), std::vector<float> { 1.0f });
    // A parameter that was never touched has an empty log.
    EXPECT_EQ (gestures.kindsFor ("threshold"), "");
}

TEST (GestureRecorderTest, FailsOnAValueOutsideAGesture)
{
    VorlaneAudioProcessor processor;
    GestureRecorder gestures (processor);
    // The macro passes only if the statement raises exactly one non-fatal failure containing this
    // text.
    EXPECT_NONFATAL_FAILURE (processor.apvts.getParameter ("globalBypassed")->setValueNotifyingHost (1.0f),
                             "outside a change gesture");
}

TEST (GestureRecorderTest, FailsOnABeginInsideOneAndOnAnOpenGesture)
{
    VorlaneAudioProcessor processor;
    auto* parameter = processor.apvts.getParameter ("globalBypassed");
    // The recorder lives inside the statement, so failures from its destructor would be caught as
    // well.
    EXPECT_NONFATAL_FAILURE (
        {
            GestureRecorder gestures (processor);
            parameter->beginChangeGesture();
            parameter->beginChangeGesture();
            parameter->endChangeGesture();
        },
        "begun inside one");
    // Two begins and one end came before; this evens them out once the first recorder is gone.
    parameter->endChangeGesture();
    // The gesture is still open when the block ends, so it is the recorder's destructor that
    // reports it.
    EXPECT_NONFATAL_FAILURE (
        {
            GestureRecorder gestures (processor);
            parameter->beginChangeGesture();
        },
        "never ended");
    parameter->endChangeGesture();
}

TEST (VirtualDisplayTest, StartsAServerOfItsOwnAndStopsIt)
{
    // Declared outside the block so that the path can be checked again after the display is
    // destroyed.
    juce::File socket;
    {
        VirtualDisplay display;
        juce::String error;
        ASSERT_TRUE (display.start (error)) << error;
        ASSERT_TRUE (display.name().startsWith (":"));
        // Display ":7" listens on the socket file X7.
        socket = juce::File ("/tmp/.X11-unix/X" + display.name().substring (1));
        EXPECT_TRUE (socket.exists()) << socket.getFullPathName();
    }
    // The destructor waits for the server process to exit, so no polling is needed here.
    EXPECT_FALSE (socket.exists()) << "the server outlived its display";
}

TEST (VirtualDisplayTest, AMissingServerIsAnErrorNotASkip)
{
    // Copied, because setenv may invalidate the pointer that getenv returned.
    const juce::String path (std::getenv ("PATH"));
    setenv ("PATH", "/nonexistent", 1);
    VirtualDisplay display;
    juce::String error;
    const auto started = display.start (error);
    // Restored straight after the start: the variable belongs to the whole process, and later
    // tests look up programs through it.
    setenv ("PATH", path.toRawUTF8(), 1);
    EXPECT_FALSE (started);
    EXPECT_TRUE (error.contains ("Xvfb")) << error;
}

// The window helpers drive the framework's own mouse and key handling through the peer.
WINDOW_TEST (TestWindowPeer, ClicksAndKeysReachAFrameworkButton)
{
    juce::TextButton button ("press");
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    TestWindow window (button, { 10, 10, 60, 30 });
    // Events go in through the peer, so without one the rest of the test has nothing to drive.
    ASSERT_NE (button.getPeer(), nullptr);

    window.click ({ 20, 20 });
    EXPECT_EQ (clicks, 1);

    window.move ({ 20, 20 });
    window.press ({ 20, 20 });
    // Outside the button, which ends at (70, 40), but still inside the 200 by 120 window.
    window.drag ({ 150, 100 });
    window.release ({ 150, 100 });
    EXPECT_EQ (clicks, 1) << "released outside";

    ASSERT_TRUE (window.focus (button));
    EXPECT_TRUE (window.pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
    // The return key triggers the button by a posted message, so the count changes only when the
    // loop runs.
    TestWindow::dispatchMessages();
    EXPECT_EQ (clicks, 2);
}
