/*
 * Makes the preset window's fonts by setting height and extra kerning on an embedded face;
 * dialogFont is make with the dialogs' face and kerning.
 */
#include "presets/PresetFonts.h"

namespace PresetFonts
{
juce::Font make (EmbeddedFonts::Face face, float height, float extraKerning)
{
    const auto typeface = EmbeddedFonts::get (face);
    const auto base = typeface != nullptr ? juce::Font (typeface) : juce::Font();
    return base.withHeight (height).withExtraKerningFactor (extraKerning);
}

juce::Font dialogFont (float height)
{
    return make (EmbeddedFonts::Face::interTightRegular, height, dialogKerning);
}
} // namespace PresetFonts
