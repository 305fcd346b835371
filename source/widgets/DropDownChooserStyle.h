#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "resources/EmbeddedFonts.h"

// Everything in which the window-size, oversampling and dither choosers differ.
struct DropDownChooserStyle
{
    enum class Kind
    {
        // "UI Scale: " then the value centred in an outlined box; rows padded without a 1 px floor.
        labelledBox,
        // A prefix, then the value, on one line.
        prefixed
    };

    Kind kind;
    juce::String prefix;
    EmbeddedFonts::Face prefixFace;
    float prefixPointHeight;
    EmbeddedFonts::Face valueFace;
    float valuePointHeight;
    // Only the labelled box draws a unit ("%") in a face of its own.
    EmbeddedFonts::Face unitFace;
    float unitPointHeight;
    float extraKerning;
    // Design units added to a value's text width, for the rows and the prefixed anchor.
    float valuePadding;
    juce::PopupMenu::Options::PopupDirection direction;
    bool setsStandardItemHeight;
    juce::Colour rowTextColour;
    bool fillsPopupBackground;
};
