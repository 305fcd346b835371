/*
 * Drives the footer's number field with built mouse events and typed text, and checks the slider
 * value, the label text and the drawn colours. Field sets the control up in two ways: stereo link
 * draws its caption and number itself, while release leaves the number to its owner. Clicks, drags
 * and double-clicks are made from plain presses and releases, so the field's own recognition of
 * them is what gets tested. The waits between them matter, because two close clicks open the text
 * entry while a single one starts a timer.
 */
#include <gtest/gtest.h>

#include "support/UiSnapshot.h"
#include "support/ValueControlEvents.h"
#include "widgets/FooterParameterOstrel.h"

namespace
{
const juce::Colour accent (0xff5b69c9);

// The main window's two fields at scale 1, on continuous ranges as their attachments set them.
struct Field
{
    FooterParameterOstrel field;
    // Built from field, which must therefore be declared before it.
    ValueControlEvents events { field };

    static std::unique_ptr<Field> stereoLink (double value)
    {
        auto f = std::make_unique<Field>();
        auto& field = f->field;
        field.nameText = "STEREO LINK ";
        field.unitSuffix = "%";
        field.useCustomColours = true;
        field.zeroColour = field.activeColour = juce::Colours::white;
        // A share of the range: 0.125 of 0 to 100 is 12.5, the change for one full dragSpan of 14
        // px.
        field.dragFactor = 0.125f;
        field.decimals = 0;
        field.slider.setRange (0.0, 100.0, 0.0);
        field.slider.setValue (value, juce::dontSendNotification);
        field.dragSpan = Widgets::R (13.5f, 1.0f);
        field.setBounds (0, 0, 160, 20);
        field.resized();
        return f;
    }
    static std::unique_ptr<Field> release (double value)
    {
        auto f = std::make_unique<Field>();
        auto& field = f->field;
        field.nameText = {};
        // With the number drawn by the owner, the label is hidden and serves only as the text
        // entry.
        field.ownerDrawsValue = true;
        field.decimals = 1;
        field.dragFactor = 0.0078125f;
        field.valueLabel.setVisible (false);
        field.slider.setRange (0.0, 10.0, 0.0);
        field.slider.setValue (value, juce::dontSendNotification);
        field.setBounds (0, 0, 40, 20);
        field.resized();
        return f;
    }

    // One press, one drag event and a release at the end point. A negative dy moves up and raises
    // the value.
    void dragBy (int dy)
    {
        field.mouseDown (events.press ({ 30, 10 }));
        field.mouseDrag (events.dragTo ({ 30, 10.0f + (float) dy }));
        field.mouseUp (events.release ({ 30, 10.0f + (float) dy }, true));
    }
    void click (juce::Point<float> at)
    {
        field.mouseDown (events.press (at));
        field.mouseUp (events.release (at, false));
    }
    // No mouseDoubleClick is sent: the field has to pair the two clicks by itself from their time
    // and place.
    void doubleClick (juce::Point<float> at)
    {
        click (at);
        events.wait (60);
        click (at);
    }
    double value() const { return field.slider.getValue(); }
};
} // namespace

TEST (FooterParameterOstrel, DragsMoveTheValueByTheirSpan)
{
    struct Case
    {
        bool stereoLink;
        double start;
        int dy;
        double expected;
    };
    // A 14 px drag moves stereo link by 12.5, so 50 becomes 62.5 and 95 stops at 100 instead of
    // 107.5. For release, 20 px moves 0.78125, so 2 becomes 2.78125 and 9.5 stops at 10.
    for (const auto& c : { Case { true, 50.0, -14, 62.5 }, Case { true, 50.0, 14, 37.5 }, Case { true, 95.0, -14, 100.0 },
                           Case { true, 5.0, 14, 0.0 }, Case { false, 2.0, -20, 2.78125 },
                           Case { false, 2.0, 20, 1.21875 }, Case { false, 9.5, -20, 10.0 } })
    {
        auto f = c.stereoLink ? Field::stereoLink (c.start) : Field::release (c.start);
        // Checks the span first, because the expected values hold only for these pixel distances.
        ASSERT_EQ (f->field.dragSpan, c.stereoLink ? 14 : 0) << "round (13.5) at scale 1";
        f->dragBy (c.dy);
        EXPECT_DOUBLE_EQ (f->value(), c.expected) << c.stereoLink << " " << c.start << " " << c.dy;
    }
}

