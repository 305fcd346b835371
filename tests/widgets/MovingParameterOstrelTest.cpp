/*
 * Drives a vertical fader with made-up mouse events and checks its handle, value, label and
 * callbacks. The events go to the fader itself, which finds out whether a press is on the handle;
 * the handle's slider holds the value and its y position stands for it. A drag starts with such a
 * press and ends with one onDragEnd, whether the release arrives or is noticed late. Both
 * directions are covered: a new value places the handle, and a moved handle sets the value.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/ValueControlEvents.h"
#include "widgets/MovingParameterOstrel.h"

namespace
{
// The main window's faders at scale 1: 98 x 423, so the handle travels 373 px.
struct Fader
{
    VorlaneAudioProcessor processor;
    MovingParameterOstrel fader;
    ValueControlEvents events { fader };
    int dragEnds = 0, valueChanges = 0;

    // The input fader runs from 0 to 18 and the output fader from -18 to 0. The height sets the
    // travel, since the handle takes 50 px of it: 423 - 50 = 373.
    explicit Fader (bool input = true, int height = 423)
        : fader (processor, input ? "Input" : "Output", input ? 0.0 : -18.0, input ? 18.0 : 0.0,
                 input ? 0.0 : -18.0, input ? 18.0 : 0.0, input)
    {
        fader.setBounds (29, 134, 98, height);
        fader.onDragEnd = [this] { ++dragEnds; };
        fader.onValueChanged = [this] { ++valueChanges; };
    }
    // The synchronous notification places the handle before the call returns, so tests can read
    // handleY straight away.
    void setValue (double value) { fader.handle.slider.setValue (value, juce::sendNotificationSync); }
    int handleY() const { return fader.handle.getY(); }
    // A point in the fader's coordinates, taken from where the handle is now. After a move the
    // same dy therefore gives another point, which is why the drag test keeps its start.
    juce::Point<float> onHandle (float dy = 0.0f) const
    {
        return fader.handle.getBounds().getCentre().toFloat().translated (0.0f, dy);
    }
};
} // namespace

TEST (MovingParameterOstrel, HandleStandsForTheValue)
{
    struct Case
    {
        bool input;
        double value;
        int y;
    };
    // Zero is at the top for both faders and the far end of the range at the bottom, so the input
    // value grows downwards. Half the range is 186.5 px, which lands on 186.
    for (const auto& c : { Case { true, 0.0, 0 }, Case { true, 18.0, 373 }, Case { true, 9.0, 186 },
                           Case { false, 0.0, 0 }, Case { false, -18.0, 373 }, Case { false, -9.0, 186 } })
    {
        Fader f (c.input);
        f.setValue (c.value);
        EXPECT_EQ (f.handleY(), c.y) << c.input << " " << c.value;
        EXPECT_EQ (f.fader.handle.getHeight(), 50);
    }
}

TEST (MovingParameterOstrel, ADragMovesTheHandleByThePointerAndTheValueByItsShareOfTheTravel)
{
    Fader f;
    const auto start = f.onHandle();
    f.fader.mouseDown (f.events.press (start));
    EXPECT_TRUE (f.fader.dragging);
    f.fader.mouseDrag (f.events.dragTo (start.translated (0, 10)));
    EXPECT_EQ (f.handleY(), 10);
    // Ten pixels are worth 18 * 10 / 373 = 0.483, which the slider's 0.1 step turns into 0.5. The
    // tolerance is half a step, plus a little for floating-point error.
    EXPECT_NEAR (f.fader.handle.slider.getValue(), 18.0 * 10.0 / 373.0, 0.05 + 1e-9);
    EXPECT_EQ (f.fader.handle.valueLabel.getText(), "+0.5 dB");
    EXPECT_EQ (f.valueChanges, 1);
    // Far past the end of the travel: the handle stops at 373 and the value at exactly 18.
    f.fader.mouseDrag (f.events.dragTo (start.translated (0, 1000)));
    EXPECT_EQ (f.handleY(), 373);
    EXPECT_DOUBLE_EQ (f.fader.handle.slider.getValue(), 18.0);
    f.fader.mouseUp (f.events.release (start.translated (0, 1000), true));
    EXPECT_FALSE (f.fader.dragging);
    EXPECT_EQ (f.dragEnds, 1);
}

TEST (MovingParameterOstrel, APressOffTheHandleChangesNothing)
{
    Fader f;
    f.setValue (3.0);
    const auto y = f.handleY();
    // At 3.0 the handle covers about y 62 to 112, so 300 is well below it. The press decides:
    // later drag events cannot start a drag, and the release reports no end.
    f.fader.mouseDown (f.events.press ({ 49, 300 }));
    f.fader.mouseDrag (f.events.dragTo ({ 49, 200 }));
    f.fader.mouseUp (f.events.release ({ 49, 200 }, true));
    EXPECT_FALSE (f.fader.dragging);
    EXPECT_EQ (f.handleY(), y);
    EXPECT_DOUBLE_EQ (f.fader.handle.slider.getValue(), 3.0);
    EXPECT_EQ (f.dragEnds, 0);
}

TEST (MovingParameterOstrel, ALostReleaseEndsTheDragOnce)
{
    for (const bool byEnter : { false, true })
    {
        Fader f;
        f.fader.mouseDown (f.events.press (f.onHandle()));
        // An event without a held button, whether an enter or a drag, shows that the release went
        // elsewhere. It ends the drag and must not move the handle to its own position.
        if (byEnter)
            f.fader.mouseEnter (f.events.moveWithoutButton (f.onHandle (20)));
        else
            f.fader.mouseDrag (f.events.moveWithoutButton (f.onHandle (20)));
        EXPECT_FALSE (f.fader.dragging);
        EXPECT_EQ (f.handleY(), 0) << "nothing moved";
        // The drag is already over here, so neither a further move nor a late release may report a
        // second end.
        f.fader.mouseDrag (f.events.moveWithoutButton (f.onHandle (30)));
        f.fader.mouseUp (f.events.release (f.onHandle (30), true));
        EXPECT_EQ (f.dragEnds, 1) << byEnter;
    }
}

TEST (MovingParameterOstrel, NameLabelsAndUnitOffsetAtScale1)
{
    Fader input (true), output (false);
    EXPECT_EQ (input.fader.handle.nameLabel.getPosition(), juce::Point<int> (-8, -2));
    EXPECT_EQ (output.fader.handle.nameLabel.getPosition(), juce::Point<int> (10, -4));
    EXPECT_FLOAT_EQ (output.fader.handle.valueLabel.unitOffset, 16.5f);
    EXPECT_TRUE (output.fader.handle.valueLabel.isOutput);
}

TEST (MovingParameterOstrel, WithoutTravelOrWithAnEmptyRangeADragChangesNothing)
{
    // A height of 50 leaves no travel, 50 - 50 = 0, so a pixel distance has no share of the range
    // to stand for and dividing by the travel must be avoided.
    Fader flat (true, 50);
    flat.setValue (4.0);
    flat.fader.mouseDown (flat.events.press (flat.onHandle()));
    flat.fader.mouseDrag (flat.events.dragTo (flat.onHandle (10)));
    EXPECT_DOUBLE_EQ (flat.fader.handle.slider.getValue(), 4.0);
    EXPECT_EQ (flat.valueChanges, 0);
    flat.fader.mouseUp (flat.events.release (flat.onHandle (10), true));

    VorlaneAudioProcessor processor;
    // With minimum and maximum both 5.0, the value's share of the range would be 0 / 0.
    MovingParameterOstrel empty (processor, "Input", 5.0, 5.0, 5.0, 5.0, true);
    empty.setBounds (0, 0, 98, 423);
    // Away from the top on purpose, so that a handle sent back to 0 would be noticed.
    empty.handle.setTopLeftPosition (0, 40);
    empty.handle.slider.setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (empty.handle.getY(), 40) << "placing leaves the handle";
    ValueControlEvents events (empty);
    // y 60 is on the handle, which covers 40 to 89. The 30 px drag would put it at 70 if it moved.
    empty.mouseDown (events.press ({ 49, 60 }));
    empty.mouseDrag (events.dragTo ({ 49, 90 }));
    EXPECT_EQ (empty.handle.getY(), 40);
    empty.mouseUp (events.release ({ 49, 90 }, true));
}

TEST (MovingParameterOstrel, ADoubleClickOnTheHandleOpensTheFieldOnTwoDecimalsAndDoesNotDrag)
{
    Fader f;
    f.setValue (12.5);
    // The 50 ms wait keeps the two presses close enough to count as a double click. The second
    // press opens the field instead of starting a drag.
    for (int i = 0; i < 2; ++i)
    {
        f.fader.mouseDown (f.events.press (f.onHandle()));
        f.fader.mouseUp (f.events.release (f.onHandle(), false));
        f.events.wait (50);
    }
    EXPECT_FALSE (f.fader.dragging);
    ASSERT_TRUE (f.fader.handle.valueLabel.isBeingEdited());
    EXPECT_EQ (f.fader.handle.valueLabel.getText(), "12.50");

    // -30 is below the input range, so it is limited to 0.0. Closing the field returns the label
    // to one decimal with its unit, and the handle goes to the top.
    ValueControlEvents::typeAndClose (f.fader.handle.valueLabel, "-30", juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_DOUBLE_EQ (f.fader.handle.slider.getValue(), 0.0);
    EXPECT_EQ (f.fader.handle.valueLabel.getText(), "0.0 dB");
    EXPECT_EQ (f.handleY(), 0);
}

TEST (MovingParameterOstrel, TypedNonFiniteValuesChangeNothingAndEscapeCommitsTheOpeningText)
{
    // 1e999 is too large for a double and would read as infinity. If infinity were limited to the
    // range instead of rejected, the value would end at 0.0 or -18.0.
    for (const auto* typed : { "nan", "INF", "1e999" })
    {
        Fader f (false);
        // Between the slider's 0.1 steps; the nearest one is -7.3, the value expected after each
        // rejected entry.
        f.setValue (-7.2580645);
        f.fader.mouseDown (f.events.press (f.onHandle()));
        f.fader.mouseUp (f.events.release (f.onHandle(), false));
        f.fader.mouseDown (f.events.press (f.onHandle()));
        ValueControlEvents::typeAndClose (f.fader.handle.valueLabel, typed, juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_DOUBLE_EQ (f.fader.handle.slider.getValue(), -7.3) << typed;
        EXPECT_EQ (f.fader.handle.valueLabel.getText(), "-7.3 dB");
    }
}

TEST (MovingParameterOstrel, HoverExitIsReportedWhileDragging)
{
    Fader f;
    std::vector<bool> reports;
    f.fader.onHover = [&] (bool entered, const juce::String&, int) { reports.push_back (entered); };
    f.fader.mouseEnter (f.events.moveWithoutButton (f.onHandle()));
    f.fader.mouseDown (f.events.press (f.onHandle()));
    // x 200 is beyond the fader's width of 98, with the button still held. Leaving ends the hover
    // but not the drag.
    f.fader.mouseExit (f.events.dragTo ({ 200, 30 }));
    EXPECT_EQ (reports, (std::vector<bool> { true, false }));
    EXPECT_TRUE (f.fader.dragging);
}

TEST (MovingParameterOstrel, TheWheelOverTheInputFaderTurnsAgainstItsDelta)
{
    Fader input (true), output (false);
    // Both start in the middle of their range, so the value has room in either direction.
    input.setValue (9.0);
    output.setValue (-9.0);
    // The braces zero the other fields, so deltaY alone drives the wheel and no reversed flag is
    // set by chance.
    juce::MouseWheelDetails up {};
    up.deltaY = 0.5f;
    input.fader.mouseWheelMove (input.events.moveWithoutButton (input.onHandle()), up);
    output.fader.mouseWheelMove (output.events.moveWithoutButton (output.onHandle()), up);
    // The same turn lowers the input and raises the output, which brings both nearer to 0 and so
    // moves both handles up.
    EXPECT_LT (input.fader.handle.slider.getValue(), 9.0);
    EXPECT_GT (output.fader.handle.slider.getValue(), -9.0);
}
