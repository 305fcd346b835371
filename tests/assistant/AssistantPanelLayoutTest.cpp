/*
 * Checks where the assistant panel puts its children, how its fonts, shifts and icon padding
 * follow the scale, and which colours its pixels show. Panel builds a processor and a panel of a
 * given scale and width. The layout tests then compare the children with the fixed rectangles of
 * layoutCases, which laidOut matches by position, or with rules that must hold at all eight
 * scales. The drawing tests render the panel or its connect button into an image and judge the
 * pixels. R turns design units into pixels, so widths and sample points grow with the panel.
 */
#include <gtest/gtest.h>

#include <array>

#include "assistant/AssistantComponent.h"
#include "processor/PluginProcessor.h"
#include "assistant/PanelPixels.h"
#include "support/UiSnapshot.h"

namespace
{
using Widgets::R;
using namespace PanelPixels;

// Shared by laidOut and the bounds of each LayoutCase, so a child added to the list needs a
// rectangle at the same position in every row of the table.
constexpr int numLaidOut = 17;

// In the order of the table below: headline, the three rows with their label, connect, status, close.
std::array<juce::Component*, numLaidOut> laidOut (AssistantComponent& panel)
{
    // The position in this list is the only link between a child and its rectangle: bounds[0]
    // belongs to the headline, bounds[15] to the status and bounds[16] to the close button.
    return { &panel.headlineLabel, &panel.aggressivityLabel, &panel.smoothButton, &panel.mediumButton,
             &panel.boldButton, &panel.aggressiveButton, &panel.loudnessLabel, &panel.naturalButton,
             &panel.normalButton, &panel.loudButton, &panel.extremeButton, &panel.tonalLabel,
             &panel.controlledButton, &panel.livelyButton, &panel.connectButton, &panel.infoLabel,
             &panel.closeButton };
}

// One scale and one panel width with the bounds expected there, in whole pixels relative to the
// panel.
struct LayoutCase
{
    float scale;
    // Already in pixels: 498 is 830 x 0.6 and 486 is 810 x 0.6.
    int width;
    // Each entry is x, y, width, height. A narrower panel keeps all sizes and moves the centred
    // children by half the difference: at scale 1 that is (810 - 830) / 2 = -10, so the headline
    // goes from 307 to 297. The close button holds to the right edge instead and moves by the full
    // 20, from 767 to 747, which leaves 18 pixels beside it in both widths.
    std::array<juce::Rectangle<int>, numLaidOut> bounds;
};

// The panel at 830 x s (the column fills it) and in the real window, R(810 s) wide.
const LayoutCase layoutCases[] = {
    // column width, column left 0
    { 0.6f, 498, { { { 184, 54, 129, 17 },
        { 148, 107, 202, 17 },
        { 148, 128, 50, 17 },
        { 200, 128, 49, 17 },
        { 252, 128, 30, 17 },
        { 284, 128, 65, 17 },
        { 148, 173, 202, 17 },
        { 158, 194, 47, 17 },
        { 206, 194, 45, 17 },
        { 254, 194, 34, 17 },
        { 290, 194, 50, 17 },
        { 148, 239, 202, 17 },
        { 199, 258, 62, 17 },
        { 263, 258, 37, 17 },
        { 172, 319, 154, 18 },
        { 124, 338, 250, 22 },
        { 459, 9, 27, 27 } } } },
    // window width, column left -6
    { 0.6f, 486, { { { 178, 54, 129, 17 },
        { 142, 107, 202, 17 },
        { 142, 128, 50, 17 },
        { 194, 128, 49, 17 },
        { 246, 128, 30, 17 },
        { 278, 128, 65, 17 },
        { 142, 173, 202, 17 },
        { 152, 194, 47, 17 },
        { 200, 194, 45, 17 },
        { 248, 194, 34, 17 },
        { 284, 194, 50, 17 },
        { 142, 239, 202, 17 },
        { 193, 258, 62, 17 },
        { 257, 258, 37, 17 },
        { 166, 319, 154, 18 },
        { 118, 338, 250, 22 },
        { 447, 9, 27, 27 } } } },
    // column width, column left 0
    { 1.0f, 830, { { { 307, 90, 215, 28 },
        { 247, 178, 336, 28 },
        { 247, 213, 83, 28 },
        { 334, 213, 82, 28 },
        { 420, 213, 50, 28 },
        { 474, 213, 108, 28 },
        { 247, 288, 336, 28 },
        { 263, 324, 78, 28 },
        { 344, 324, 75, 28 },
        { 423, 324, 56, 28 },
        { 483, 324, 83, 28 },
        { 247, 398, 336, 28 },
        { 331, 430, 103, 28 },
        { 438, 430, 61, 28 },
        { 287, 531, 256, 30 },
        { 207, 564, 416, 37 },
        { 767, 15, 45, 45 } } } },
    // window width, column left -10
    { 1.0f, 810, { { { 297, 90, 215, 28 },
        { 237, 178, 336, 28 },
        { 237, 213, 83, 28 },
        { 324, 213, 82, 28 },
        { 410, 213, 50, 28 },
        { 464, 213, 108, 28 },
        { 237, 288, 336, 28 },
        { 253, 324, 78, 28 },
        { 334, 324, 75, 28 },
        { 413, 324, 56, 28 },
        { 473, 324, 83, 28 },
        { 237, 398, 336, 28 },
        { 321, 430, 103, 28 },
        { 428, 430, 61, 28 },
        { 277, 531, 256, 30 },
        { 197, 564, 416, 37 },
        { 747, 15, 45, 45 } } } },
    // column width, column left 0
    { 2.0f, 1660, { { { 615, 180, 430, 56 },
        { 494, 356, 672, 56 },
        { 494, 426, 166, 56 },
        { 668, 426, 164, 56 },
        { 840, 426, 100, 56 },
        { 948, 426, 216, 56 },
        { 494, 576, 672, 56 },
        { 526, 648, 156, 56 },
        { 688, 648, 150, 56 },
        { 846, 648, 112, 56 },
        { 966, 648, 166, 56 },
        { 494, 797, 672, 56 },
        { 662, 861, 206, 56 },
        { 876, 861, 122, 56 },
        { 574, 1061, 512, 60 },
        { 414, 1128, 832, 74 },
        { 1537, 30, 90, 90 } } } },
    // window width, column left -20
    { 2.0f, 1620, { { { 595, 180, 430, 56 },
        { 474, 356, 672, 56 },
        { 474, 426, 166, 56 },
        { 648, 426, 164, 56 },
        { 820, 426, 100, 56 },
        { 928, 426, 216, 56 },
        { 474, 576, 672, 56 },
        { 506, 648, 156, 56 },
        { 668, 648, 150, 56 },
        { 826, 648, 112, 56 },
        { 946, 648, 166, 56 },
        { 474, 797, 672, 56 },
        { 642, 861, 206, 56 },
        { 856, 861, 122, 56 },
        { 554, 1061, 512, 60 },
        { 394, 1128, 832, 74 },
        { 1497, 30, 90, 90 } } } }
};

// The table has rectangles for 0.6, 1.0 and 2.0 alone. Tests that run over this longer list
// therefore check relations between boxes, texts and fonts instead of fixed numbers.
constexpr float allScales[] = { 0.6f, 0.8f, 1.0f, 1.2f, 1.4f, 1.6f, 1.8f, 2.0f };

// Owns a processor and the panel that refers to it. The processor is declared first, so it is
// built before the panel and destroyed after it.
struct Panel
{
    explicit Panel (float scale, int width)
    {
        // The scale goes first: setBounds triggers the layout when the size leaves zero, and that
        // layout must already run at the wanted scale. At scale 2 the height becomes 670 x 2 =
        // 1340.
        panel.setScale (scale);
        panel.setBounds (0, 0, width, R (670, scale));
    }

