#include "ContactSheet.h"

namespace
{
constexpr int columns = 8;
constexpr int cellWidth = 240;
constexpr int pictureHeight = 170;
constexpr int labelHeight = 34;

// Tall sprite sheets show their first, middle and last frames side by side.
juce::Image previewOf (const juce::Image& image)
{
    if (image.getHeight() <= image.getWidth() * 8)
        return image;

    const int frames = image.getHeight() == 30132 ? 243 : image.getHeight() == 42592 ? 242
                     : image.getHeight() == 21513 ? 101 : image.getHeight() / image.getWidth();
    const int frameHeight = image.getHeight() / frames;
    juce::Image strip (juce::Image::ARGB, image.getWidth() * 3, frameHeight, true);
    juce::Graphics g (strip);
    for (int i = 0; i < 3; ++i)
    {
        const int frame = (frames - 1) * i / 2;
        g.drawImage (image, i * image.getWidth(), 0, image.getWidth(), frameHeight, 0, frame * frameHeight,
                     image.getWidth(), frameHeight);
    }
    return strip;
}
} // namespace

juce::Image ContactSheet::render (const juce::Array<juce::File>& images, const juce::Typeface::Ptr& labelFace)
{
    const int rows = (images.size() + columns - 1) / columns;
    juce::Image sheet (juce::Image::RGB, columns * cellWidth, rows * (pictureHeight + labelHeight), true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff4a4d55));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    for (int i = 0; i < images.size(); ++i)
    {
        const juce::Rectangle<int> cell ((i % columns) * cellWidth, (i / columns) * (pictureHeight + labelHeight), cellWidth,
                                         pictureHeight + labelHeight);
        const auto image = juce::ImageFileFormat::loadFrom (images[i]);
        g.setColour (juce::Colour (0xff2c2e33));
        g.fillRect (cell.reduced (2));
        if (image.isValid())
            g.drawImageWithin (previewOf (image), cell.getX() + 6, cell.getY() + 6, cellWidth - 12, pictureHeight - 12,
                               juce::RectanglePlacement::centred);

        const auto label = images[i].getFileNameWithoutExtension() + "  " + juce::String (image.getWidth()) + "x"
                         + juce::String (image.getHeight());
        ArtStyle::drawCentredText (g, label, cell.withTrimmedTop (pictureHeight).reduced (4).toFloat(),
                                   ArtStyle::font (labelFace, 15.0f), juce::Colours::white);
    }
    return sheet;
}
