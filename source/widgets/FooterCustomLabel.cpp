/*
 * Draws a footer value in one of two ways: as a single text with the suffix appended, or split at
 * the first space into a number and a unit centred together. While the editor is open the suffix
 * or unit is left out. The stored label text is not changed by painting.
 */
#include "widgets/FooterCustomLabel.h"

#include <cmath>

void FooterCustomLabel::paint (juce::Graphics& g)
{
    g.setColour (valueColour);
    const auto width = getWidth(), height = getHeight();
    const auto editing = isBeingEdited();

    if (! splitAtSpace)
    {
        auto text = getText();
        // Only this exact text is replaced, and only in the unsplit mode.
        if (text == "-0.0")
            text = "0.0";
        if (! editing)
            text += unitSuffix;
        g.setFont (numberFont);
        // A field with a name aligns its value left, to follow the name; without one the value is
        // centred.
        g.drawText (text, juce::Rectangle<int> (0, 0, width, height),
                    fieldName.isNotEmpty() ? juce::Justification::topLeft : juce::Justification::centred, false);
        return;
    }

    const auto text = getText();
    const auto space = text.indexOfChar (' ');
    const auto head = space < 0 ? text : text.substring (0, space);
    const auto tail = space < 0 ? juce::String() : text.substring (space);
    const auto w1 = (int) std::ceil (numberFont.getStringWidthFloat (head));
    const auto drawTail = ! editing && tail.isNotEmpty();
    // A unit that is not drawn counts as 0, so the number is centred alone.
    const auto w2 = drawTail ? (int) std::ceil (unitFont.getStringWidthFloat (tail)) : 0;
    // With width 60, w1 24 and w2 16 the number starts at 9 and the unit at 33.
    const auto x = juce::jmax (0, juce::roundToInt ((float) (width - (w1 + w2) - 2) * 0.5f));

    g.setFont (numberFont);
    g.drawText (head, juce::Rectangle<int> (x, 0, w1 + 2, height), juce::Justification::topLeft, false);
    if (drawTail)
    {
        g.setFont (unitFont);
        g.drawText (tail, juce::Rectangle<int> (x + w1, 0, juce::jmax (0, width - x - w1), height),
                    juce::Justification::topLeft, false);
    }
}
