/*
 * Builds one picture for judging the generated images by eye. Two mock-ups of the main window, one
 * per theme, go on top, then a grid with a labelled cell for each image, then frames of the sprite
 * sheets unscaled. A first pass over the files finds the sprite sheets and adds up their heights,
 * because the canvas must be sized before drawing starts. The mock-ups look up their images by
 * name in the folder of the first listed file.
 */
#include "ContactSheet.h"

namespace
{
constexpr int columns = 8;
constexpr int cellWidth = 240;
constexpr int pictureHeight = 170;
constexpr int labelHeight = 34;

constexpr int detailFrames = 8;

bool isSpriteSheet (const juce::Image& image)
{
    // Frames are stacked downwards, so a strip of 101 square frames passes, while a picture
    // exactly eight times as tall as wide does not.
    return image.getHeight() > image.getWidth() * 8;
}

int frameCountOf (const juce::Image& image)
{
    // Three sheets are recognised by their exact height: 30132 / 243 = 124, 42592 / 242 = 176 and
    // 21513 / 101 = 213 pixels per frame. Others are taken to hold square frames. If one of these
    // three changes its frame height, its entry here must change too.
    return image.getHeight() == 30132 ? 243 : image.getHeight() == 42592 ? 242
         : image.getHeight() == 21513 ? 101 : image.getHeight() / image.getWidth();
}

// Evenly spaced frames of a sprite sheet side by side, first and last included.
juce::Image framesOf (const juce::Image& image, int count)
{
    const int frames = frameCountOf (image);
    const int frameHeight = image.getHeight() / frames;
    juce::Image strip (juce::Image::ARGB, image.getWidth() * count, frameHeight, true);
    juce::Graphics g (strip);
    for (int i = 0; i < count; ++i)
    {
        // Needs a count of at least 2. For 101 frames and a count of 3 this picks 0, 50 and 100.
        const int frame = (frames - 1) * i / (count - 1);
        g.drawImage (image, i * image.getWidth(), 0, image.getWidth(), frameHeight, 0, frame * frameHeight,
                     image.getWidth(), frameHeight);
    }
    return strip;
}

juce::Image previewOf (const juce::Image& image)
{
    return isSpriteSheet (image) ? framesOf (image, 3) : image;
}

// The main window roughly as the editor will compose it, so the pieces can be judged together.
class MockUp
{
public:
    MockUp (const juce::File& dir, float scaleToUse) : folder (dir), scale (scaleToUse) {}

    juce::Image render (bool alternate) const
    {
        const juce::String theme = alternate ? "_alternate" : "_default";
        juce::Image window (juce::Image::RGB, juce::roundToInt (810 * scale), juce::roundToInt (670 * scale), true);
        juce::Graphics g (window);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Painted back to front, since later images cover earlier ones.
        g.fillAll (juce::Colours::black);
        g.drawImage (load ("window_background"), window.getBounds().toFloat());
        g.drawImage (load ("unit_base" + theme), area (114.75f, 166.75f, 580.5f, 378.75f));
        if (alternate)
            asset (g, "alternate_inlay", 170.75f, 357.25f);
        asset (g, "caption_limiter", 146.0f, 196.75f);
        asset (g, "caption_release", 294.25f, 196.75f);
        asset (g, "caption_gain_reduction", 148.5f, 268.0f);
        asset (g, alternate ? "logo_alternate" : "logo_default", 340.25f, 321.0f);
        asset (g, "submark", 770.5f, 653.75f);
        frame (g, load ("glimmet_frames" + theme), 101, 70, area (556.5f, 179.75f, 116.25f, 106.25f));
        // Lamp i of each row shows frame i of its sheet.
        for (int i = 0; i < 18; ++i)
            for (const auto& [row, y] : { std::pair<const char*, float> { "meter_lights_top", 223.0f }, { "meter_lights_bottom", 243.5f } })
                frame (g, load (row), 18, i, area (148.0f + 15.0f * (float) i, y, 12.0f, 12.0f));
        knob (g, theme, "balance", 152.25f, 343.0f, { 95, 74 }, { 56, 300 }, 60);
        knob (g, theme, "softsat", 260.25f, 409.5f, { 94, 71 }, { -23, 301 }, 120);
        knob (g, theme, "weight", 441.5f, 409.5f, { 94, 71 }, { 75, 301 }, 180);
        knob (g, theme, "width", 548.5f, 343.0f, { 93, 74 }, { 84, 298 }, 242);
        return window;
    }

private:
    juce::Image load (const juce::String& name) const
    {
        return juce::ImageFileFormat::loadFrom (folder.getChildFile (name + ".png"));
    }

