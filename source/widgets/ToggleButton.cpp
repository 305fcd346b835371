/*
 * Draws a text button whose colour follows its toggle state and reports hover under its tooltip
 * key. Painting takes its area from textArea and its colour from stateColour, both worked out from
 * the current fields at each paint.
 */
#include "widgets/ToggleButton.h"

namespace Widgets
{
namespace
{
constexpr float fontPointHeight = 12.0f;
}

// The font is built here because scale starts at 1, so a first setScale (1.0f) returns early.
ToggleButton::ToggleButton()
    : juce::TextButton ("Toggle"), font (makeFont (EmbeddedFonts::Face::interTightRegular, fontPointHeight))
{
    setClickingTogglesState (true);
}

ToggleButton::~ToggleButton() = default;

void ToggleButton::setScale (float newScale)
{
    if (newScale == scale)
        return;
    scale = newScale;
    font = makeFont (EmbeddedFonts::Face::interTightRegular, fontPointHeight * scale);
    repaint();
}

void ToggleButton::mouseEnter (const juce::MouseEvent& event)
{
    juce::TextButton::mouseEnter (event);
    reportHover (onHover, true, tooltipKey);
}

void ToggleButton::mouseExit (const juce::MouseEvent& event)
{
    juce::TextButton::mouseExit (event);
    reportHover (onHover, false, tooltipKey);
}

juce::Colour ToggleButton::stateColour() const
{
    // Wins over the toggle state, but for the colour only: the word drawn by paintButton can still
    // read "On".
    if (forceOffColour)
        return offColour;
    return getToggleState() ? onColour : offColour;
}

juce::Rectangle<float> ToggleButton::textArea() const
{
    // An offset of 2.4 in a button 20 pixels high gives a top of 2 and a height of 18. An offset
    // past the bottom gives height 0.
    const auto top = juce::roundToInt (textOffset);
    return { 0.0f, (float) top, (float) getWidth(), (float) juce::jmax (getHeight() - top, 0) };
}

void ToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto area = textArea();
    g.setFont (font);
    if (! showOnOffText)
    {
        g.setColour (stateColour());
        g.drawText (getButtonText(), area, justification, true);
        return;
    }
    // The label keeps the on colour in both states; only the word at the right changes. The
    // justification field isn't used in this mode.
    g.setColour (onColour);
    g.drawText (getButtonText(), area, juce::Justification::centredLeft, true);
    g.setColour (stateColour());
    g.drawText (getToggleState() ? "On" : "Off", area, juce::Justification::centredRight, true);
}
} // namespace Widgets
