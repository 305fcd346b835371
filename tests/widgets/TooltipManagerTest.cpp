/*
 * Drives a TooltipManager directly and checks both its state fields and the pixels it paints. A
 * layer is laid out, shown or hidden by key, and its fade is advanced by calling the timer
 * callback by hand, so results depend on the number of ticks and not on elapsed time. Snapshots
 * turn the layer into an image whose alpha tells where and how strongly it draws. The markup suite
 * compares the runs built from marked-up texts with a table.
 */
#include <gtest/gtest.h>

#include "support/UiSnapshot.h"
#include "widgets/TooltipManager.h"

namespace
{
// A layer of the main window's size at the given scale, its text area from the layer's origin.
void layOut (TooltipManager& layer, float scale)
{
    layer.setScale (scale);
    layer.setBounds (0, 0, juce::roundToInt (257.5f * scale), juce::roundToInt (60.5f * scale));
    layer.textArea = { 20.25f * scale, 8.25f * scale, 222.75f * scale, 43.5f * scale };
}

void tick (TooltipManager& layer, int times)
{
    for (int i = 0; i < times; ++i)
        layer.timerCallback();
}

// Takes the maximum over the whole image because glyph edges are partly covered and have lower
// alpha, while a pixel wholly inside a stroke carries the layer's opacity. An image without ink
// gives 0.
int brightestAlpha (TooltipManager& layer)
{
    const auto image = UiSnapshot::withMargin (layer, 0);
    int brightest = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            brightest = juce::jmax (brightest, (int) image.getPixelAt (x, y).getAlpha());
    return brightest;
}
} // namespace

TEST (TooltipManager, TakesNoClicksAndPassesThemToTheControlBeneath)
{
    juce::Component parent;
    parent.setBounds (0, 0, 200, 100);
    parent.setVisible (true);
    juce::TextButton beneath;
    TooltipManager layer;
    parent.addAndMakeVisible (beneath);
    parent.addAndMakeVisible (layer);
    beneath.setBounds (parent.getLocalBounds());
    layer.setBounds (parent.getLocalBounds());
    layer.showTooltip ("bypass", 0);

    EXPECT_EQ (parent.getComponentAt (50, 50), &beneath);
}

TEST (TooltipManager, FadesOverSevenTicksAndASecondHideRemovesAtOnce)
{
    TooltipManager layer;
    layOut (layer, 1.0f);
    layer.showTooltip ("bypass", 0);
    layer.hideToolTip ("bypass");
    ASSERT_TRUE (layer.fadingOut);

    // Six ticks must leave something visible and the seventh must clear shown, fadingOut and
    // opacity, which pins the length of the fade from both sides.
    tick (layer, 6);
    EXPECT_TRUE (layer.shown);
    EXPECT_GT (layer.opacity, 0.0f);
    tick (layer, 1);
    EXPECT_FALSE (layer.shown);
    EXPECT_FALSE (layer.fadingOut);
    EXPECT_EQ (layer.opacity, 0.0f);

    layer.showTooltip ("bypass", 0);
    layer.hideToolTip ("bypass");
    tick (layer, 2);
    // Only two of the seven ticks have run here, so the zero opacity comes from this call and not
    // from the fade reaching its end.
    layer.hideAllToolTips();
    EXPECT_FALSE (layer.shown);
    EXPECT_EQ (layer.opacity, 0.0f);
    EXPECT_FALSE (layer.fadingOut);
}

TEST (TooltipManager, ShowingDuringAFadeGivesFullOpacityAtOnce)
{
    for (const juce::String next : { "bypass", "release" })
    {
        TooltipManager layer;
        layOut (layer, 1.0f);
        layer.showTooltip ("bypass", 0);
        layer.hideToolTip ("bypass");
        tick (layer, 3);

        layer.showTooltip (next, 0);
        EXPECT_EQ (layer.opacity, 1.0f) << next;
        EXPECT_FALSE (layer.fadingOut) << next;
        EXPECT_EQ (layer.currentKey, next);
    }
}

