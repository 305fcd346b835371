#pragma once

#include <juce_graphics/juce_graphics.h>

// Geometry of the main window that both its layout and its painting need, in window pixels.
// A missing (invalid) image never fails: each size falls back to a design default.

// The release "<" and ">" image areas and the value field centred between them.
struct ReleaseControlsLayout
{
    juce::Rectangle<int> downArrow, upArrow, valueField;
};

ReleaseControlsLayout computeReleaseControlsLayout (float scale, const juce::Image& leftArrow,
                                                    const juce::Image& rightArrow);

// Where the unit-base picture is drawn: sized by the larger of the two themes' pictures; a square
// of n(scale), at least 1 pixel, when neither has an area.
juce::Rectangle<int> computeUnitBaseBounds (float scale, const juce::Image& unitBase, const juce::Image& unitBaseAlt);

// The logo's area, sized by the largest of the four logo pictures; empty when none has an area.
juce::Rectangle<int> computeLogoRepaintBounds (float scale, const juce::Image& logo, const juce::Image& logoBypassed,
                                               const juce::Image& logoAlt, const juce::Image& logoBypassedAlt);
