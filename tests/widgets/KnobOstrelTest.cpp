/*
 * Exercises the knob's dial animation, its clicks and drags, its text entry and its images. The
 * dial sheet carries the frame number as a grey level, so a rendered pixel tells which frame was
 * drawn. One timer of the knob serves both the frame steps and a Command-click waiting to be
 * delivered, so many checks look at its interval or call its callback by hand. Only the test of a
 * held second press runs the real message loop for time to pass, because a late delivery would
 * show up there.
 */
#include <gtest/gtest.h>

#include "support/UiSnapshot.h"
#include "support/ValueControlEvents.h"
#include "widgets/KnobOstrel.h"

namespace
{
// Four distinct colours, so a single sampled pixel tells which of the images was drawn.
const juce::Colour lightsColour (0xffff0000), disengagedColour (0xff0000ff);
const juce::Colour captionColour (0xff00ff00), disengagedCaptionColour (0xffffff00);
const auto command = juce::ModifierKeys (juce::ModifierKeys::commandModifier);

// A dial sheet whose frame i is filled with the grey level i, so a sampled pixel names the frame.
juce::Image numberedDialSheet()
{
    // Frames of 4 x 4 px stacked downwards. The highest index, 242, still fits into one 8-bit grey
    // level, so each frame has its own.
    juce::Image sheet (juce::Image::ARGB, 4, 4 * 243, true);
    for (int frame = 0; frame < 243; ++frame)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                sheet.setPixelAt (x, frame * 4 + y, juce::Colour ((juce::uint8) frame, (juce::uint8) frame,
                                                                  (juce::uint8) frame));
    return sheet;
}

// A knob with its pictures set and a counter for the owner's callback, which captures this object
// and so needs it to stay in place.
struct Knob
{
    KnobOstrel knob { numberedDialSheet(), UiSnapshot::solidImage (8, 242 * 2, lightsColour) };
    ValueControlEvents events { knob };
    int lightsClicks = 0;

    Knob()
    {
        knob.setSize (113, 118);
        knob.setLightsDisengagedImage (UiSnapshot::solidImage (16, 352, disengagedColour));
        knob.setLabelImages (UiSnapshot::solidImage (200, 40, captionColour),
                             UiSnapshot::solidImage (200, 40, disengagedCaptionColour));
        knob.onLightsClicked = [this] { ++lightsClicks; };
    }

    // Notifies synchronously, so the knob has reacted before the call returns.
    void setValue (double value) { knob.slider.setValue (value, juce::sendNotificationSync); }
    // Renders the knob and reads the frame index back from the red channel at the centre of the
    // dial.
    int drawnFrame()
    {
        const auto image = UiSnapshot::of (knob);
        return UiSnapshot::colourAt (image, knob.dialBounds().getCentreX(), knob.dialBounds().getCentreY()).getRed();
    }
    void click (juce::ModifierKeys mods = {})
    {
        knob.mouseDown (events.press ({ 50, 40 }, mods));
        knob.mouseUp (events.release ({ 50, 40 }, false, mods));
    }
    // Steps the timer by hand without waiting and stops early once the knob has stopped it, so a
    // generous count does no harm.
    void ticks (int count)
    {
        for (int i = 0; i < count && knob.isTimerRunning(); ++i)
            knob.timerCallback();
    }
};
} // namespace

TEST (KnobOstrel, ValuesTargetEvenFramesAndTheDrawnFrameFollows)
{
    struct Case
    {
        double value;
        int frame;
    };
    // The frames fit twice the rounded product of 12.1 and the value: 2.5 gives 30.25, so 30 and
    // frame 60. A half goes to the even number: 5 gives 60.5, so 60 and frame 120.
    for (const auto& c : { Case { 5.0, 120 }, Case { 0.0, 0 }, Case { 10.0, 242 }, Case { 0.05, 2 }, Case { 2.5, 60 },
                           Case { 9.99, 242 } })
    {
        Knob k;
        k.setValue (c.value);
        k.ticks (5);
        EXPECT_EQ (k.knob.targetFrame, c.frame) << c.value;
        EXPECT_EQ (k.drawnFrame(), c.frame) << c.value;
    }
}

TEST (KnobOstrel, AMoveShowsItsHalfwayFrameAtOnceAndTheTargetOneTickLater)
{
    Knob k;
    k.setValue (10.0);
    // Halfway from 0 to 242 is 121, but the frame shown is the even 120.
    EXPECT_EQ (k.knob.currentFrame, 120);
    EXPECT_EQ (k.drawnFrame(), 120);
    ASSERT_TRUE (k.knob.isTimerRunning());
    k.knob.timerCallback();
    EXPECT_EQ (k.knob.currentFrame, 242);
    EXPECT_FALSE (k.knob.isTimerRunning());

    // One step has no frame on the way: it shows after one tick.
    Knob small;
    small.setValue (0.05);
    EXPECT_EQ (small.knob.currentFrame, 0);
    // From 0 to 2 there is no even frame in between, and -1 stands for none.
    EXPECT_EQ (small.knob.intermediateFrame, -1);
    small.knob.timerCallback();
    EXPECT_EQ (small.knob.currentFrame, 2);
}

