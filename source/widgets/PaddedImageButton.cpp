/*
 * Insets the stock image button by painting it through a shrinking transform, while its layout
 * keeps the full bounds.
 */
#include "widgets/PaddedImageButton.h"

#include <BinaryData.h>

PaddedImageButton::PaddedImageButton() : juce::ImageButton (juce::String()) {}

PaddedImageButton::~PaddedImageButton() = default;

juce::Image PaddedImageButton::closeIcon()
{
    return juce::ImageCache::getFromMemory (BinaryData::icon_close_png, BinaryData::icon_close_pngSize);
}

void PaddedImageButton::useCloseIcon()
{
    const auto icon = closeIcon();
    setImages (false, true, true, icon, 1.0f, juce::Colours::transparentBlack, icon, 1.0f,
               juce::Colours::white.withAlpha ((juce::uint8) 0xb2), icon, 1.0f, juce::Colours::white, 0.0f);
}

void PaddedImageButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto innerWidth = getWidth() - 2 * padding;
    const auto innerHeight = getHeight() - 2 * padding;
    // With a padding of zero or more, this also keeps a zero width or height out of the divisions
    // below.
    if (innerWidth <= 0 || innerHeight <= 0)
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    // Scaling comes before the shift: 60 wide with padding 8 gives 44 / 60, so the edges 0 and 60
    // land on 8 and 52.
    g.addTransform (juce::AffineTransform::scale ((float) innerWidth / (float) getWidth(),
                                                  (float) innerHeight / (float) getHeight())
                        .translated ((float) padding, (float) padding));
    juce::ImageButton::paintButton (g, highlighted, down);
}
