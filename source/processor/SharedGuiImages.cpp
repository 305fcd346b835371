/*
 * Keeps the GUI's embedded pictures in one store and gets them decoded before they are needed. The
 * constructor wraps each fixed picture through LazyPngPixelData, while a theme's own set is
 * wrapped under the lock the first time that theme is asked for. decodeAhead gathers both groups
 * and hands them to a background ImageDecodeQueue, which waitForDecodeAhead can wait on. Copies of
 * a juce::Image share their pixel data, so the queue works on the same pictures that the store
 * hands out.
 */
#include "SharedGuiImages.h"

#include <BinaryData.h>

#include "processor/ImageDecodeQueue.h"
#include "processor/LazyPngPixelData.h"

namespace
{
// Embedded resource of each fixed slot, in slot order.
constexpr const char* fixedImageResources[SharedGuiImages::numFixedImages] = {
    "window_background_png",          "caption_limiter_png",           "caption_release_png",
    "arrow_left_png",                 "arrow_right_png",               "caption_gain_reduction_png",
    "meter_track_default_png",        "meter_track_alternate_png",     "logo_default_png",
    "logo_default_bypassed_png",      "logo_alternate_png",            "logo_alternate_bypassed_png",
    "icon_info_png",                  "icon_settings_png",             "icon_settings_lit_png",
    "icon_tooltips_on_png",           "icon_tooltips_off_png",          "icon_colour_switch_png",
    "icon_bypass_off_png",            "icon_bypass_on_png",            "icon_preset_menu_png",
    "mode_arrow_left_png",            "mode_arrow_right_png",          "mode_clean_selected_png",
    "mode_clean_unselected_png",      "mode_open_selected_png",        "mode_open_unselected_png",
    "mode_vivid_selected_png",        "mode_vivid_unselected_png",     "mode_vibrant_selected_png",
    "mode_vibrant_unselected_png",    "mode_hot_selected_png",         "mode_hot_unselected_png",
    "mode_striking_selected_png",     "mode_striking_unselected_png",  "meter_lights_top_png",
    "meter_lights_bottom_png",        "submark_png",                   "version_popup_png",
    "fader_pointer_input_png",        "fader_pointer_output_png",      "icon_suggest_start_png",
    "knob_label_balance_engaged_png", "knob_label_balance_disengaged_png", "knob_label_softsat_engaged_png",
    "knob_label_softsat_disengaged_png", "knob_label_weight_engaged_png", "knob_label_weight_disengaged_png",
    "knob_label_width_engaged_png",   "knob_label_width_disengaged_png", "knob_lights_disengaged_png",
    "softsat_a_selected_png",         "softsat_a_unselected_png",      "softsat_b_selected_png",
    "softsat_b_unselected_png",       "softsat_c_selected_png",        "softsat_c_unselected_png",
};

// Resource names for one theme. The tables below are filled by position and all fields are const
// char*, so two swapped names would still compile and show the wrong picture.
struct ThemeResources
{
    const char* knobSpriteSheet;
    const char* knobLightsSheet;
    const char* backgroundImage;
    const char* glimmetFrames;
    const char* extraImage; // nullptr: the theme has none
};

constexpr ThemeResources defaultThemeResources { "knob_sheet_default_png", "knob_lights_default_png",
                                                 "unit_base_default_png", "glimmet_frames_default_png", nullptr };
constexpr ThemeResources alternateThemeResources { "knob_sheet_alternate_png", "knob_lights_alternate_png",
                                                   "unit_base_alternate_png", "glimmet_frames_alternate_png",
                                                   "alternate_inlay_png" };

const char* const glimmetFallbackResource = "glimmet_fallback_svg";
} // namespace

SharedGuiImages::SharedGuiImages()
{
    for (int slot = 0; slot < numFixedImages; ++slot)
        images[slot] = lazyResource (fixedImageResources[slot]);
}

// Defined here, where ImageDecodeQueue is a complete type, as destroying the queue through its
// owning pointer requires.
SharedGuiImages::~SharedGuiImages() = default;

// An unknown name or empty resource gives a null image, whose width and height are 0, rather than
// an error.
juce::Image SharedGuiImages::lazyResource (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    if (data == nullptr || size <= 0)
        return {};
    return LazyPngPixelData::createImage (data, (size_t) size);
}

