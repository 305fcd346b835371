#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Decoded artwork shared by every processor alive in the process. The fixed images are decoded
// when the cache is made; each colour theme's large images only when that theme is first asked for.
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

    // Decodes the set on first use; the set is never changed afterwards, so callers read it unlocked.
    const ThemeImages& getThemeImages (bool alternate);
    bool isThemeLoaded (bool alternate) const;

    static std::unique_ptr<juce::Drawable> createGlimmetFallbackDrawing();

    // A null image when the resource is missing or cannot be decoded.
    static juce::Image decodeResource (const char* resourceName);

    juce::Image images[numFixedImages];

private:
    juce::CriticalSection lock;
    ThemeImages defaultTheme;
    ThemeImages alternateTheme;
    bool themeLoaded[2] { false, false };

    JUCE_DECLARE_NON_COPYABLE (SharedGuiImages)
};
