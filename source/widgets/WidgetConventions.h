#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "resources/EmbeddedFonts.h"

// Hover report of every hoverable widget: (true, key, 1) on enter, (false, key, 2) on exit.
using HoverCallback = std::function<void (bool entered, const juce::String& tooltipKey, int code)>;

namespace Widgets
{
constexpr int hoverEnterCode = 1;
constexpr int hoverExitCode = 2;

// Calls the callback only when one is installed.
void reportHover (const HoverCallback& onHover, bool entered, const juce::String& tooltipKey);

// A design value at UI scale: the product is formed in float, then rounded with halves to even.
inline int R (float designValue, float scale)
{
    return juce::roundToInt (designValue * scale);
}

// Single images are stored at four times design size: pixels x 0.25 x scale, rounded like R.
inline int quarterScaled (int imagePixels, float scale)
{
    return juce::roundToInt (((float) imagePixels * 0.25f) * scale);
}

// An embedded face at a point height (the em size), with an extra kerning factor.
// A face whose data is missing gives the framework's default font at that point height.
juce::Font makeFont (EmbeddedFonts::Face face, float pointHeight, float extraKerning = 0.0f);

// The image rule every widget keeps: an empty image, or one whose drawn width or height is below
// one pixel, is skipped; the caller goes on drawing the rest and taking clicks.
bool isDrawable (const juce::Image& image, float drawnWidth, float drawnHeight);

// Draws the whole image stretched into the destination, unless the rule above skips it.
// Gives whether anything was drawn. An image drawn smaller than it is stored, into a context at
// one pixel per unit, is scaled down in halving steps once per size (DownscaledPictures);
// otherwise the resampling quality is the context's current one.
bool drawImageInto (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> destination);
bool drawImageInto (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> destination);

// A single image at a quarter of its pixel size times the scale (each side rounded like R), centred
// in a box of the given size with the offsets truncated toward zero, so an image larger than the box
// starts above and left of it. High resampling quality. Nothing is drawn for an empty image, a box
// of no area, a scale of 0 or below, or a drawn side below one pixel. Gives whether it drew.
bool drawCentredQuarterImage (juce::Graphics& g, const juce::Image& image, float scale, int boxWidth, int boxHeight);

// Only text entries take keys: every other component below the root, the root too, neither wants
// the keyboard focus nor takes it with a click, so bringing a window to the front or a stale focus
// from the window system can never leave Return or Space pressing a control the user did not choose.
void leaveKeysToTextEntries (juce::Component& root);
} // namespace Widgets
