#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Pixels of a component as it paints, and the samplers UI tests read them with.
// Tests compare sampled pixels at named points and areas, never whole golden images.
namespace UiSnapshot
{
// The component and its children at scale 1, through the framework's own snapshot.
// Invalid for a component of zero width or height.
juce::Image of (juce::Component& component);

// The component painted with its origin at (margin, margin) on an image of its size plus the
// margin on every side, filled with the background first. Nothing clips the component's drawing
// to its bounds, so what it draws outside them (a centred image larger than the button) shows.
// A zero-sized component still paints here.
juce::Image withMargin (juce::Component& component, int margin,
                        juce::Colour background = juce::Colours::transparentBlack);

// Unpremultiplied colour of one pixel; transparent black outside the image.
juce::Colour colourAt (const juce::Image& image, int x, int y);

// True when every pixel of the area (clipped to the image) is the background, each channel
// within the tolerance.
bool isEmpty (const juce::Image& image, juce::Rectangle<int> area,
              juce::Colour background = juce::Colours::transparentBlack, int tolerance = 0);
bool isEmpty (const juce::Image& image);

// Smallest rectangle holding every pixel whose alpha is above the threshold; empty when none is.
juce::Rectangle<int> alphaBounds (const juce::Image& image, juce::uint8 alphaThreshold = 0);

// Bounds of the pixels that differ from the background by more than the tolerance in any channel,
// for drawings sampled over an opaque background.
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Colour background, int tolerance = 8);

// How many pixels of the area show the colour: alpha at least minAlpha and each of red, green and
// blue within the tolerance. Text is measured so: antialiased edges fade in alpha, not in hue.
int inkOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40,
           juce::uint8 minAlpha = 128);

// A stand-in picture of one solid colour, so that a drawn rectangle can be measured exactly.
juce::Image solidImage (int width, int height, juce::Colour colour = juce::Colours::white);
} // namespace UiSnapshot