TEST (KnobOstrel, StepsEvery16MsWhileHeldAnd33MsAfter)
{
    Knob k;
    k.knob.mouseDown (k.events.press ({ 50, 40 }));
    // Set while the button is down, so the animation takes the faster interval.
    k.setValue (7.0);
    EXPECT_EQ (k.knob.getTimerInterval(), 16);
    k.knob.mouseUp (k.events.release ({ 50, 40 }, false));
    k.setValue (1.0);
    EXPECT_EQ (k.knob.getTimerInterval(), 33);

    // A value that changes without a press, as automation would do it, uses the slower interval.
    Knob automated;
    automated.setValue (4.0);
    EXPECT_EQ (automated.knob.getTimerInterval(), 33);
}

TEST (KnobOstrel, CommandClickCallsTheOwner230MsLaterUnlessADoubleClickFollowsOrItDragged)
{
    Knob single;
    single.click (command);
    EXPECT_TRUE (single.knob.lightsClickPending);
    // The click waits on the timer so that a second click can still cancel it. The owner has not
    // been called yet.
    EXPECT_EQ (single.knob.getTimerInterval(), 230);
    EXPECT_EQ (single.lightsClicks, 0);
    single.knob.timerCallback();
    EXPECT_EQ (single.lightsClicks, 1);
    EXPECT_FALSE (single.knob.isTimerRunning());

    Knob doubled;
    doubled.click (command);
    doubled.events.wait (100);
    doubled.click (command);
    EXPECT_FALSE (doubled.knob.lightsClickPending);
    EXPECT_TRUE (doubled.knob.valueEditor.isBeingEdited());
    // Any ticks still due belong to the animation and must not deliver the cancelled click.
    doubled.ticks (3);
    EXPECT_EQ (doubled.lightsClicks, 0);

    Knob dragged;
    // Compared after the drag: the modifier must suppress only the click, not the change of value.
    const auto before = dragged.knob.slider.getValue();
    dragged.knob.mouseDown (dragged.events.press ({ 50, 40 }, command));
    dragged.knob.mouseDrag (dragged.events.dragTo ({ 50, 20 }, command));
    dragged.knob.mouseUp (dragged.events.release ({ 50, 20 }, true, command));
    dragged.ticks (5);
    EXPECT_EQ (dragged.lightsClicks, 0);
    EXPECT_NE (dragged.knob.slider.getValue(), before) << "a Command-drag still drags";
}

TEST (KnobOstrel, ACommandDoubleClickWhoseSecondPressIsHeldNeverCallsTheOwner)
{
    // Holds of none, less than and more than the 230 ms delay. At 300 the first click would come
    // due while the button is still down.
    for (const int heldMs : { 0, 100, 300 })
    {
        SCOPED_TRACE (heldMs);
        Knob k;
        k.click (command);
        k.events.wait (50);
        k.knob.mouseDown (k.events.press ({ 50, 40 }, command));
        // The message loop runs while the button is held, so a click still waiting would be delivered.
        ValueControlEvents::dispatch (heldMs);
        k.events.wait (heldMs);
        k.knob.mouseUp (k.events.release ({ 50, 40 }, false, command));
        // Longer than 230 ms, so a click wrongly scheduled again by the release would arrive
        // before the check.
        ValueControlEvents::dispatch (300);
        EXPECT_EQ (k.lightsClicks, 0);
        EXPECT_TRUE (k.knob.valueEditor.isBeingEdited());
    }
}

TEST (KnobOstrel, TwoClicksFarApartInTimeOrPlaceOpenNoEditor)
{
    Knob late;
    late.click();
    // 200 ms is already too long for the pair to count as a double-click.
    late.events.wait (200);
    late.click();
    EXPECT_FALSE (late.knob.valueEditor.isBeingEdited());

    Knob far;
    far.knob.mouseDown (far.events.press ({ 20, 20 }));
    far.knob.mouseUp (far.events.release ({ 20, 20 }, false));
    // No wait comes between the clicks, so only the distance of 8 px keeps them apart.
    far.knob.mouseDown (far.events.press ({ 28, 20 }));
    far.knob.mouseUp (far.events.release ({ 28, 20 }, false));
    EXPECT_FALSE (far.knob.valueEditor.isBeingEdited());
}

