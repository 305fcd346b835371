#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ImageDecodeQueue;

// Artwork shared by every processor alive in the process. The fixed images exist
// when the cache is made, each colour theme's set when that theme is first asked
// for; but an image's pixels are decoded only when it is first drawn or read, or
// ahead of that by decodeAhead. Nothing is decoded until a window needs it.
class SharedGuiImages
{
public:
    static constexpr int numFixedImages = 57;

    struct ThemeImages
    {
        juce::Image knobSpriteSheet;
        juce::Image knobLightsSheet;
        juce::Image backgroundImage;
        juce::Image glimmetFrames;
        juce::Image extraImage;
    };

    SharedGuiImages();
    ~SharedGuiImages();

    // Makes the set on first use; the set is never changed afterwards, so callers read it unlocked.
    const ThemeImages& getThemeImages (bool alternate);
    bool isThemeLoaded (bool alternate) const;

    // Message thread, when a window is made: decodes the fixed images and the theme's set on
    // worker threads, largest first (the version pop-up's picture last), and returns at once.
    // What is drawn before its turn is decoded by the drawing thread (or waited for, if a
    // worker has begun it).
    void decodeAhead (bool alternate);
    // True once everything decodeAhead asked for is decoded; false when the time ran out.
    bool waitForDecodeAhead (int timeoutMs);

    // Whether an image's pixels are in memory.
    static bool isDecoded (const juce::Image& image);
    // Of the fixed images and both themes' sets as made so far.
    int countDecodedImages() const;

    static std::unique_ptr<juce::Drawable> createGlimmetFallbackDrawing();

    // A null image when the resource is missing or cannot be decoded.
    static juce::Image decodeResource (const char* resourceName);
    // Decoded on first use; a null image when the resource is missing or has no PNG header.
    static juce::Image lazyResource (const char* resourceName);

    juce::Image images[numFixedImages];

private:
    juce::CriticalSection lock;
    ThemeImages defaultTheme;
    ThemeImages alternateTheme;
    bool themeLoaded[2] { false, false };
    std::unique_ptr<ImageDecodeQueue> decodeQueue;

    JUCE_DECLARE_NON_COPYABLE (SharedGuiImages)
};