TEST (FooterParameterOstrel, WholeNumbersRoundHalvesToEven)
{
    auto f = Field::stereoLink (12.5);
    // The slider already holds 12.5 and sends nothing for an unchanged value. The step to
    // 12.5000001 and back forces a real change, so the label is written anew from exactly 12.5.
    f->field.slider.setValue (12.5, juce::sendNotificationSync);
    f->field.slider.setValue (12.5000001, juce::sendNotificationSync);
    f->field.slider.setValue (12.5, juce::sendNotificationSync);
    EXPECT_EQ (f->field.valueLabel.getText(), "12");
    // 12.5 gives 12 and 13.5 gives 14: a half goes to the even neighbour, where rounding up would
    // show 13 for the first.
    f->field.slider.setValue (13.5, juce::sendNotificationSync);
    EXPECT_EQ (f->field.valueLabel.getText(), "14");
}

TEST (FooterParameterOstrel, StereoLinkDrawsCaptionNumberAndSuffixOnOneLine)
{
    auto f = Field::stereoLink (37.0);
    // The number starts where the measured caption ends, which puts both on one line without
    // overlap.
    EXPECT_EQ (f->field.valueLabel.getX(), juce::roundToInt (f->field.nameWidth));
    EXPECT_EQ (f->field.valueLabel.getText(), "37");
    const auto image = UiSnapshot::of (f->field);
    const auto caption = juce::Rectangle<int> (0, 0, f->field.valueLabel.getX(), 20);
    const auto number = f->field.valueLabel.getBounds();
    EXPECT_GT (UiSnapshot::inkOf (image, caption, juce::Colours::white), 10);
    EXPECT_GT (UiSnapshot::inkOf (image, number, juce::Colours::white), 10);
    // Both custom colours are white, so the accent must not appear although 37 is far from zero.
    EXPECT_EQ (UiSnapshot::inkOf (image, image.getBounds(), accent), 0);
}

TEST (FooterParameterOstrel, APlainFieldIsWhiteNearZeroAndAccentOtherwise)
{
    struct Case
    {
        double value;
        bool accented;
    };
    // The limit is 0.01 on either side of zero and belongs to white: 0.01 is white, 0.011 is
    // accented.
    for (const auto& c : { Case { 0.01, false }, Case { -0.01, false }, Case { 0.011, true }, Case { 0.0, false },
                           Case { 5.0, true } })
    {
        FooterParameterOstrel field;
        // Three decimals let 0.011 show as a value distinct from 0.01.
        field.decimals = 3;
        field.slider.setRange (-10.0, 10.0, 0.0);
        field.slider.setValue (c.value, juce::sendNotificationSync);
        field.setBounds (0, 0, 80, 20);
        field.resized();
        const auto image = UiSnapshot::of (field);
        const auto accentInk = UiSnapshot::inkOf (image, image.getBounds(), accent, 30, 160);
        const auto whiteInk = UiSnapshot::inkOf (image, image.getBounds(), juce::Colours::white, 30, 160);
        EXPECT_EQ (accentInk > 0, c.accented) << c.value;
        EXPECT_EQ (whiteInk > 0, ! c.accented) << c.value;
    }
}

TEST (FooterParameterOstrel, ADoubleClickOnTheCaptionOpensTwoDecimalsOnTheNumberTheShownText)
{
    auto caption = Field::stereoLink (37.0);
    caption->doubleClick ({ 10, 10 });
    ASSERT_TRUE (caption->field.valueLabel.isBeingEdited());
    EXPECT_EQ (caption->field.valueLabel.getText(), "37.00");
    EXPECT_FALSE (caption->field.isTimerRunning()) << "the double-click stops the click timer";

    auto number = Field::stereoLink (37.4);
    // Four pixels inside the label, so the press lands on the number and not on the caption.
    number->doubleClick ({ (float) number->field.valueLabel.getX() + 4.0f, 10 });
    ASSERT_TRUE (number->field.valueLabel.isBeingEdited());
    EXPECT_EQ (number->field.valueLabel.getText(), "37");
    ValueControlEvents::closeWith (number->field.valueLabel, juce::KeyPress (juce::KeyPress::escapeKey));
    // The entry opened with the shown "37", so even Escape turns 37.4 into 37.
    EXPECT_DOUBLE_EQ (number->value(), 37.0) << "Escape commits the text the entry opened with";
}

