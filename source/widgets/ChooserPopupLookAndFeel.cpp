/*
 * Paints the list's flat background when fillsBackground is set and nothing at all otherwise; the
 * zero border leaves no margin round the rows.
 */
#include "widgets/ChooserPopupLookAndFeel.h"

ChooserPopupLookAndFeel::ChooserPopupLookAndFeel (bool fills) : fillsBackground (fills)
{
}

ChooserPopupLookAndFeel::~ChooserPopupLookAndFeel() = default;

void ChooserPopupLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    if (fillsBackground)
    {
        g.setColour (juce::Colour (backgroundFill));
        g.fillRect (0, 0, width, height);
    }
}

int ChooserPopupLookAndFeel::getPopupMenuBorderSize()
{
    return 0;
}