TEST (TooltipManager, AHideWithAnotherKeyStillHides)
{
    TooltipManager layer;
    layOut (layer, 1.0f);
    layer.showTooltip ("bypass", 0);
    // The key is not compared with the one on show: hiding "release" starts the fade of "bypass".
    layer.hideToolTip ("release");
    EXPECT_TRUE (layer.fadingOut);
}

TEST (TooltipManager, DrawnAlphaFollowsTheOpacityTickByTick)
{
    TooltipManager layer;
    layOut (layer, 2.0f);
    layer.showTooltip ("bypass", 0);
    EXPECT_NEAR (brightestAlpha (layer), 255, 1);

    layer.hideToolTip ("bypass");
    for (int i = 0; i < 7; ++i)
    {
        tick (layer, 1);
        // An opacity of 0.4, for instance, has to give a brightest alpha of 102; the tolerance of
        // 1 absorbs rounding when the text is blended.
        EXPECT_NEAR (brightestAlpha (layer), juce::roundToInt (layer.opacity * 255.0f), 1) << "tick " << i + 1;
    }
    EXPECT_EQ (brightestAlpha (layer), 0);
}

TEST (TooltipManager, MissingOrEmptyKeysShowThePlaceholder)
{
    EXPECT_EQ (TooltipManager::getTipText ("noSuchKey"), "Tooltip placeholder");
    EXPECT_EQ (TooltipManager::getTipText (""), "Tooltip placeholder");
}

TEST (TooltipManager, ZeroTextAreaDrawsNothing)
{
    for (const auto area : { juce::Rectangle<float> (0, 0, 0, 40), juce::Rectangle<float> (0, 0, 200, 0) })
    {
        TooltipManager layer;
        layOut (layer, 1.0f);
        // Set after layOut, which would overwrite it. One case has no width and the other no
        // height, so each is tried while the other side is positive.
        layer.textArea = area;
        layer.showTooltip ("bypass", 0);
        EXPECT_TRUE (UiSnapshot::isEmpty (UiSnapshot::withMargin (layer, 0)));
    }
}

TEST (TooltipManager, SharedKeysGiveEqualTextsAndNoneSaysCmd)
{
    const std::pair<const char*, const char*> pairs[] = {
        { "threshold", "inputGain" }, { "output", "outputGain" }, { "grMeter", "grLights" }, { "ditherOption", "dither" }
    };
    for (const auto& [a, b] : pairs)
        EXPECT_EQ (TooltipManager::getTipText (a), TooltipManager::getTipText (b)) << a;

    EXPECT_TRUE (TooltipManager::getTipText ("abSwitch").contains ("Hold down **Ctrl** while clicking"));
    for (const auto* key : { "abSwitch", "bypass", "settingsMenu", "presetMenuIcon", "uiColorSwitch" })
        EXPECT_FALSE (TooltipManager::getTipText (key).contains ("Cmd")) << key;
    EXPECT_EQ (TooltipManager::getTipText ("uiColorSwitch"), "Changes the unit base color. Not yet implemented.");
}

TEST (TooltipManager, AScaleChangeWhileShownRebuildsTheText)
{
    TooltipManager layer;
    layOut (layer, 1.0f);
    layer.showTooltip ("release", 0);
    const auto small = UiSnapshot::alphaBounds (UiSnapshot::withMargin (layer, 0), 64);

    // There is no second showTooltip: the new scale alone must lead to larger text at the next
    // paint.
    layOut (layer, 2.0f);
    const auto large = UiSnapshot::alphaBounds (UiSnapshot::withMargin (layer, 0), 64);

    // Stops the test before an empty measurement is used as a divisor. If the text is 30 pixels
    // high at scale 1, the next check accepts 54 to 66.
    ASSERT_FALSE (small.isEmpty());
    EXPECT_NEAR ((double) large.getHeight() / small.getHeight(), 2.0, 0.2);
    EXPECT_EQ (layer.cachedScale, 2.0f);
}

