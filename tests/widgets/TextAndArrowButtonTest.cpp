/*
 * Draws four small button types into images and checks them by the extent of their ink and by
 * counts of pixels with an exact colour. State such as pictures, colours, scale and toggle is set
 * directly on the button before a snapshot, so the drawing tests need no message loop; the click
 * tests do, because triggerClick is delivered later. Two tables cover the picture choice of
 * SoftSatModeButton and the picture placement of PresetNavButton. The text tests compare rendered
 * ink instead of font objects.
 */
#include <gtest/gtest.h>

#include "support/UiSnapshot.h"
#include "widgets/InvisibleHitAreaButton.h"
#include "widgets/OneToOneToggleButton.h"
#include "widgets/PresetNavButton.h"
#include "widgets/SoftSatModeButton.h"

namespace
{
// Blank pixels around a button in a snapshot, so that drawing outside its bounds shows up. The
// widest overhang in the tables is 4 px, well within 8.
constexpr int margin = 8;
const juce::Colour selectedPicture { 0xffff0000 };
const juce::Colour unselectedPicture { 0xff0000ff };

struct SoftSatCase
{
    const char* what;
    bool toggledOn;
    bool disengaged;
    juce::Colour expected;
};

void PrintTo (const SoftSatCase& row, std::ostream* out)
{
    *out << row.what;
}
} // namespace

class SoftSatModeButtonLook : public ::testing::TestWithParam<SoftSatCase> {};

TEST_P (SoftSatModeButtonLook, StretchesThePictureOfItsStateOverItsBounds)
{
    const auto& row = GetParam();
    SoftSatModeButton button ("A");
    // The source is 126 x 128 and the button 32 x 33, so the picture has to be scaled by a
    // different factor in each direction to fill it.
    button.onImage = UiSnapshot::solidImage (126, 128, selectedPicture);
    button.offImage = UiSnapshot::solidImage (126, 128, unselectedPicture);
    button.setToggleState (row.toggledOn, juce::dontSendNotification);
    button.disengaged = row.disengaged;
    button.setSize (32, 33);

    const auto image = UiSnapshot::withMargin (button, margin);
    const juce::Rectangle<int> bounds (margin, margin, 32, 33);
    // The first check rules out ink beyond the bounds; the second asks for the exact colour in 32
    // * 33 = 1056 pixels, so a gap or a blended edge fails.
    EXPECT_EQ (UiSnapshot::alphaBounds (image), bounds);
    EXPECT_EQ (UiSnapshot::inkOf (image, bounds, row.expected), 32 * 33);
}

// The four combinations of the two flags. The on picture needs the toggle on and the button not
// disengaged; the other three give the off picture.
INSTANTIATE_TEST_SUITE_P (SoftSatModeButtons, SoftSatModeButtonLook,
                          ::testing::Values (SoftSatCase { "on", true, false, selectedPicture },
                                             SoftSatCase { "on but disengaged", true, true, unselectedPicture },
                                             SoftSatCase { "off", false, false, unselectedPicture },
                                             SoftSatCase { "off and disengaged", false, true, unselectedPicture }));

TEST (SoftSatModeButtonText, DrawsItsTextOnlyWithoutAPicture)
{
    SoftSatModeButton button ("B");
    // Larger glyphs have solid cores. Antialiased edges are blends that an exact colour match does
    // not count, so small text might give too few pixels.
    button.setScale (2.0f);
    button.setSize (40, 30);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_GT (UiSnapshot::inkOf (UiSnapshot::of (button), button.getLocalBounds(), juce::Colours::white), 10);

    button.setToggleState (false, juce::dontSendNotification);
    const auto off = UiSnapshot::of (button);
    // No pure white may remain when off, which tells the grey text apart from a dimmed mixture of
    // both states.
    EXPECT_EQ (UiSnapshot::inkOf (off, button.getLocalBounds(), juce::Colours::white), 0);
    EXPECT_GT (UiSnapshot::inkOf (off, button.getLocalBounds(), juce::Colour (0xff808080)), 10);

    // With neither picture nor text nothing is left, so the button paints no background or frame
    // of its own.
    button.setButtonText ({});
    EXPECT_TRUE (UiSnapshot::isEmpty (UiSnapshot::of (button)));
}

