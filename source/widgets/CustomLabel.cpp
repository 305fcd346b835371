#include "widgets/CustomLabel.h"

#include <cmath>

namespace
{
// Rounds up so the box holds a fractional last pixel: 20.2 becomes 21.
int widthUp (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (font.getStringWidthFloat (text));
}
} // namespace

std::pair<juce::String, juce::String> CustomLabel::numberAndUnit (const juce::String& text)
{
    const auto space = text.indexOfChar (' ');
    auto number = space < 0 ? text : text.substring (0, space);
    // The unit keeps its leading space, so "+3.5 dB" gives "+3.5" and " dB" and the visible gap
    // comes from the unit's font. Without a space the unit is empty.
    const auto unit = space < 0 ? juce::String() : text.substring (space);
    if (number == "-0.0" || number == "-0")
        number = "0.0";
    return { number, unit };
}

void CustomLabel::paint (juce::Graphics& g)
{
    if (isBeingEdited())
        return;

    g.setColour (juce::Colours::white);
    const auto [number, unit] = numberAndUnit (getText());
    const auto width = getWidth(), height = getHeight();

    auto numberPaintFont = numberFont, unitPaintFont = unitFont;
    auto w1 = widthUp (numberPaintFont, number), w2 = widthUp (unitPaintFont, unit);
    const auto room = juce::jmax (width, 3) - 2;
    if (w1 + w2 + 10 > room)
    {
        // Copies for this paint only: the members keep their size.
        const auto factor = (float) room / (float) (w1 + w2 + 10);
        numberPaintFont.setHeight (numberPaintFont.getHeight() * factor);
        unitPaintFont.setHeight (unitPaintFont.getHeight() * factor);
        w1 = widthUp (numberPaintFont, number);
        w2 = widthUp (unitPaintFont, unit);
    }

    // The centring's allowance grows with the window, and the unit's place is rounded only once,
    // so the text keeps its distance to the fader's pointer at every scale.
    const auto allowance = 10.0f * scale;
    int numberX = 0, unitX = 0;
    if (isOutput)
    {
        const auto r1 = numberPaintFont.getStringWidthFloat ("0.0"), r2 = unitPaintFont.getStringWidthFloat (" dB");
        const auto left = juce::jmax (0.0f, ((float) width - r1 - r2 - allowance) * 0.5f);
        unitX = juce::roundToInt (left + r1 + unitOffset);
        numberX = juce::jmax (0, unitX - w1);
    }
    else
    {
        numberX = juce::jmax (0, (width - (w1 + w2 + juce::roundToInt (allowance))) / 2);
        unitX = numberX + w1;
    }

    const auto justification = juce::Justification::centredLeft;
    g.setFont (numberPaintFont);
    g.drawText (number, juce::Rectangle<int> (numberX, 0, w1 + 3, height), justification, false);
    g.setFont (unitPaintFont);
    g.drawText (unit, juce::Rectangle<int> (unitX, scale >= 0.7f ? -1 : 0, w2 + 3, height), justification, false);
}
