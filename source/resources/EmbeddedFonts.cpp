/*
 * Turns the font files embedded in the binary into JUCE typefaces and hands them out by face. The
 * first call to get makes all of them, and later calls only index the finished array.
 */
#include "EmbeddedFonts.h"

#include <array>

#include <BinaryData.h>

namespace
{
// Embedded font file of each face, in the order of EmbeddedFonts::Face.
constexpr const char* faceResources[EmbeddedFonts::numFaces] = {
    "InterTight_200ExtraLight_ttf", "InterTight_300Light_ttf",  "InterTight_300Light_Italic_ttf",
    "InterTight_400Regular_ttf",    "InterTight_600SemiBold_ttf", "RethinkSans_400Regular_ttf",
    "RethinkSans_700Bold_ttf",      "RethinkSans_800ExtraBold_ttf", "LiberationSansRegular_ttf",
    "LiberationSansBold_ttf",
};

juce::Typeface::Ptr makeFace (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    if (data == nullptr || size <= 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
} // namespace

juce::Typeface::Ptr EmbeddedFonts::get (Face face)
{
    static const auto faces = []
    {
        std::array<juce::Typeface::Ptr, numFaces> made;
        for (int i = 0; i < numFaces; ++i)
            made[(size_t) i] = makeFace (faceResources[i]);
        return made;
    }();
    // The enum value is the index, so the name table must keep the enum's order; a swapped pair
    // would compile and return the wrong typeface.
    return faces[(size_t) face];
}