    VorlaneAudioProcessor processor;
    AssistantComponent panel { processor };
};

// The ten option buttons, row by row: four for aggressivity, four for loudness, two for tonal.
// Connect and close are left out, so a check over this list can treat its buttons alike. The
// pointers are valid as long as the panel lives.
std::vector<Widgets::ToggleButton*> optionsOf (AssistantComponent& panel)
{
    return { &panel.smoothButton, &panel.mediumButton, &panel.boldButton, &panel.aggressiveButton,
             &panel.naturalButton, &panel.normalButton, &panel.loudButton, &panel.extremeButton,
             &panel.controlledButton, &panel.livelyButton };
}

// A label draws its text inside its border, so the room for text is smaller than the label's
// bounds. The result is in the label's own coordinates; the caller uses its size.
juce::Rectangle<int> insideBorder (const juce::Label& label)
{
    return label.getBorderSize().subtractedFrom (label.getLocalBounds());
}

} // namespace

// The rectangles must match to the pixel. getBounds leaves out a child's transform, so the
// fractional shifts of the headline and the loudness row do not show here and have a test of their
// own.
TEST (AssistantPanelLayout, ChildrenTakeTheRectanglesOfTheTableAtEachScaleAndWidth)
{
    for (const auto& expected : layoutCases)
    {
        Panel owner (expected.scale, expected.width);
        const auto children = laidOut (owner.panel);
        for (size_t i = 0; i < children.size(); ++i)
            EXPECT_EQ (children[i]->getBounds(), expected.bounds[i])
                << children[i]->getName() << " at " << expected.scale << ", width " << expected.width;
    }
}