TEST (SoftSatModeButtonText, ZeroWidthWithAPictureDrawsNothingAndNoText)
{
    SoftSatModeButton button ("C");
    // Having a picture is enough to suppress the text, even when the bounds leave no room to draw
    // it.
    button.offImage = UiSnapshot::solidImage (128, 130, unselectedPicture);
    button.setScale (2.0f);
    button.setSize (0, 30);
    // A button of zero width has no pixels of its own; the margin provides some on which stray ink
    // would be seen.
    EXPECT_TRUE (UiSnapshot::isEmpty (UiSnapshot::withMargin (button, margin)));
}

TEST (SoftSatModeButtonHitArea, InsetsOfTheAButtonAtScaleOneLeaveExactlyTheirRectangle)
{
    SoftSatModeButton button ("A");
    button.setSize (32, 32);
    // The order is top, left, bottom, right. That leaves 32 - 6 - 6 = 20 by 32 - 14 - 6 = 12
    // pixels starting at (6, 14).
    button.hitInsets = juce::BorderSize<int> (14, 6, 6, 6);
    const juce::Rectangle<int> clickable (6, 14, 20, 12);
    // From -1 to 32 the loops go one pixel past each side, so points just outside the button are
    // checked as well.
    for (int y = -1; y <= 32; ++y)
        for (int x = -1; x <= 32; ++x)
            EXPECT_EQ (button.hitTest (x, y), clickable.contains (x, y)) << x << ", " << y;

    button.hitInsets = {};
    EXPECT_TRUE (button.hitTest (0, 0));
    EXPECT_TRUE (button.hitTest (31, 31));
}

TEST (SoftSatModeButtonClicks, ClickingNeverTogglesTheButton)
{
    SoftSatModeButton button ("A");
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    for (const auto initial : { false, true })
    {
        button.setToggleState (initial, juce::dontSendNotification);
        // triggerClick posts a message and returns, so the click arrives in the dispatch loop
        // below. The state must stay as set, which leaves changing it to the button's owner.
        button.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (button.getToggleState(), initial);
    }
    EXPECT_EQ (clicks, 2);
}

namespace
{
struct ArrowCase
{
    const char* what;
    int buttonWidth, buttonHeight;
    int drawWidth, drawHeight;
    juce::Rectangle<int> drawn; // in button coordinates
};

void PrintTo (const ArrowCase& row, std::ostream* out)
{
    *out << row.what;
}
} // namespace

class PresetNavButtonLook : public ::testing::TestWithParam<ArrowCase> {};

TEST_P (PresetNavButtonLook, DrawsItsPictureAtTheSetSizeCentred)
{
    const auto& row = GetParam();
    PresetNavButton button ("<");
    button.image = UiSnapshot::solidImage (20, 23, selectedPicture);
    button.imageDrawSize = { row.drawWidth, row.drawHeight };
    button.setSize (row.buttonWidth, row.buttonHeight);

    // A picture larger than the button is drawn past its bounds rather than clipped, which a
    // snapshot without the margin would hide.
    const auto image = UiSnapshot::withMargin (button, margin);
    const auto drawn = row.drawn.translated (margin, margin);
    EXPECT_EQ (UiSnapshot::alphaBounds (image), drawn);
    EXPECT_EQ (UiSnapshot::inkOf (image, drawn, selectedPicture), drawn.getWidth() * drawn.getHeight());
}

// The offset is half the spare space, cut toward zero: (20 - 5) / 2 gives 7 and (10 - 13) / 2
// gives -1. An odd overhang is thus one pixel larger at the right or bottom. A draw size counts
// when both sides are set, so 5 x 0 stretches just like 0 x 0.
INSTANTIATE_TEST_SUITE_P (
    PresetNavButtons, PresetNavButtonLook,
    ::testing::Values (ArrowCase { "fits", 20, 20, 5, 6, { 7, 7, 5, 6 } },
                       // 7 px too wide: -3.5 truncated toward zero.
                       ArrowCase { "seven too wide", 20, 23, 27, 23, { -3, 0, 27, 23 } },
                       ArrowCase { "three too tall", 10, 10, 4, 13, { 3, -1, 4, 13 } },
                       ArrowCase { "no draw size: stretched", 9, 7, 0, 0, { 0, 0, 9, 7 } },
                       ArrowCase { "half a draw size: stretched", 9, 7, 5, 0, { 0, 0, 9, 7 } }));

