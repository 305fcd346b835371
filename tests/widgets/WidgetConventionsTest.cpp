/*
 * Pins down three shared widget rules: how scaled sizes are rounded, which images are drawn, and
 * how hover is reported. Images are drawn onto small transparent canvases, so the pixels are
 * compared with the returned flag.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "support/UiSnapshot.h"
#include "widgets/WidgetConventions.h"

TEST (WidgetRounding, HalvesGoToTheEvenNeighbour)
{
    struct Row
    {
        float design, scale;
        int pixels;
    };
    // Only exact halves are special: 260.5 gives 260 but 261.5 gives 262, and -1.5 gives -2.
    // Others go to the nearest, as 14 at 1.8 is 25.2 and gives 25.
    for (const auto row : { Row { 260.5f, 1.0f, 260 }, Row { 261.5f, 1.0f, 262 }, Row { 20.0f, 0.6f, 12 },
                            Row { 14.0f, 1.8f, 25 }, Row { 0.5f, 1.0f, 0 }, Row { 1.25f, 2.0f, 2 },
                            Row { -1.5f, 1.0f, -2 } })
        EXPECT_EQ (Widgets::R (row.design, row.scale), row.pixels) << row.design << " at " << row.scale;

    // The same rule applies to quarters: 46 gives 11.5 and so 12, while 29 at scale 2 gives 14.5
    // and so 14.
    EXPECT_EQ (Widgets::quarterScaled (46, 1.0f), 12);
    EXPECT_EQ (Widgets::quarterScaled (44, 1.0f), 11);
    EXPECT_EQ (Widgets::quarterScaled (29, 2.0f), 14);
}

TEST (WidgetImageRule, SkipsEmptyAndSubPixelImagesAndDrawsTheRest)
{
    const auto picture = UiSnapshot::solidImage (8, 8, juce::Colours::red);
    struct Row
    {
        juce::Image image;
        juce::Rectangle<float> destination;
        bool drawn;
    };
    // A side of exactly 1 is still drawn and 0.9 is not. The last row has a valid destination but
    // no image.
    const Row rows[] = {
        { picture, { 1.0f, 2.0f, 3.0f, 4.0f }, true },
        { picture, { 1.0f, 2.0f, 1.0f, 1.0f }, true },
        { picture, { 1.0f, 2.0f, 0.9f, 4.0f }, false },
        { picture, { 1.0f, 2.0f, 3.0f, 0.0f }, false },
        { {}, { 1.0f, 2.0f, 3.0f, 4.0f }, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.destination.toString());
        EXPECT_EQ (Widgets::isDrawable (row.image, row.destination.getWidth(), row.destination.getHeight()), row.drawn);

        juce::Image canvas (juce::Image::ARGB, 12, 12, true);
        {
            // The inner scope ends the drawing context before the canvas is read.
            juce::Graphics g (canvas);
            EXPECT_EQ (Widgets::drawImageInto (g, row.image, row.destination), row.drawn);
        }
        EXPECT_EQ (UiSnapshot::isEmpty (canvas), ! row.drawn);
        if (row.drawn && row.destination.getWidth() > 1.0f)
            EXPECT_EQ (UiSnapshot::alphaBounds (canvas, 128), row.destination.toNearestInt());

        // Rounding comes first here, so the 0.9 wide row becomes 1 wide and is drawn, although its
        // float form was refused.
        const auto whole = row.destination.toNearestInt();
        juce::Image wholeCanvas (juce::Image::ARGB, 12, 12, true);
        bool drewWhole = false;
        {
            juce::Graphics g (wholeCanvas);
            drewWhole = Widgets::drawImageInto (g, row.image, whole);
        }
        EXPECT_EQ (drewWhole, row.image.isValid() && ! whole.isEmpty());
        EXPECT_EQ (UiSnapshot::alphaBounds (wholeCanvas), drewWhole ? whole : juce::Rectangle<int>());
    }
}

TEST (WidgetHover, ReportsOnlyThroughAnInstalledCallback)
{
    std::vector<std::tuple<bool, juce::String, int>> reports;
    const HoverCallback record = [&] (bool entered, const juce::String& key, int code)
    { reports.emplace_back (entered, key, code); };
    Widgets::reportHover (record, true, "threshold");
    Widgets::reportHover (record, false, "threshold");
    // An empty callback must be accepted quietly, leaving just the two earlier reports: code 1 for
    // entering and 2 for leaving.
    Widgets::reportHover ({}, true, "threshold");
    EXPECT_EQ (reports, (std::vector<std::tuple<bool, juce::String, int>> { { true, "threshold", 1 },
                                                                          { false, "threshold", 2 } }));
}