TEST (AssistantPanelLayout, TheHeadlineAndTheLoudnessRowAreShiftedAndTheCloseIconPaddedAtEachScale)
{
    struct Case
    {
        float scale;
        float headlineShift, loudnessShift;
        int padding;
    };
    for (const auto& expected : { Case { 0.6f, 0.3f, -0.15f, 9 }, Case { 1.0f, 0.5f, -0.25f, 15 },
                                  Case { 2.0f, 1.0f, -0.5f, 30 } })
    {
        Panel owner (expected.scale, R (810, expected.scale));
        auto& panel = owner.panel;
        EXPECT_FLOAT_EQ (panel.headlineLabel.getTransform().getTranslationX(), expected.headlineShift);
        for (auto* option : { &panel.naturalButton, &panel.normalButton, &panel.loudButton, &panel.extremeButton })
            EXPECT_FLOAT_EQ (option->getTransform().getTranslationX(), expected.loudnessShift) << option->getButtonText();
        // One option from each of the other two rows: these must carry no shift.
        for (auto* option : { &panel.smoothButton, &panel.livelyButton })
            EXPECT_TRUE (option->getTransform().isIdentity());
        EXPECT_EQ (panel.closeButton.padding, expected.padding);
    }
}

// Setting the scale the panel already has must not run a layout. The headline gets bounds that no
// layout would give it, so they survive only if none ran. The fonts read at scale 1.0 further down
// are then the ones the constructor chose.
TEST (AssistantPanelLayout, TheSameScaleAgainChangesNothingSoTheConstructorsFontsAreThoseOfScaleOne)
{
    VorlaneAudioProcessor processor;
    AssistantComponent panel (processor);
    panel.setBounds (0, 0, 830, 500);
    panel.headlineLabel.setBounds (1, 2, 3, 4);
    panel.setScale (1.0f);
    EXPECT_EQ (panel.headlineLabel.getBounds(), juce::Rectangle<int> (1, 2, 3, 4)) << "no layout";

    struct Case
    {
        juce::Font font;
        EmbeddedFonts::Face face;
        // Height at scale 1; the check multiplies it by the scale.
        float pointHeight;
        float kerning;
    };
    // Compares against a font built by Widgets::makeFont, so no typeface name is spelled out here.
    // The height scales, 20 points becoming 28 at 1.4, but the kerning does not: JUCE takes the
    // factor relative to the font's height, so it must stay at -0.005 or 0.
    const auto check = [] (const Case& c, float scale, const char* what)
    {
        const auto expected = Widgets::makeFont (c.face, c.pointHeight * scale, c.kerning);
        EXPECT_EQ (c.font.getTypefaceName(), expected.getTypefaceName()) << what;
        EXPECT_EQ (c.font.getTypefaceStyle(), expected.getTypefaceStyle()) << what;
        EXPECT_NEAR (c.font.getHeightInPoints(), c.pointHeight * scale, 0.01f) << what;
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), c.kerning) << what;
    };
    // The order matters: 1.0 is still the constructor's scale, and 1.4 is the first real change,
    // after which each font must have been replaced.
    for (const auto scale : { 1.0f, 1.4f })
    {
        panel.setScale (scale);
        using F = EmbeddedFonts::Face;
        check ({ panel.headlineLabel.getFont(), F::interTightSemiBold, 20.0f, -0.005f }, scale, "headline");
        check ({ panel.loudnessLabel.getFont(), F::interTightSemiBold, 20.0f, -0.005f }, scale, "question");
        check ({ panel.infoLabel.getFont(), F::interTightLight, 13.0f, 0.0f }, scale, "status");
        check ({ panel.connectButton.font, F::interTightLight, 20.0f, -0.005f }, scale, "connect");
        for (auto* option : optionsOf (panel))
            check ({ option->font, F::interTightLight, 20.0f, -0.005f }, scale, option->getButtonText().toRawUTF8());
    }
}