    juce::Rectangle<float> area (float x, float y, float w, float h) const
    {
        // Layout coordinates belong to an 810 by 670 window; here they become pixels of the scaled
        // picture.
        return { x * scale, y * scale, w * scale, h * scale };
    }

    void asset (juce::Graphics& g, const juce::String& name, float x, float y) const
    {
        const auto image = load (name);
        // Images are taken to be stored at four times layout size, so one 400 pixels wide covers
        // 100 units.
        g.drawImage (image, area (x, y, (float) image.getWidth() * 0.25f, (float) image.getHeight() * 0.25f));
    }

    static void frame (juce::Graphics& g, const juce::Image& sheet, int frames, int index, juce::Rectangle<float> target)
    {
        const int h = sheet.getHeight() / frames;
        g.drawImage (sheet, juce::roundToInt (target.getX()), juce::roundToInt (target.getY()), juce::roundToInt (target.getWidth()),
                     juce::roundToInt (target.getHeight()), 0, index * h, sheet.getWidth(), h);
    }

    void knob (juce::Graphics& g, const juce::String& theme, const juce::String& name, float x, float y,
               juce::Point<float> dialOffset, juce::Point<float> labelOffset, int dialFrame) const
    {
        // The lights go first so that the dial lies on top. Their sheet has one frame fewer than
        // the dial's 243, so dial frame 242 is paired with lights frame 241.
        frame (g, load ("knob_lights" + theme), 242, juce::jmin (241, dialFrame), area (x, y, 112.25f, 88.0f));
        // The offsets are in stored pixels, hence the quarter: 95 becomes 23.75 units.
        frame (g, load ("knob_sheet" + theme), 243, dialFrame,
               area (x + dialOffset.x * 0.25f, y + dialOffset.y * 0.25f, 61.5f, 61.75f));
        asset (g, "knob_label_" + name + "_engaged", x + labelOffset.x * 0.25f, y + labelOffset.y * 0.25f);
    }

    juce::File folder;
    float scale;
};
} // namespace

juce::Image ContactSheet::render (const juce::Array<juce::File>& images, const juce::Typeface::Ptr& labelFace)
{
    juce::Array<juce::Image> sprites;
    int detailHeight = 0;
    for (const auto& file : images)
    {
        const auto image = juce::ImageFileFormat::loadFrom (file);
        if (image.isValid() && isSpriteSheet (image))
        {
            sprites.add (framesOf (image, detailFrames));
            detailHeight += sprites.getLast().getHeight() + 8;
        }
    }

    // Expects at least one file in the list, with the images the mock-ups need beside it. At scale
    // 1.15 each window is about 932 pixels wide, so two fit on the 1920 pixel canvas.
    const MockUp mockUp (images.getFirst().getParentDirectory(), 1.15f);
    const auto standard = mockUp.render (false);
    const auto alternate = mockUp.render (true);
    const int mockUpHeight = standard.getHeight() + 12;

    // Rounds up: 17 images need (17 + 7) / 8 = 3 rows.
    const int rows = (images.size() + columns - 1) / columns;
    const int gridHeight = rows * (pictureHeight + labelHeight);
    juce::Image sheet (juce::Image::RGB, columns * cellWidth, mockUpHeight + gridHeight + detailHeight, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff4a4d55));
    g.drawImageAt (standard, 6, 6);
    g.drawImageAt (alternate, sheet.getWidth() - alternate.getWidth() - 6, 6);
    // From here on y = 0 is the top of the grid, below the mock-ups.
    g.setOrigin (0, mockUpHeight);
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

        // A file that failed to load keeps its cell and is labelled 0x0.
        const auto label = images[i].getFileNameWithoutExtension() + "  " + juce::String (image.getWidth()) + "x"
                         + juce::String (image.getHeight());
        ArtStyle::drawCentredText (g, label, cell.withTrimmedTop (pictureHeight).reduced (4).toFloat(),
                                   ArtStyle::font (labelFace, 15.0f), juce::Colours::white);
    }

    // Sprite frames at their stored size, to judge the detail.
    int y = gridHeight + 4;
    // The gap of 8 matches the height sum in the first pass, which leaves 4 pixels above the first
    // strip and below the last.
    for (const auto& strip : sprites)
    {
        g.drawImageAt (strip, 8, y);
        y += strip.getHeight() + 8;
    }
    return sheet;
}
