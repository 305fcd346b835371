/*
 * Checks the message dialog, the preset name dialog and the button and window look they are shown
 * with. Geometry tests build a dialog per scale and compare its own size and its children's bounds
 * with a table; paint tests render into an image and sample pixels chosen to miss text or to hit a
 * corner. Scales outside 0.6 to 2.0 are limited to that range, which is why the tables include
 * values beyond it. No dialog has to be opened on screen, but a triggered click needs the message
 * loop to run before its effect can be seen.
 */
#include <gtest/gtest.h>

#include "presets/PresetNameDialog.h"
#include "support/UiSnapshot.h"

namespace
{
using Rect = juce::Rectangle<int>;

// One row of expected results: dialog is the size with its origin at zero, and the other
// rectangles are relative to the dialog.
struct MessageDialogGeometry
{
    float scale;
    Rect dialog, pane, cancel, ok;
};

struct NameDialogGeometry
{
    float scale;
    Rect dialog, nameLabel, nameField, authorLabel, authorField, cancel, ok;
};

// Local bounds start at (0, 0), so the comparison does not depend on where the dialog is placed.
Rect sizeOf (juce::Component& component)
{
    return component.getLocalBounds();
}
} // namespace

TEST (OstrelMessageDialog, LaysOutItsPaneAndButtonsAtEachScale)
{
    // The outer rows show the limits: 0.4 acts as 0.6, giving 437 * 0.6 = 262, and 2.5 acts as 2,
    // giving 874. At scale 1, OK ends 10 from the right and bottom edges (307 + 120 = 427, 125 +
    // 30 = 155), and Cancel ends 10 before OK starts.
    const MessageDialogGeometry cases[] = {
        { 0.4f, { 0, 0, 262, 99 }, { 6, 6, 250, 63 }, { 106, 75, 72, 18 }, { 184, 75, 72, 18 } },
        { 1.0f, { 0, 0, 437, 165 }, { 10, 10, 417, 105 }, { 177, 125, 120, 30 }, { 307, 125, 120, 30 } },
        { 2.5f, { 0, 0, 874, 330 }, { 20, 20, 834, 210 }, { 354, 250, 240, 60 }, { 614, 250, 240, 60 } },
    };
    for (const auto& expected : cases)
    {
        SCOPED_TRACE (expected.scale);
        OstrelMessageDialog dialog ("Saved.", "OK", "Cancel", expected.scale);
        EXPECT_EQ (sizeOf (dialog), expected.dialog);
        EXPECT_EQ (dialog.messagePane.getBounds(), expected.pane);
        EXPECT_EQ (dialog.cancelButton.getBounds(), expected.cancel);
        EXPECT_EQ (dialog.okButton.getBounds(), expected.ok);
    }
}

TEST (OstrelMessageDialog, WithoutCancelTextHasOnlyOkAtTheBottomRight)
{
    OstrelMessageDialog dialog ("Saved.", "OK", {}, 1.0f);
    EXPECT_FALSE (dialog.hasCancelButton);
    // Without a cancel text the button object still exists but is never added to the dialog. OK
    // keeps the place it has beside a Cancel button.
    EXPECT_EQ (dialog.cancelButton.getParentComponent(), nullptr);
    EXPECT_TRUE (dialog.okButton.isVisible());
    EXPECT_EQ (dialog.okButton.getBounds(), Rect (307, 125, 120, 30));

    // Cancel is not listened to: clicking it reports nothing.
    int results = 0;
    dialog.onResult = [&] (bool) { ++results; };
    dialog.cancelButton.triggerClick();
    // triggerClick posts a message instead of calling back at once. Without running the loop the
    // count would be zero whatever the dialog did.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (results, 0);
}

TEST (OstrelMessageDialog, OneLineIsCentredAndATallMessageStartsAtTheTop)
{
    OstrelMessageDialog shortMessage ("Preset Saved", "OK", {}, 1.0f);
    const auto shortImage = UiSnapshot::withMargin (shortMessage.messagePane, 0, juce::Colour (0xff1e1e1e));
    const auto ink = UiSnapshot::inkBounds (shortImage, juce::Colour (0xff1e1e1e));
    ASSERT_FALSE (ink.isEmpty());
    // The pane is 417 by 105, so the ink should centre near (208, 52). The tolerance of 3 allows
    // for letter shapes, which do not fill their line evenly.
    EXPECT_NEAR (ink.getCentreY(), 105 / 2, 3);
    EXPECT_NEAR (ink.getCentreX(), 417 / 2, 3);

    juce::String longText;
    for (int line = 0; line < 20; ++line)
        longText << "A line of a long message that wraps onto many lines of the pane. ";
    OstrelMessageDialog tall (longText, "OK", {}, 1.0f);
    // Centring text taller than the pane would give a negative top and cut off the first lines, so
    // the top is held at zero.
    EXPECT_EQ (tall.messagePane.textTop(), 0.0f);
    const auto tallImage = UiSnapshot::withMargin (tall.messagePane, 0, juce::Colour (0xff1e1e1e));
    EXPECT_LE (UiSnapshot::inkBounds (tallImage, juce::Colour (0xff1e1e1e)).getY(), 3);
}

