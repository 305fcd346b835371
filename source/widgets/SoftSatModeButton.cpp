/*
 * Chooses what to draw from the toggle state and the disengaged flag, and routes a release either
 * to onCommandClick or to the framework's click. The insets act through hitTest, both on where a
 * press is taken and on where a Command-click may be released.
 */
#include "widgets/SoftSatModeButton.h"

namespace
{
constexpr float fontPointHeight = 12.0f;
}

SoftSatModeButton::SoftSatModeButton (const juce::String& buttonText)
    : juce::TextButton (buttonText), font (Widgets::makeFont (EmbeddedFonts::Face::interTightRegular, fontPointHeight))
{
    setColour (buttonColourId, juce::Colours::transparentBlack);
    setColour (buttonOnColourId, juce::Colours::transparentBlack);
    setColour (textColourOffId, juce::Colour (0xff808080));
    setColour (textColourOnId, juce::Colours::white);
}

SoftSatModeButton::~SoftSatModeButton() = default;

void SoftSatModeButton::setScale (float newScale)
{
    if (newScale == scale)
        return;
    scale = newScale;
    font = Widgets::makeFont (EmbeddedFonts::Face::interTightRegular, fontPointHeight * scale);
    repaint();
}

// The framework's hover state is left alone: nothing draws it.
void SoftSatModeButton::mouseEnter (const juce::MouseEvent&)
{
    Widgets::reportHover (onHover, true, tooltipKey);
}

void SoftSatModeButton::mouseExit (const juce::MouseEvent&)
{
    Widgets::reportHover (onHover, false, tooltipKey);
}

bool SoftSatModeButton::isCommandClick (const juce::MouseEvent& event)
{
    // Without a handler the release stays an ordinary click. contains asks hitTest, so a release
    // in the inset margin does not count.
    return onCommandClick && ! event.mouseWasDraggedSinceMouseDown() && event.mods.isCommandDown()
           && contains (event.getPosition());
}

void SoftSatModeButton::mouseUp (const juce::MouseEvent& event)
{
    if (isCommandClick (event))
    {
        onCommandClick();
        // Skipping the base class keeps the button from firing its click or toggling.
        return;
    }
    juce::TextButton::mouseUp (event);
}

bool SoftSatModeButton::hitTest (int x, int y)
{
    if (hitInsets == juce::BorderSize<int>())
        return juce::TextButton::hitTest (x, y);
    // The right and bottom limits are exclusive: 60 wide with insets of 10 left and 5 right takes
    // x from 10 to 54.
    return x >= hitInsets.getLeft() && x < getWidth() - hitInsets.getRight() && y >= hitInsets.getTop()
           && y < getHeight() - hitInsets.getBottom();
}

void SoftSatModeButton::paintButton (juce::Graphics& g, bool, bool)
{
    // The flag changes the look alone; the toggle state stays and shows again once the flag
    // clears.
    const auto selected = getToggleState() && ! disengaged;
    const auto& image = selected ? onImage : offImage;
    if (image.isValid())
    {
        Widgets::drawImageInto (g, image, getLocalBounds());
        return;
    }
    g.setColour (findColour (selected ? textColourOnId : textColourOffId));
    g.setFont (font);
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}
