/*
 * Fills just the thumb's rectangle, so whatever lies behind the bar shows through the rest.
 */
#include "presets/PresetScrollBarLookAndFeel.h"

PresetScrollBarLookAndFeel::~PresetScrollBarLookAndFeel() = default;

void PresetScrollBarLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width,
                                                int height, bool isScrollbarVertical, int thumbStartPosition,
                                                int thumbSize, bool, bool)
{
    if (thumbSize <= 0)
        return;
    // Start and size run along the bar's axis: vertical with x 0, width 8, start 20 and size 50
    // gives an 8 by 50 thumb at (0, 20).
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);
    g.setColour (juce::Colour (0xff424242));
    g.fillRoundedRectangle (thumb.toFloat(), 1.0f);
}

int PresetScrollBarLookAndFeel::getDefaultScrollbarWidth()
{
    return 8;
}
