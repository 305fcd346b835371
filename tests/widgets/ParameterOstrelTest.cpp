/*
 * Checks the text, layout and painting of a fader's handle by building a whole fader and looking
 * at the handle inside it. Values go in through the slider, whose notification updates the value
 * label, and the label is then rendered to an image. The painting tests compare the bounds and the
 * pixel count of the drawn ink, so they depend on relations between two snapshots and not on
 * stored pictures.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/UiSnapshot.h"
#include "widgets/MovingParameterOstrel.h"

namespace
{
// A fader's handle as the fader sets it up, sized and laid out at a scale.
struct Handle
{
    // The processor is declared before the fader because the fader's constructor takes it, and it
    // must also outlive the fader.
    VorlaneAudioProcessor processor;
    MovingParameterOstrel fader;

    explicit Handle (const char* name = "Input", float scale = 1.0f)
        : fader (processor, name, -18.0, 18.0, -18.0, 18.0, true)
    {
        fader.setScale (scale);
        // The size is rounded to whole pixels: at scale 0.6 the width 98 becomes 58.8 and then 59,
        // the label width that the layout test expects.
        fader.setBounds (0, 0, Widgets::R (98.0f, scale), Widgets::R (423.0f, scale));
    }
    ParameterOstrel& handle() { return fader.handle; }

    juce::Image labelShowing (double value)
    {
        // The synchronous notification runs the slider's listeners before setValue returns. With
        // an asynchronous one the snapshot could still show the old text.
        handle().slider.setValue (value, juce::sendNotificationSync);
        return UiSnapshot::of (handle().valueLabel);
    }
};
} // namespace

TEST (ParameterOstrel, DbTexts)
{
    struct Case
    {
        double value;
        int decimals;
        const char* text;
    };
    // A value within a tiny distance of zero gives "0.0 dB" whatever the number of decimals. Any
    // other value keeps the sign it had before rounding, so 0.04 with one decimal becomes "+0.0
    // dB" and -0.04 becomes "-0.0 dB".
    for (const auto& c : { Case { 0.0, 1, "0.0 dB" }, Case { 1e-11, 3, "0.0 dB" }, Case { -1e-11, 0, "0.0 dB" },
                           Case { 3.46, 1, "+3.5 dB" }, Case { -12.0, 1, "-12.0 dB" }, Case { -0.04, 1, "-0.0 dB" },
                           Case { 0.04, 1, "+0.0 dB" }, Case { 12.5, 2, "+12.50 dB" }, Case { -3.0, 0, "-3 dB" } })
        EXPECT_EQ (ParameterOstrel::dbText (c.value, c.decimals), c.text) << c.value;
}

// The text itself keeps the minus, as DbTexts shows, so it is the label's painting that has to
// leave it out.
TEST (ParameterOstrel, MinusZeroIsDrawnAsZero)
{
    Handle h;
    auto& label = h.handle().valueLabel;
    label.setText (ParameterOstrel::dbText (-0.04, 1), juce::dontSendNotification);
    const auto minusZero = UiSnapshot::of (label);
    label.setText ("0.0 dB", juce::dontSendNotification);
    const auto zero = UiSnapshot::of (label);
    EXPECT_EQ (UiSnapshot::alphaBounds (minusZero), UiSnapshot::alphaBounds (zero));
    // Equal bounds could still hold different glyphs, so the amount of white ink is compared as
    // well.
    EXPECT_EQ (UiSnapshot::inkOf (minusZero, minusZero.getBounds(), juce::Colours::white),
               UiSnapshot::inkOf (zero, zero.getBounds(), juce::Colours::white));
}

TEST (ParameterOstrel, LayoutOfTheValueAndNameLabels)
{
    struct Case
    {
        float scale;
        juce::Rectangle<int> valueLabel;
        int nameHeight;
    };
    // The small layout is not a plain multiple of the large one: 20 * 0.6 would be 12, but the
    // value label stays 16 high, and the name height 23 * 0.6 = 13.8 ends up as 13.
    for (const auto& c : { Case { 1.0f, { 0, 23, 98, 20 }, 23 }, Case { 0.6f, { 0, 11, 59, 16 }, 13 } })
    {
        Handle h ("Other", c.scale);
        EXPECT_EQ (h.handle().valueLabel.getBounds(), c.valueLabel) << c.scale;
        EXPECT_EQ (h.handle().nameLabel.getHeight(), c.nameHeight) << c.scale;
    }
}

TEST (ParameterOstrel, OutputKeepsTheUnitInPlaceWhileTheNumberGrowsLeft)
{
    Handle h ("Output");
    const auto three = UiSnapshot::alphaBounds (h.labelShowing (-3.0));
    const auto twelve = UiSnapshot::alphaBounds (h.labelShowing (-12.5));
    EXPECT_NEAR (three.getRight(), twelve.getRight(), 1) << "the unit ends at one x";
    // The extra digit of -12.5 has to take its room on the left, since the right edge is held
    // within one pixel.
    EXPECT_LT (twelve.getX(), three.getX() - 3);

    // A fader with another name serves as the contrast: its text is centred, so a wider number
    // also pushes the unit to the right.
    Handle centred ("Input");
    const auto centredThree = UiSnapshot::alphaBounds (centred.labelShowing (-3.0));
    const auto centredTwelve = UiSnapshot::alphaBounds (centred.labelShowing (-12.5));
    EXPECT_GT (centredTwelve.getRight(), centredThree.getRight() + 2) << "centred pairs move both ends";
}

TEST (ParameterOstrel, ATooNarrowLabelShrinksBothFontsForItsPaintOnly)
{
    Handle h;
    auto& label = h.handle().valueLabel;
    // The heights are kept to show that painting leaves the label's fonts alone. If the reduced
    // size were stored, the label would stay small after it became wide again.
    const auto numberHeight = label.numberFont.getHeight(), unitHeight = label.unitFont.getHeight();
    h.handle().slider.setValue (-12.5, juce::sendNotificationSync);
    const auto wide = UiSnapshot::alphaBounds (UiSnapshot::of (label));

    label.setSize (40, label.getHeight());
    const auto narrow = UiSnapshot::of (label);
    const auto ink = UiSnapshot::alphaBounds (narrow);
    EXPECT_FALSE (ink.isEmpty());
    EXPECT_TRUE (narrow.getBounds().contains (ink));
    EXPECT_LT (ink.getWidth(), wide.getWidth());
    // A width below the full 40 leaves at least one empty pixel column, which tells shrunken text
    // from text cut off at both sides.
    EXPECT_LT (ink.getWidth(), 40);
    EXPECT_EQ (label.numberFont.getHeight(), numberHeight);
    EXPECT_EQ (label.unitFont.getHeight(), unitHeight);
}
