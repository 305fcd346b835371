#pragma once

#include <juce_graphics/juce_graphics.h>

#include "resources/EmbeddedFonts.h"

// The preset window and its dialogs give font sizes as the font height (ascent plus descent), not
// the point height of the widgets' font maker, which would set every text about a fifth larger.
namespace PresetFonts
{
constexpr float dialogKerning = -0.0005f;

// An embedded face at a font height with an extra kerning factor; the framework's default font
// at that height when the face's data is missing.
juce::Font make (EmbeddedFonts::Face face, float height, float extraKerning);

// Inter Tight Regular at the height with the dialogs' kerning.
juce::Font dialogFont (float height);

// The preset window, its browser and the dialogs keep their scale within [0.6, 2.0].
inline float clampScale (float scale)
{
    return juce::jlimit (0.6f, 2.0f, scale);
}
} // namespace PresetFonts