TEST (AssistantPanelLayout, AtEveryScaleEachTextFitsItsBoxAndEveryChildStaysInsideThePanel)
{
    for (const auto scale : allScales)
        for (const auto width : { R (830, scale), R (810, scale) })
        {
            Panel owner (scale, width);
            auto& panel = owner.panel;
            const auto where = "at " + std::to_string (scale) + ", width " + std::to_string (width);

            for (auto* label : { &panel.headlineLabel, &panel.aggressivityLabel, &panel.loudnessLabel,
                                 &panel.tonalLabel, &panel.infoLabel })
            {
                const auto box = insideBorder (*label);
                const auto font = label->getFont();
                // Lines are split at the text's own line breaks and measured unwrapped, so a line
                // the label would have to wrap or squeeze fails. The height needed is the number
                // of lines times the font height.
                auto lines = juce::StringArray::fromLines (label->getText());
                for (const auto& line : lines)
                    EXPECT_LE (font.getStringWidthFloat (line), (float) box.getWidth())
                        << line << " " << where;
                EXPECT_LE ((float) lines.size() * font.getHeight(), (float) box.getHeight())
                    << label->getName() << " " << where;
            }
            for (auto* button : optionsOf (panel))
                EXPECT_LE (button->font.getStringWidthFloat (button->getButtonText()), (float) button->getWidth())
                    << button->getButtonText() << " " << where;
            EXPECT_LE (panel.connectButton.font.getStringWidthFloat (panel.connectButton.getButtonText()),
                       (float) panel.connectButton.getWidth())
                << where;

            // Unlike getBounds, getBoundsInParent includes the transform, so the shifted headline
            // and loudness options are tested where they really appear.
            for (auto* child : panel.getChildren())
                EXPECT_TRUE (panel.getLocalBounds().contains (child->getBoundsInParent()))
                    << child->getName() << " " << child->getBoundsInParent().toString() << " " << where;
        }
}

// The centre of a separator must lie between the right edge of one option and the left edge of the
// next. In the window at scale 1 the first gap runs from 237 + 83 = 320 to 324.
TEST (AssistantPanelLayout, AtEveryScaleEachSeparatorLiesInTheGapBetweenItsTwoOptions)
{
    for (const auto scale : allScales)
    {
        Panel owner (scale, R (810, scale));
        auto& panel = owner.panel;
        // Listed in the order of separatorBoxes. No pair spans two rows, so rows of four, four and
        // two options give 3 + 3 + 1 = 7 pairs.
        const std::pair<juce::Button*, juce::Button*> neighbours[] = {
            { &panel.smoothButton, &panel.mediumButton },   { &panel.mediumButton, &panel.boldButton },
            { &panel.boldButton, &panel.aggressiveButton }, { &panel.naturalButton, &panel.normalButton },
            { &panel.normalButton, &panel.loudButton },     { &panel.loudButton, &panel.extremeButton },
            { &panel.controlledButton, &panel.livelyButton }
        };
        const auto boxes = panel.separatorBoxes();
        // An assertion that ends the test, because the loop below uses the box number as an index
        // into neighbours.
        ASSERT_EQ (boxes.size(), std::size (neighbours));
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            // Both the loudness options and their separators move by the same quarter unit.
            const auto centre = boxes[i].toFloat().getCentreX();
            const auto [left, right] = neighbours[i];
            EXPECT_GE (centre, (float) left->getRight()) << i << " at " << scale;
            EXPECT_LE (centre, (float) right->getX()) << i << " at " << scale;
            EXPECT_EQ (boxes[i].getY(), left->getY());
        }
    }
}

// Before any request the label, the engine's constant and the engine's status message must agree.
// A text with more lines would also need a taller status box.
TEST (AssistantPanelLayout, TheStatusLineStartsWithTheEnginesIdleTextInTwoLines)
{
    VorlaneAudioProcessor processor;
    AssistantComponent panel (processor);
    EXPECT_EQ (panel.infoLabel.getText(), AssistantOstrel::idleText);
    EXPECT_EQ (panel.infoLabel.getText(), processor.assistant.getStatusMessage());
    EXPECT_EQ (juce::StringArray::fromLines (panel.infoLabel.getText()).size(), 2);
    EXPECT_TRUE (panel.infoLabel.getText().contains ("OS version"));
}