// Decodes at once on the calling thread and stores nothing, so each call repeats the work and
// returns a separate image.
juce::Image SharedGuiImages::decodeResource (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

// The lock covers only the filling of the set; the returned reference is used after it is
// released. That works because a set is filled once and not changed afterwards.
const SharedGuiImages::ThemeImages& SharedGuiImages::getThemeImages (bool alternate)
{
    const juce::ScopedLock scope (lock);
    auto& set = alternate ? alternateTheme : defaultTheme;

    if (! themeLoaded[alternate ? 1 : 0])
    {
        const auto& names = alternate ? alternateThemeResources : defaultThemeResources;
        set.knobSpriteSheet = lazyResource (names.knobSpriteSheet);
        set.knobLightsSheet = lazyResource (names.knobLightsSheet);
        set.backgroundImage = lazyResource (names.backgroundImage);
        set.glimmetFrames = lazyResource (names.glimmetFrames);
        if (names.extraImage != nullptr)
            set.extraImage = lazyResource (names.extraImage);
        // Set last and under the lock, so isThemeLoaded cannot report a half-filled set.
        themeLoaded[alternate ? 1 : 0] = true;
    }

    return set;
}

// True means the theme's images have been created, not that their pixels are decoded; isDecoded
// answers that for a single image.
bool SharedGuiImages::isThemeLoaded (bool alternate) const
{
    const juce::ScopedLock scope (lock);
    return themeLoaded[alternate ? 1 : 0];
}

namespace
{
// The default theme has no extra image, so its last entry is a null image.
juce::Array<juce::Image> themeSetImages (const SharedGuiImages::ThemeImages& set)
{
    return { set.knobSpriteSheet, set.knobLightsSheet, set.backgroundImage, set.glimmetFrames, set.extraImage };
}

// A null image counts as 0 pixels and so sorts behind the real pictures in decodeAhead.
int numPixels (const juce::Image& image)
{
    return image.getWidth() * image.getHeight();
}

// Shown only when asked for, so decoded after everything a window shows when it opens.
constexpr int versionPopupSlot = 38;

// Enough threads that the largest pictures decode side by side, leaving a core to the host.
int decodeThreadCount()
{
    // One core gives 0, raised to 1 thread; four cores give 3; eight give 7, capped at 4.
    return juce::jlimit (1, 4, juce::SystemStats::getNumCpus() - 1);
}
} // namespace

void SharedGuiImages::decodeAhead (bool alternate)
{
    // getThemeImages creates the set if this theme has not been used yet, so decoding ahead also
    // marks it as loaded.
    auto wanted = themeSetImages (getThemeImages (alternate));
    // The cast picks addArray's pointer-and-count overload; passed the array itself, the number
    // could be taken as a start index.
    wanted.addArray (static_cast<const juce::Image*> (images), (int) numFixedImages);
    // Images compare equal when they share pixel data, so this finds the popup's copy. It is taken
    // out before the sort and added back at the end, which keeps it last whatever its size.
    wanted.removeFirstMatchingValue (images[versionPopupSlot]);
    // Largest first, so the longest decodes run side by side rather than last.
    std::stable_sort (wanted.begin(), wanted.end(),
                      [] (const juce::Image& a, const juce::Image& b) { return numPixels (a) > numPixels (b); });
    wanted.add (images[versionPopupSlot]);

    // The queue is created on the first request and reused by later ones; the lock keeps two
    // callers from each creating one.
    const juce::ScopedLock scope (lock);
    if (decodeQueue == nullptr)
        decodeQueue = std::make_unique<ImageDecodeQueue> (decodeThreadCount());
    decodeQueue->add (wanted);
}

// Returns true straight away if decodeAhead was never called, since there is nothing to wait for.
bool SharedGuiImages::waitForDecodeAhead (int timeoutMs)
{
    ImageDecodeQueue* queue = nullptr;
    {
        // Held only to read the pointer. Waiting with the lock held would block getThemeImages and
        // decodeAhead for up to the whole timeout. The pointer stays valid because the queue, once
        // made, is not replaced while this object lives.
        const juce::ScopedLock scope (lock);
        queue = decodeQueue.get();
    }
    return queue == nullptr || queue->waitUntilDone (timeoutMs);
}

bool SharedGuiImages::isDecoded (const juce::Image& image)
{
    return LazyPngPixelData::isDecoded (image);
}

// Covers both themes, loaded or not, plus the fixed images; a theme not yet loaded adds only null
// images.
int SharedGuiImages::countDecodedImages() const
{
    const juce::ScopedLock scope (lock);
    auto all = themeSetImages (defaultTheme);
    all.addArray (themeSetImages (alternateTheme));
    all.addArray (static_cast<const juce::Image*> (images), (int) numFixedImages);
    return (int) std::count_if (all.begin(), all.end(), [] (const juce::Image& image) { return isDecoded (image); });
}

// Parses the SVG afresh on each call, so each caller owns its own drawable; the result is nullptr
// if the resource is missing or cannot be parsed.
std::unique_ptr<juce::Drawable> SharedGuiImages::createGlimmetFallbackDrawing()
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (glimmetFallbackResource, size);
    if (data == nullptr || size <= 0)
        return nullptr;
    return juce::Drawable::createFromImageData (data, (size_t) size);
}