TEST (PresetNavButtonText, WithoutAPictureDrawsWhiteTextAndTakesTheWholeBounds)
{
    PresetNavButton button (">");
    button.setScale (2.0f);
    button.setSize (30, 40);
    EXPECT_GT (UiSnapshot::inkOf (UiSnapshot::of (button), button.getLocalBounds(), juce::Colours::white), 10);

    // JUCE's stock hitTest returns false once clicks are not intercepted and otherwise does not
    // check the bounds, so these results need the button's own test. Its right and bottom edges
    // are exclusive: 29 is inside a width of 30, and 30 is outside.
    button.setInterceptsMouseClicks (false, false);
    EXPECT_TRUE (button.hitTest (0, 0));
    EXPECT_TRUE (button.hitTest (29, 39));
    EXPECT_FALSE (button.hitTest (30, 39));
    EXPECT_FALSE (button.hitTest (0, -1));
}

TEST (PresetNavButtonText, ZeroSizedWithAPictureDrawsNothing)
{
    PresetNavButton button ("<");
    // No size is ever set, so the bounds are 0 x 0, and without a draw size the picture is
    // stretched into that empty area.
    button.image = UiSnapshot::solidImage (20, 23, selectedPicture);
    EXPECT_TRUE (UiSnapshot::isEmpty (UiSnapshot::withMargin (button, margin)));
}

namespace
{
std::unique_ptr<OneToOneToggleButton> makeOneToOne (float scale)
{
    // Held by pointer because a JUCE component can be neither copied nor moved.
    auto button = std::make_unique<OneToOneToggleButton>();
    button->onColour = juce::Colours::white;
    button->offColour = juce::Colour (0xff8e8e8e);
    // scale is a plain field, so setting it does not touch the fonts. updateFonts must come after
    // it, or the text keeps the size of the earlier scale.
    button->scale = scale;
    button->updateFonts();
    button->setSize (juce::roundToInt (40 * scale), juce::roundToInt (40 * scale));
    return button;
}
} // namespace

TEST (OneToOneToggleButtonLook, DrawsOneToOneInTheStateColourBelowItsOffset)
{
    for (const auto scale : { 0.6f, 1.0f, 2.0f })
    {
        const auto made = makeOneToOne (scale);
        auto& button = *made;
        button.textOffset = (float) Widgets::R (20, scale);
        const auto offset = juce::roundToInt (button.textOffset);

        button.setToggleState (true, juce::dontSendNotification);
        const auto on = UiSnapshot::of (button);
        EXPECT_GT (UiSnapshot::inkOf (on, button.getLocalBounds(), juce::Colours::white), 0) << scale;
        // The offset is the top of the space left for the text, so no ink may start above it: at
        // scale 1.0 that is row 20 of 40.
        EXPECT_GE (UiSnapshot::alphaBounds (on).getY(), offset) << scale;

        button.setToggleState (false, juce::dontSendNotification);
        const auto off = UiSnapshot::of (button);
        EXPECT_EQ (UiSnapshot::inkOf (off, button.getLocalBounds(), juce::Colours::white), 0) << scale;
        EXPECT_GT (UiSnapshot::inkOf (off, button.getLocalBounds(), juce::Colour (0xff8e8e8e)), 0) << scale;

        // Overrides the toggle: the button is on again, yet no white may appear.
        button.forceOffColour = true;
        button.setToggleState (true, juce::dontSendNotification);
        EXPECT_EQ (UiSnapshot::inkOf (UiSnapshot::of (button), button.getLocalBounds(), juce::Colours::white), 0);
    }
}