namespace
{
struct Run
{
    juce::String text;
    bool bold;
};

struct MarkupCase
{
    juce::String source;
    std::vector<Run> runs;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MarkupCase. It makes a failing case show its source text.
void PrintTo (const MarkupCase& row, std::ostream* out)
{
    *out << row.source.toStdString();
}
} // namespace

class TooltipMarkup : public ::testing::TestWithParam<MarkupCase> {};

TEST_P (TooltipMarkup, SplitsIntoRegularAndBoldRuns)
{
    TooltipManager layer;
    layOut (layer, 1.0f);
    layer.showTooltip ("bypass", 0);
    UiSnapshot::withMargin (layer, 0); // a paint builds the fonts

    const auto& row = GetParam();
    const auto text = layer.buildAttributedText (row.source, juce::Colours::white);
    ASSERT_EQ (text.getNumAttributes(), (int) row.runs.size());
    for (int i = 0; i < text.getNumAttributes(); ++i)
    {
        const auto& attribute = text.getAttribute (i);
        EXPECT_EQ (text.getText().substring (attribute.range.getStart(), attribute.range.getEnd()), row.runs[(size_t) i].text)
            << "run " << i;
        // Boldness is judged by sharing the typeface object of the layer's boldFont, which is why
        // a paint has to come before the text is built.
        const bool bold = attribute.font.getTypefacePtr() == layer.boldFont.getTypefacePtr();
        EXPECT_EQ (bold, row.runs[(size_t) i].bold) << "run " << i;
    }
    EXPECT_FALSE (text.getText().contains ("*"));
}

// In "**a**b" the first marker opens bold and the second closes it, leaving "a" bold and "b"
// regular. "****" opens and closes at once and still yields one empty bold run. A space inside the
// markers belongs to the bold run, as in "Presets ".
INSTANTIATE_TEST_SUITE_P (
    Texts, TooltipMarkup,
    ::testing::Values (MarkupCase { "**a**b", { { "a", true }, { "b", false } } },
                       MarkupCase { "****", { { "", true } } },
                       // Adjacent runs of one face merge, so an unpaired marker leaves one regular run.
                       MarkupCase { "plain **rest", { { "plain rest", false } } },
                       MarkupCase { "**Presets **can", { { "Presets ", true }, { "can", false } } },
                       MarkupCase { "no markers", { { "no markers", false } } }));


TEST (TooltipManager, ATextWithoutRoomBelowTakesTheNextSmallerFontStepThatFits)
{
    // The main window's layer at scale 1 and its four-line text, in parents with less and less room.
    struct Case
    {
        int parentHeight;
        bool smallerStep;
    };
    // The layer is laid out 61 high, so a parent of 62 leaves one pixel beneath it, while 400
    // leaves 339.
    for (const auto& row : { Case { 400, false }, Case { 62, true } })
    {
        juce::Component parent;
        parent.setSize (300, row.parentHeight);
        TooltipManager layer;
        parent.addAndMakeVisible (layer);
        layer.setScale (1.0f);
        layer.setLayout ({ 0, 0, 258, 61 }, { 20.25f, 8.25f, 222.75f, 43.5f });
        layer.showTooltip ("glimmet", 0);

        EXPECT_EQ (layer.fontPointHeight < TooltipManager::fontPointSteps[0], row.smallerStep) << row.parentHeight;
        EXPECT_LE (layer.getBottom(), row.parentHeight);
        // The margin of 20 makes ink outside the layer visible in the image; subtracting it maps
        // image pixel (20, 20) back to the layer's (0, 0).
        const auto ink = UiSnapshot::alphaBounds (UiSnapshot::withMargin (layer, 20)) - juce::Point<int> (20, 20);
        EXPECT_TRUE (layer.getLocalBounds().contains (ink)) << ink.toString();
    }
}