TEST (KnobOstrel, TypedValuesAreLimitedAndTextsThatAreNoFiniteNumberChangeNothing)
{
    struct Case
    {
        const char* typed;
        double expected;
    };
    // Spaces around a number are accepted, but a unit after it is not: " 3.2 " gives 3.2 while "
    // 3.2 dB" keeps 4. A finite 12 is limited to 10, whereas infinite results are ignored rather
    // than limited.
    for (const auto& c : { Case { "7.5", 7.5 }, Case { "12", 10.0 }, Case { "abc", 4.0 }, Case { " 3.2 dB", 4.0 }, Case { " 3.2 ", 3.2 },
                           Case { "nan", 4.0 }, Case { "inf", 4.0 }, Case { "-1e999", 4.0 } })
    {
        Knob k;
        k.setValue (4.0);
        k.click();
        k.events.wait (50);
        k.click();
        ASSERT_TRUE (k.knob.valueEditor.isBeingEdited()) << c.typed;
        EXPECT_EQ (k.knob.valueEditor.getText(), "4.00");
        ValueControlEvents::typeAndClose (k.knob.valueEditor, c.typed, juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_FALSE (k.knob.valueEditor.isBeingEdited()) << c.typed;
        EXPECT_NEAR (k.knob.slider.getValue(), c.expected, 1e-9) << c.typed;
        EXPECT_FALSE (k.knob.valueEditor.isVisible());
    }
}

TEST (KnobOstrel, EscapeCommitsTheTextTheEditorOpenedWith)
{
    Knob k;
    k.knob.slider.setRange (0.0, 10.0, 0.0); // as the owner sets it before attaching
    k.setValue (3.14159);
    k.click();
    k.events.wait (50);
    k.click();
    ValueControlEvents::typeAndClose (k.knob.valueEditor, "9", juce::KeyPress (juce::KeyPress::escapeKey));
    // The typed 9 is dropped, but the opening text with two decimals is applied, so 3.14159 ends
    // as 3.14.
    EXPECT_DOUBLE_EQ (k.knob.slider.getValue(), 3.14);
}

TEST (KnobOstrel, EndInteractionClosesTheEditorUnapplied)
{
    Knob k;
    k.knob.slider.setRange (0.0, 10.0, 0.0); // as the owner sets it before attaching
    k.setValue (3.14159);
    k.click();
    k.events.wait (50);
    k.click();
    // Changes the text without a notification, leaving an unconfirmed entry in the editor.
    k.knob.valueEditor.getCurrentTextEditor()->setText ("8", false);
    k.knob.endInteraction();
    EXPECT_FALSE (k.knob.valueEditor.isBeingEdited());
    // All digits survive, unlike with Escape: neither the 8 nor the rounded opening text is
    // applied.
    EXPECT_DOUBLE_EQ (k.knob.slider.getValue(), 3.14159);
}

TEST (KnobOstrel, BypassedItDrawsTheDisengagedLightsAndCaption)
{
    Knob k;
    k.knob.setLabelOffset (0, 360);
    const juce::Point<int> lights (5, 5), captionPoint (20, 95);

    auto image = UiSnapshot::of (k.knob);
    EXPECT_EQ (UiSnapshot::colourAt (image, lights.x, lights.y), lightsColour);
    EXPECT_EQ (UiSnapshot::colourAt (image, captionPoint.x, captionPoint.y), captionColour);

    k.knob.setLightsDisengaged (true);
    // Rendered again after the switch, since the first image keeps the old pixels.
    image = UiSnapshot::of (k.knob);
    EXPECT_EQ (UiSnapshot::colourAt (image, lights.x, lights.y), disengagedColour);
    EXPECT_EQ (UiSnapshot::colourAt (image, captionPoint.x, captionPoint.y), disengagedCaptionColour);
}

TEST (KnobOstrel, HoverExitIsHeldBackWhilePressedAndReportedAfterTheRelease)
{
    Knob k;
    std::vector<std::pair<bool, int>> reports;
    k.knob.onHover = [&] (bool entered, const juce::String&, int code) { reports.push_back ({ entered, code }); };
    k.knob.mouseEnter (k.events.moveWithoutButton ({ 50, 40 }));
    k.knob.mouseDown (k.events.press ({ 50, 40 }));
    // The pointer leaves with the button still down, so the exit is held back and the enter
    // remains the only report.
    k.knob.mouseExit (k.events.dragTo ({ 150, 40 }));
    EXPECT_EQ (reports.size(), 1u);
    k.knob.mouseUp (k.events.release ({ 150, 40 }, true));
    ASSERT_EQ (reports.size(), 2u);
    // The release outside the knob delivers the held exit, with code 2.
    EXPECT_EQ (reports[1], std::make_pair (false, 2));
}

TEST (KnobOstrel, SheetsOnAKnobWithoutThemJumpToTheValuesFrame)
{
    KnobOstrel knob ({}, {});
    knob.setSize (113, 118);
    // Without sheets the knob still draws a plain grey here instead of leaving the area empty.
    EXPECT_EQ (UiSnapshot::colourAt (UiSnapshot::of (knob), 5, 5), juce::Colour (0xff555555));
    knob.slider.setValue (10.0, juce::sendNotificationSync);
    knob.setSpriteSheets (numberedDialSheet(), {});
    // The value was set before the sheet arrived, so the dial goes straight to frame 242, with no
    // halfway frame and no timer.
    EXPECT_EQ (knob.currentFrame, 242);
    EXPECT_FALSE (knob.isTimerRunning());
}