TEST (FooterParameterOstrel, TypedTexts)
{
    struct Case
    {
        const char* typed;
        double expected;
    };
    // A number followed by the unit is accepted and 250 is limited to the range's end. Text
    // without a number and non-finite results leave 37; 1e999 is too large for a double and counts
    // as infinite.
    for (const auto& c : { Case { "12.5%", 12.5 }, Case { "letters", 37.0 }, Case { "nan", 37.0 }, Case { "inf", 37.0 },
                           Case { "1e999", 37.0 }, Case { "250", 100.0 } })
    {
        auto f = Field::stereoLink (37.0);
        f->doubleClick ({ 10, 10 });
        ValueControlEvents::typeAndClose (f->field.valueLabel, c.typed, juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_DOUBLE_EQ (f->value(), c.expected) << c.typed;
        // Whatever was typed, the label must return to the formatted value, so a rejected text
        // does not stay visible.
        EXPECT_EQ (f->field.valueLabel.getText(), f->field.valueText()) << c.typed;
    }
}

TEST (FooterParameterOstrel, AClickStartsThe230MsTimerUnlessAnEntryJustClosed)
{
    auto f = Field::stereoLink (37.0);
    f->click ({ 10, 10 });
    EXPECT_EQ (f->field.getTimerInterval(), 230);
    // Called by hand instead of waiting 230 ms. It flips clickToggle and leaves the value alone.
    f->field.timerCallback();
    EXPECT_TRUE (f->field.clickToggle);
    EXPECT_DOUBLE_EQ (f->value(), 37.0);

    // Long enough that the next click is not paired with the earlier one as a double-click.
    f->events.wait (500);
    f->doubleClick ({ 10, 10 });
    ASSERT_TRUE (f->field.valueLabel.isBeingEdited());
    // Closed without running the message loop, so the editor watch cannot tick before the click.
    f->field.valueLabel.hideEditor (false);
    // The editor is gone but the entry still counts as open until the watch notices, and a click
    // in that gap must not start the timer.
    EXPECT_TRUE (f->field.isEditing);
    f->events.wait (500);
    f->click ({ 10, 10 });
    EXPECT_FALSE (f->field.isTimerRunning()) << "the click that ends an entry starts no timer";

    // Runs the message loop in slices of 20 ms, about 2 s at most, until the watch has ended the
    // entry.
    for (int i = 0; i < 100 && f->field.isEditing; ++i)
        ValueControlEvents::dispatch (20);
    ASSERT_FALSE (f->field.isEditing) << "the editor watch ends the entry once the editor is gone";
    f->events.wait (500);
    f->click ({ 10, 10 });
    EXPECT_TRUE (f->field.isTimerRunning()) << "the next click starts it again";
}

TEST (FooterParameterOstrel, TheReleaseFieldShowsItsEditorCentredAndHidesItAfter)
{
    auto f = Field::release (2.0);
    f->doubleClick ({ 20, 10 });
    ASSERT_TRUE (f->field.valueLabel.isBeingEdited());
    EXPECT_TRUE (f->field.valueLabel.isVisible());
    EXPECT_EQ (f->field.valueLabel.getText(), "2.00");
    // The editor takes 36 of the field's 40 px, although the label was hidden before.
    EXPECT_EQ (f->field.valueLabel.getCurrentTextEditor()->getWidth(), 36);
    ValueControlEvents::typeAndClose (f->field.valueLabel, "3.3", juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_DOUBLE_EQ (f->value(), 3.3);
    EXPECT_FALSE (f->field.valueLabel.isVisible());
    // Emptied as well as hidden, since the owner draws the number.
    EXPECT_TRUE (f->field.valueLabel.getText().isEmpty());
}
