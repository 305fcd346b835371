/*
 * Draws a valid picture and falls back to the button's text without one. setScale changes just the
 * text font; the picture's size comes from imageDrawSize, which the scale leaves alone.
 */
#include "widgets/PresetNavButton.h"

namespace
{
constexpr float fontPointHeight = 16.0f;
}

PresetNavButton::PresetNavButton (const juce::String& buttonText)
    : juce::TextButton (buttonText), font (Widgets::makeFont (EmbeddedFonts::Face::interTightRegular, fontPointHeight))
{
    setOpaque (false);
    setColour (buttonColourId, juce::Colours::transparentBlack);
    setColour (buttonOnColourId, juce::Colours::transparentBlack);
    setColour (textColourOffId, juce::Colours::white);
    setColour (textColourOnId, juce::Colours::white);
}

PresetNavButton::~PresetNavButton() = default;

void PresetNavButton::setScale (float newScale)
{
    // The constructor builds the font at scale 1, so a first call with 1 has nothing to do.
    if (newScale == scale)
        return;
    scale = newScale;
    font = Widgets::makeFont (EmbeddedFonts::Face::interTightRegular, fontPointHeight * scale);
    repaint();
}

bool PresetNavButton::hitTest (int x, int y)
{
    return x >= 0 && x < getWidth() && y >= 0 && y < getHeight();
}

void PresetNavButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (image.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        const auto [drawWidth, drawHeight] = imageDrawSize;
        // Both sides must be positive, otherwise the picture fills the button. A width of 24 in a
        // button 40 wide starts at x 8; a larger picture reaches past both edges evenly.
        if (drawWidth > 0 && drawHeight > 0)
            Widgets::drawImageInto (g, image,
                                    juce::Rectangle<int> ((getWidth() - drawWidth) / 2, (getHeight() - drawHeight) / 2,
                                                          drawWidth, drawHeight));
        else
            Widgets::drawImageInto (g, image, getLocalBounds());
        return;
    }
    g.setColour (findColour (getToggleState() ? textColourOnId : textColourOffId));
    g.setFont (font);
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}