TEST (OneToOneToggleButtonLook, LabelIgnoresTheButtonTextAndVanishesBelowAnOffsetTallerThanIt)
{
    const auto made = makeOneToOne (1.0f);
    auto& button = *made;
    // The button is still in its initial off state, which is why the ink is counted in the off
    // colour below.
    button.setButtonText ("1:1");
    const auto withItsText = UiSnapshot::of (button);
    button.setButtonText ("MATCH GAIN");
    const auto withOtherText = UiSnapshot::of (button);
    EXPECT_FALSE (UiSnapshot::isEmpty (withItsText));
    // Equal extent and an equal pixel count together show that the same label was drawn, whatever
    // the button text says.
    EXPECT_EQ (UiSnapshot::alphaBounds (withOtherText), UiSnapshot::alphaBounds (withItsText));
    EXPECT_EQ (UiSnapshot::inkOf (withOtherText, withOtherText.getBounds(), juce::Colour (0xff8e8e8e)),
               UiSnapshot::inkOf (withItsText, withItsText.getBounds(), juce::Colour (0xff8e8e8e)));

    // One pixel more than the button's height of 40, so no room is left for the label.
    button.textOffset = 41.0f;
    EXPECT_TRUE (UiSnapshot::isEmpty (UiSnapshot::withMargin (button, margin)));
}

namespace
{
struct TextInk
{
    juce::Rectangle<int> bounds;
    int whitePixels = 0;
};

// The two measures complement each other: the extent changes with size and position, the white
// count with the weight and shape of the glyphs.
TextInk inkOf (juce::Component& button)
{
    const auto image = UiSnapshot::of (button);
    return { UiSnapshot::alphaBounds (image, 128), UiSnapshot::inkOf (image, image.getBounds(), juce::Colours::white) };
}

// The ink of a button as built, then again after its fonts were made for scale 1.0 by a scale change.
template <typename Button>
std::pair<TextInk, TextInk> inkBeforeAndAfterFontsAtOne (Button& button, std::function<void (float)> changeScale)
{
    button.setSize (60, 40);
    button.setToggleState (true, juce::dontSendNotification);
    // Taken before the first scale change, so it shows the font that the constructor chose.
    const auto asBuilt = inkOf (button);
    // Going through 2.0 makes the step to 1.0 a real change. A button that skips an unchanged
    // scale would otherwise keep its first fonts, and the comparison would prove nothing.
    changeScale (2.0f);
    changeScale (1.0f);
    return { asBuilt, inkOf (button) };
}
} // namespace

TEST (TextButtonFonts, TextIsInItsOwnFontFromConstructionOn)
{
    SoftSatModeButton softSat ("B");
    PresetNavButton presetNav (">");
    OneToOneToggleButton oneToOne;
    // The helper switches the button on and counts white, so the on colour has to be white here.
    oneToOne.onColour = juce::Colours::white;
    const std::pair<const char*, std::pair<TextInk, TextInk>> cases[] {
        { "soft saturation type", inkBeforeAndAfterFontsAtOne (softSat, [&] (float s) { softSat.setScale (s); }) },
        { "preset step", inkBeforeAndAfterFontsAtOne (presetNav, [&] (float s) { presetNav.setScale (s); }) },
        { "1:1", inkBeforeAndAfterFontsAtOne (oneToOne, [&] (float s) {
              // This button takes its scale as a field, so the two lines together do what setScale
              // does for the others.
              oneToOne.scale = s;
              oneToOne.updateFonts();
          }) },
    };
    for (const auto& [name, ink] : cases)
    {
        const auto& [asBuilt, atOne] = ink;
        // Guards the comparisons below, since two blank images would also be equal.
        EXPECT_GT (atOne.whitePixels, 10) << name;
        EXPECT_EQ (asBuilt.bounds.toString(), atOne.bounds.toString()) << name;
        EXPECT_EQ (asBuilt.whitePixels, atOne.whitePixels) << name;
    }
}

TEST (InvisibleHitAreaButtonTest, DrawsNothingInAnyStateAndTakesClicks)
{
    InvisibleHitAreaButton button;
    button.setSize (30, 10);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    for (const auto on : { false, true })
    {
        button.setToggleState (on, juce::dontSendNotification);
        EXPECT_TRUE (UiSnapshot::isEmpty (UiSnapshot::of (button)));
    }
    EXPECT_TRUE (button.getName().isEmpty());
    // The last pixel inside 30 x 10. A button that draws nothing must still accept the pointer up
    // to its corner.
    EXPECT_TRUE (button.hitTest (29, 9));
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (clicks, 1);
}