TEST (DialogTextButton, FillsNormalOverAndDownAndClampsItsScale)
{
    // The empty caption leaves the centre free of letters, so the sample at (60, 15) reads the
    // fill itself.
    DialogTextButton button ("");
    button.setSize (120, 30);
    const struct
    {
        juce::Button::ButtonState state;
        juce::uint32 fill;
    } cases[] = { { juce::Button::buttonNormal, 0xff2f2f2f },
                  { juce::Button::buttonOver, 0xff383838 },
                  { juce::Button::buttonDown, 0xff272727 } };
    for (const auto& c : cases)
    {
        button.setState (c.state);
        const auto image = UiSnapshot::withMargin (button, 0);
        EXPECT_EQ (UiSnapshot::colourAt (image, 60, 15).getARGB(), c.fill);
        // Corner radius 3: the very corner is left out.
        EXPECT_LT (UiSnapshot::colourAt (image, 0, 0).getAlpha(), 0x80);
    }

    button.setScale (0.1f);
    EXPECT_EQ (button.getScale(), 0.6f);
    button.setScale (3.0f);
    EXPECT_EQ (button.getScale(), 2.0f);
}

TEST (DialogWindowLookAndFeel, CloseButtonOfANonNativeTitleBar)
{
    // Title bar 28 high at (0, 0) of a 300 wide window; never below 8 x 8.
    EXPECT_EQ (DialogWindowLookAndFeel::closeButtonBounds (0, 0, 300, 28, 1.0f), Rect (284, 9, 10, 10));
    EXPECT_EQ (DialogWindowLookAndFeel::closeButtonBounds (0, 0, 300, 28, 0.6f), Rect (288, 10, 8, 8));
    EXPECT_EQ (DialogWindowLookAndFeel::closeButtonBounds (0, 0, 300, 28, 2.0f), Rect (268, 4, 20, 20));

    // The look places a window's own close button so and hides the other two.
    DialogWindowLookAndFeel look;
    juce::DocumentWindow window ("Window", juce::Colour (0xff1e1e1e), juce::DocumentWindow::allButtons, false);
    window.setLookAndFeel (&look);
    window.setUsingNativeTitleBar (false);
    window.setTitleBarHeight (28);
    window.setBounds (0, 0, 300, 200);
    const auto bar = window.getTitleBarArea();
    // The checks that follow dereference the button, so the test stops here if the window has
    // none.
    ASSERT_NE (window.getCloseButton(), nullptr);
    EXPECT_EQ (window.getCloseButton()->getName(), "close");
    EXPECT_EQ (window.getCloseButton()->getBounds(),
               Rect (bar.getRight() - 16, bar.getY() + 9, 10, 10));
    EXPECT_FALSE (window.getMinimiseButton()->isVisible());
    EXPECT_FALSE (window.getMaximiseButton()->isVisible());
    // JUCE expects a LookAndFeel to have no users left when it is destroyed, so the window is
    // detached from it first.
    window.setLookAndFeel (nullptr);
}

TEST (DialogWindowLookAndFeel, CornerRadiusNeverExceedsHalfTheShorterSide)
{
    const struct
    {
        float width, height, scale, radius;
    } cases[] = { { 300, 20, 2.0f, 10.0f }, { 300, 200, 1.0f, 12.0f }, { 300, 200, 0.4f, 7.2f },
                  { 300, 200, 2.5f, 24.0f }, { 30, 300, 2.0f, 15.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (DialogWindowLookAndFeel::cornerRadius (c.width, c.height, c.scale), c.radius);
}

TEST (DialogWindowLookAndFeel, DrawnTitleBarWindowHasRoundedCorners)
{
    DialogWindowLookAndFeel look;
    juce::DocumentWindow window ("Window", juce::Colour (0xff1e1e1e), juce::DocumentWindow::closeButton, false);
    window.setUsingNativeTitleBar (false);
    juce::Image image (juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g (image);
        look.fillResizableWindowBackground (g, 100, 60, {}, window);
    }
    // The corner pixel stays transparent, while (12, 0), where a radius of 12 meets the straight
    // top edge, is already filled.
    EXPECT_EQ (UiSnapshot::colourAt (image, 0, 0).getAlpha(), 0);
    EXPECT_EQ (UiSnapshot::colourAt (image, 50, 30).getARGB(), 0xff1e1e1eu);
    EXPECT_EQ (UiSnapshot::colourAt (image, 12, 0).getARGB(), 0xff1e1e1eu);
}

TEST (DialogWindowLookAndFeel, PopupMenuLookAndColours)
{
    DialogWindowLookAndFeel look;
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff2f2f2fu);
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xff3f3f3fu);
    EXPECT_EQ (look.findColour (juce::DocumentWindow::textColourId).getARGB(), 0xffffffffu);
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getHeight(), 17.0f);

    juce::Image image (juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g (image);
        look.drawPopupMenuBackground (g, 40, 30);
    }
    // The outermost pixel shows the border colour and the middle shows the menu's background
    // colour.
    EXPECT_EQ (UiSnapshot::colourAt (image, 0, 0).getARGB(), 0xff424242u);
    EXPECT_EQ (UiSnapshot::colourAt (image, 20, 15).getARGB(), 0xff2f2f2fu);
}

