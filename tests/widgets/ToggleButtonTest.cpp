/*
 * Checks the toggle button, the fonts it uses and the padded image button. The toggle's look is
 * tested by giving its two states distinct colours, rendering it and counting the ink of each
 * colour in the whole button or in one half of it. Its state tests send clicks through the message
 * loop and follow which font is in place after a change of scale. The image button is measured by
 * where its picture lands once the padding has been taken off each side.
 */
#include <gtest/gtest.h>

#include "support/UiSnapshot.h"
#include "widgets/PaddedImageButton.h"
#include "widgets/ToggleButton.h"

namespace
{
// Pure red and pure green share no colour channel, so a half covered edge pixel of one cannot be
// mistaken for the other.
const juce::Colour onInk { 0xffff0000 };
const juce::Colour offInk { 0xff00ff00 };

std::unique_ptr<Widgets::ToggleButton> makeToggle (const juce::String& text, bool on)
{
    auto button = std::make_unique<Widgets::ToggleButton>();
    button->setButtonText (text);
    button->onColour = onInk;
    button->offColour = offInk;
    button->setScale (2.0f);
    button->setToggleState (on, juce::dontSendNotification);
    button->setSize (240, 40);
    return button;
}

// Each call renders the component again, so a property changed between two calls shows in the next
// count.
int inkIn (juce::Component& component, juce::Rectangle<int> area, juce::Colour colour)
{
    return UiSnapshot::inkOf (UiSnapshot::of (component), area, colour);
}

// The halves meet at x 120 in the 240 wide button from makeToggle. In the on/off mode the label
// falls in the left half and the state word in the right, so these must change along with that
// size.
const juce::Rectangle<int> leftHalf { 0, 0, 120, 40 };
const juce::Rectangle<int> rightHalf { 120, 0, 120, 40 };
} // namespace

TEST (ToggleButtonLook, PlainModeDrawsTheTextInTheStateColour)
{
    for (const auto on : { false, true })
    {
        const auto button = makeToggle ("MATCH GAIN", on);
        EXPECT_GT (inkIn (*button, button->getLocalBounds(), on ? onInk : offInk), 20) << on;
        EXPECT_EQ (inkIn (*button, button->getLocalBounds(), on ? offInk : onInk), 0) << on;

        button->forceOffColour = true;
        EXPECT_EQ (inkIn (*button, button->getLocalBounds(), onInk), 0) << on;
        EXPECT_GT (inkIn (*button, button->getLocalBounds(), offInk), 20) << on;
    }
}

TEST (ToggleButtonLook, OnOffModeKeepsTheLabelInTheOnColourAndColoursOnlyTheStateWord)
{
    struct Row
    {
        bool on, forceOff;
        juce::Colour stateWord;
    };
    // The third row is on but forced to the off colour, which must reach the state word and leave
    // the label as it is.
    for (const auto row : { Row { true, false, onInk }, Row { false, false, offInk }, Row { true, true, offInk } })
    {
        const auto button = makeToggle ("TIPS", row.on);
        button->showOnOffText = true;
        button->forceOffColour = row.forceOff;
        EXPECT_GT (inkIn (*button, leftHalf, onInk), 20);
        EXPECT_EQ (inkIn (*button, leftHalf, offInk), 0);
        EXPECT_GT (inkIn (*button, rightHalf, row.stateWord), 10);
        EXPECT_EQ (inkIn (*button, rightHalf, row.stateWord == onInk ? offInk : onInk), 0);
    }
}

TEST (ToggleButtonLook, TextStartsBelowTheOffsetAndVanishesWhenItIsTallerThanTheButton)
{
    const auto button = makeToggle ("MATCH GAIN", true);
    button->justification = juce::Justification::centredTop;
    button->textOffset = 20.4f;
    // The offset of 20.4 may be rounded down to a whole pixel, so 20 is the lowest row accepted.
    EXPECT_GE (UiSnapshot::alphaBounds (UiSnapshot::of (*button)).getY(), 20);

    // The button is 40 high, so 41 leaves no space for text. Both drawing modes are tried, and the
    // margin would show text that had slipped out below.
    button->textOffset = 41.0f;
    EXPECT_TRUE (UiSnapshot::isEmpty (UiSnapshot::withMargin (*button, 10)));
    button->showOnOffText = true;
    EXPECT_TRUE (UiSnapshot::isEmpty (UiSnapshot::withMargin (*button, 10)));
}

// No hover callback is set, so a click that called it unchecked would fail here. The first click
// turns the fresh button on and the second turns it off again.
TEST (ToggleButtonState, ClicksFlipTheStateAlsoWithoutAHoverCallback)
{
    Widgets::ToggleButton button;
    EXPECT_EQ (button.getButtonText(), "Toggle");
    EXPECT_EQ (button.getName(), "Toggle");
    for (const auto expected : { true, false })
    {
        button.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (button.getToggleState(), expected);
    }
}

