#pragma once

#include <juce_graphics/juce_graphics.h>

// The one place that hands out the embedded typefaces. Each face is made once per process.
class EmbeddedFonts
{
public:
    enum class Face
    {
        interTightExtraLight,
        interTightLight,
        interTightLightItalic,
        interTightRegular,
        interTightSemiBold,
        rethinkSansRegular,
        rethinkSansBold,
        rethinkSansExtraBold,
        alteHaasGroteskRegular, // a freely licensed grotesk stands in for this family
        alteHaasGroteskBold
    };

    static constexpr int numFaces = 10;
    static_assert ((int) Face::alteHaasGroteskBold + 1 == numFaces);

    // Null only if the embedded font data were missing or unreadable.
    static juce::Typeface::Ptr get (Face face);
};