TEST (PresetNameDialog, LaysOutItsFormAndButtonsAtEachScale)
{
    // Fields sit directly under their labels: 25 + 19 = 44, and the author label follows the name
    // field after a gap of 7 (44 + 22 + 7 = 73). Rounding comes after scaling, so the values at 2
    // are not simply doubled: a field 22 high becomes 45, and x goes from 38 to 77. Scale 0.5 is
    // laid out as 0.6.
    const NameDialogGeometry cases[] = {
        { 0.5f, { 0, 0, 262, 113 }, { 23, 15, 216, 11 }, { 23, 26, 216, 14 }, { 23, 44, 216, 11 },
          { 23, 55, 216, 14 }, { 106, 89, 72, 18 }, { 184, 89, 72, 18 } },
        { 1.0f, { 0, 0, 437, 188 }, { 38, 25, 360, 19 }, { 38, 44, 360, 22 }, { 38, 73, 360, 19 },
          { 38, 92, 360, 22 }, { 177, 148, 120, 30 }, { 307, 148, 120, 30 } },
        { 2.0f, { 0, 0, 874, 375 }, { 77, 50, 720, 38 }, { 77, 88, 720, 45 }, { 77, 147, 720, 38 },
          { 77, 185, 720, 45 }, { 354, 295, 240, 60 }, { 614, 295, 240, 60 } },
    };
    for (const auto& expected : cases)
    {
        SCOPED_TRACE (expected.scale);
        PresetNameDialog dialog ("Warm Master", "Ana", expected.scale);
        EXPECT_EQ (sizeOf (dialog), expected.dialog);
        EXPECT_EQ (dialog.nameLabel.getBounds(), expected.nameLabel);
        EXPECT_EQ (dialog.nameEditor.getBounds(), expected.nameField);
        EXPECT_EQ (dialog.authorLabel.getBounds(), expected.authorLabel);
        EXPECT_EQ (dialog.authorEditor.getBounds(), expected.authorField);
        EXPECT_EQ (dialog.cancelButton.getBounds(), expected.cancel);
        EXPECT_EQ (dialog.okButton.getBounds(), expected.ok);
    }
}

TEST (PresetNameDialog, StartsWithTheGivenTextsAndOnlyTheNameFieldTakesFocus)
{
    PresetNameDialog dialog ("Warm Master", "Ana", 1.0f);
    EXPECT_EQ (dialog.nameEditor.getText(), "Warm Master");
    EXPECT_EQ (dialog.authorEditor.getText(), "Ana");
    // The whole name, 11 characters, starts selected, so typing replaces it.
    EXPECT_EQ (dialog.nameEditor.getHighlightedRegion(), juce::Range<int> (0, 11));
    EXPECT_TRUE (dialog.nameEditor.getWantsKeyboardFocus());
    // The casts give the buttons and labels one common pointer type, which the braced list needs.
    for (juce::Component* other : { (juce::Component*) &dialog.okButton, (juce::Component*) &dialog.cancelButton,
                                    (juce::Component*) &dialog.nameLabel, (juce::Component*) &dialog.authorLabel })
        EXPECT_FALSE (other->getWantsKeyboardFocus());
    EXPECT_FALSE (dialog.nameEditor.isMultiLine());
    EXPECT_FLOAT_EQ (dialog.nameEditor.getFont().getHeight(), 14.0f);
}

TEST (PresetNameDialog, CalloutFontsAreSetByFontHeight)
{
    juce::Font regular, semibold;
    getPresetCalloutDialogFonts (2.5f, regular, semibold);
    // Scale 2.5 is limited to 2, so a base height of 14 gives 28 for both fonts.
    EXPECT_FLOAT_EQ (regular.getHeight(), 28.0f);
    EXPECT_FLOAT_EQ (semibold.getHeight(), 28.0f);
    EXPECT_FLOAT_EQ (regular.getExtraKerningFactor(), -0.0005f);
    // The heights are equal, so the typeface is what sets the semibold font apart from the regular
    // one.
    EXPECT_NE (regular.getTypefacePtr(), semibold.getTypefacePtr());
}