// Over a white parent, whatever the veil lets through shows as a grey level, which must be 3 of
// 255 within 1. Texts and separators are judged by the strongest pixel in their box, since their
// antialiased edges are mixed with the dark veil.
TEST (AssistantPanelDrawing, OverAWhiteParentTheVeilTheOptionsTheSeparatorsAndTheStatusShowTheirColours)
{
    // A stroke thinner than a pixel never reaches full strength: small scales are held to less.
    struct Case
    {
        float scale;
        // Lower limits for the red level, which can speak for all three channels because the pixel
        // must also be neutral. The status has an upper limit too, 0x90 + 4 = 148, so a white
        // status text would fail.
        int separatorAtLeast, statusAtLeast;
    };
    for (const auto& c : { Case { 0.6f, 0x99, 0x70 }, Case { 1.0f, 0x99, 0x84 }, Case { 2.0f, 0xe0, 0x84 } })
    {
        Panel owner (c.scale, R (810, c.scale));
        auto& panel = owner.panel;
        const auto image = UiSnapshot::withMargin (panel, 0, juce::Colours::white);
        const auto where = " at " + std::to_string (c.scale);

        // A point that none of the children in the table reaches: in the window at scale 1 the
        // leftmost of them, the status, starts at x = 197.
        const auto veil = UiSnapshot::colourAt (image, R (20, c.scale), R (300, c.scale));
        EXPECT_TRUE (isNear (veil, juce::Colour (3, 3, 3), 1)) << describe (veil) << where;

        const auto selected = juce::Colour (AssistantComponent::selectedColour);
        for (auto* option : optionsOf (panel))
        {
            const auto brightest = strongest (image, option->getBoundsInParent());
            // The expected colour follows the toggle state, so the test does not depend on which
            // options a new panel has selected.
            const auto expected = option->getToggleState() ? selected : juce::Colours::white;
            EXPECT_TRUE (isNear (brightest, expected, 40))
                << option->getButtonText() << " " << describe (brightest) << where;
        }
        for (const auto& box : panel.separatorBoxes())
        {
            // One more pixel on each side takes in a stroke that a fractional shift has moved into
            // the next pixel column.
            const auto brightest = strongest (image, box.expanded (1, 0));
            EXPECT_TRUE (isNeutral (brightest) && brightest.getRed() >= c.separatorAtLeast)
                << describe (brightest) << where;
        }
        const auto status = strongest (image, panel.infoLabel.getBounds());
        EXPECT_TRUE (isNeutral (status) && status.getRed() >= c.statusAtLeast && status.getRed() <= 0x90 + 4)
            << describe (status) << where;
    }
}

// The icon's box is the button less its padding on each side: at scale 1 that is 45 - 2 x 15 = 15
// pixels, a third of the button. The ink may not leave this box and may fall short of it by 2
// pixels, so 13 is enough there.
TEST (AssistantPanelDrawing, TheCloseXFillsTheMiddleThirdAndNothingLiesInThePadding)
{
    for (const auto scale : { 0.6f, 1.0f, 2.0f })
    {
        Panel owner (scale, R (830, scale));
        auto& panel = owner.panel;
        const auto image = UiSnapshot::withMargin (panel, 0, juce::Colours::white);
        const auto button = panel.closeButton.getBounds();
        const auto icon = button.reduced (panel.closeButton.padding);
        // The search runs on the clipped image, whose origin is the button's corner. Adding the
        // button's position brings the result back into panel coordinates, where it can be
        // compared with the icon's box.
        const auto ink = UiSnapshot::inkBounds (image.getClippedImage (button), juce::Colour (3, 3, 3), 16)
                             + button.getPosition();
        EXPECT_TRUE (icon.contains (ink)) << ink.toString() << " in " << icon.toString();
        EXPECT_GE (ink.getWidth(), icon.getWidth() - 2) << scale;
        EXPECT_GE (ink.getHeight(), icon.getHeight() - 2) << scale;
    }
}

// paintButton is called directly with both flags, so neither a window nor a pointer is needed.
// Pressed wins over highlighted: down gives 0x90 with or without the pointer, while the pointer
// alone gives 0xdc against 0xff at rest.
TEST (AssistantPanelDrawing, TheConnectTextIsWhiteLighterUnderThePointerAndDarkerWhilePressed)
{
    VorlaneAudioProcessor processor;
    AssistantComponent panel (processor);
    panel.setBounds (0, 0, 830, 670);
    auto& button = panel.connectButton;
    struct Case
    {
        bool highlighted, down;
        juce::uint32 colour;
    };
    for (const auto& c : { Case { false, false, 0xffffffff }, Case { true, false, 0xffdcdcdc },
                           Case { true, true, 0xff909090 }, Case { false, true, 0xff909090 } })
    {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        // On black, the antialiased edges of the text can only be darker than its colour, so the
        // brightest pixel stands for the colour itself.
        g.fillAll (juce::Colours::black);
        button.paintButton (g, c.highlighted, c.down);
        const auto brightest = strongest (image);
        EXPECT_TRUE (isNear (brightest, juce::Colour (c.colour), 8)) << describe (brightest);
    }
}