TEST (ToggleButtonState, SetScaleInstallsInterTightOnlyWhenTheScaleChanges)
{
    Widgets::ToggleButton button;
    const auto interTight = Widgets::makeFont (EmbeddedFonts::Face::interTightRegular, 12.0f);
    EXPECT_EQ (button.font.getTypefaceName(), interTight.getTypefaceName());
    EXPECT_NEAR (button.font.getHeightInPoints(), 12.0f, 0.01f);

    const auto ownersFont = Widgets::makeFont (EmbeddedFonts::Face::rethinkSansBold, 30.0f);
    button.font = ownersFont;
    // The scale is already 1, so this call changes nothing and the owner's font survives. An owner
    // with its own font has to set it again after a real change of scale, which replaces it with
    // Inter Tight at 12 * 1.6 = 19.2 points.
    button.setScale (1.0f);
    EXPECT_EQ (button.font, ownersFont);

    button.setScale (1.6f);
    EXPECT_EQ (button.scale, 1.6f);
    EXPECT_EQ (button.font.getTypefaceName(), interTight.getTypefaceName());
    EXPECT_NEAR (button.font.getHeightInPoints(), 12.0f * 1.6f, 0.01f);
}

TEST (WidgetFonts, MakeTheEmbeddedFaceAtAPointHeightWithKerning)
{
    const auto font = Widgets::makeFont (EmbeddedFonts::Face::alteHaasGroteskRegular, 11.0f, -0.002f);
    EXPECT_EQ (font.getTypefaceName(), EmbeddedFonts::get (EmbeddedFonts::Face::alteHaasGroteskRegular)->getName());
    EXPECT_NEAR (font.getHeightInPoints(), 11.0f, 0.01f);
    EXPECT_LT (font.getHeightInPoints(), font.getHeight()) << "the point height is the em size, not the line height";
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), -0.002f);
}

TEST (PaddedImageButtonLook, DrawsItsImageInsetByThePadding)
{
    PaddedImageButton button;
    const auto picture = UiSnapshot::solidImage (44, 44, juce::Colours::white);
    // The first false stops setImages from resizing the button to the picture, and the next two
    // arguments let the picture be rescaled with its proportions kept.
    button.setImages (false, true, true, picture, 1.0f, {}, picture, 1.0f, {}, picture, 1.0f, {}, 0.0f);
    button.setSize (45, 45);
    button.padding = 15;
    const auto image = UiSnapshot::withMargin (button, 5);
    // The padding leaves 45 - 2 * 15 = 15 pixels each way. The picture starts at 20 because the
    // snapshot's margin of 5 comes before the padding of 15.
    EXPECT_EQ (UiSnapshot::alphaBounds (image, 128), juce::Rectangle<int> (20, 20, 15, 15));
}

TEST (PaddedImageButtonLook, PaddingOfHalfTheWidthDrawsNothingYetTheWholeButtonTakesClicks)
{
    // In a 30 pixel button these paddings leave 0, -2 and -50 pixels, so both an empty and a
    // negative picture area are covered.
    for (const auto padding : { 15, 16, 40 })
    {
        PaddedImageButton button;
        button.useCloseIcon();
        button.setSize (30, 30);
        button.padding = padding;
        EXPECT_TRUE (UiSnapshot::isEmpty (UiSnapshot::withMargin (button, 5))) << padding;
        for (const auto point : { juce::Point<int> (0, 0), { 29, 29 }, { 15, 15 }, { 0, 29 } })
            EXPECT_TRUE (static_cast<juce::Component&> (button).hitTest (point.x, point.y))
                << padding << " at " << point.toString();
    }
}

TEST (PaddedImageButtonLook, CloseIconIsTheEmbedded44By44PictureFromTheImageCache)
{
    const auto icon = PaddedImageButton::closeIcon();
    ASSERT_TRUE (icon.isValid());
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (44, 44));
    // Comparing the pixel data pointers shows that both images share one block of memory, which
    // equal sizes alone would not prove.
    EXPECT_EQ (icon.getPixelData(), PaddedImageButton::closeIcon().getPixelData()) << "one cached decode";

    PaddedImageButton button;
    button.useCloseIcon();
    button.setSize (45, 45);
    button.padding = 15;
    EXPECT_FALSE (UiSnapshot::isEmpty (UiSnapshot::of (button)));
    // The top 15 rows belong to the padding and must stay empty, even though the icon is drawn
    // further down.
    EXPECT_TRUE (UiSnapshot::isEmpty (UiSnapshot::of (button), { 0, 0, 45, 15 }));
}
