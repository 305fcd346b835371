/*
 * Renders two sheets, one of tooltip texts and one of overlays, by wrapping each widget in a small
 * component that gives it a realistic size and surroundings. Every row hands the grid a function
 * that takes a scale and builds a new component, so cells share no widget state. The wrappers do
 * all their sizing in the constructor and have no resized() override, so a different scale needs a
 * new wrapper.
 */
#include "ScreenshotSheets.h"

#include "processor/SharedGuiImages.h"
#include "widgets/BypassOverlayComponent.h"
#include "widgets/SubmarkPopUpOverlayComponent.h"
#include "widgets/TooltipManager.h"

namespace
{
// A layer as the main window (257.5 x 60.5) or the settings panel (560 x 60) lays it out, in the
// strip of its window from the layer's top to the window's bottom edge, into which a long text
// grows the layer. The laid-out rectangle is outlined.
struct TooltipStrip : juce::Component
{
    TooltipStrip (const juce::String& key, float scale, bool settingsPanel)
    {
        addAndMakeVisible (layer);
        layer.setScale (scale);
        if (settingsPanel)
        {
            // Each product is truncated on its own, so the strip can be a pixel short of the
            // scaled sum. At scale 1.25 the height is 75 + 2 * 37 + 31 = 180, where 145 * 1.25
            // would give 181.
            const auto width = (int) (560.0f * scale), height = (int) (60.0f * scale);
            setSize (width, height + 2 * (int) (30.0f * scale) + (int) (25.0f * scale));
            laidOut = { 0, 0, width, height };
            layer.setLayout (laidOut, laidOut.toFloat());
        }
        else
        {
            // The height is the window's bottom edge minus the layer's top, each rounded first:
            // 670 - 563 = 107 at scale 1.
            setSize (juce::roundToInt (257.5f * scale), juce::roundToInt (670.0f * scale) - juce::roundToInt (563.25f * scale));
            laidOut = { 0, 0, juce::roundToInt (257.5f * scale), juce::roundToInt (60.5f * scale) };
            layer.setLayout (laidOut, { 20.25f * scale, 8.25f * scale, 222.75f * scale, 43.5f * scale });
        }
        layer.showTooltip (key, 0);
    }
    void paint (juce::Graphics& g) override
    {
        // Drawn from the stored rectangle and not the layer's current bounds, so growth shows as
        // text beyond the outline.
        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.drawRect (laidOut);
    }
    TooltipManager layer;
    juce::Rectangle<int> laidOut;
};

// Three lit squares under the veil, so the dimming shows against what it covers.
struct VeiledControls : juce::Component
{
    explicit VeiledControls (float scale)
    {
        setSize (juce::roundToInt (240 * scale), juce::roundToInt (80 * scale));
        addAndMakeVisible (veil);
        // Needs the size set above, as the local bounds are empty before it.
        veil.setBounds (getLocalBounds());
    }
    // A parent paints before its children, which puts the squares beneath the veil.
    void paint (juce::Graphics& g) override
    {
        const juce::Colour colours[] = { juce::Colour (0xff5b69c9), juce::Colours::white, juce::Colour (0xff8e8e8e) };
        const float w = (float) getWidth() / 3.0f;
        for (int i = 0; i < 3; ++i)
        {
            g.setColour (colours[i]);
            // At scale 1 each third is 80 wide and loses 12 on every side, leaving a 56 x 56
            // square. The corner radius stays 6 at every scale.
            g.fillRoundedRectangle (juce::Rectangle<float> (w * (float) i, 0.0f, w, (float) getHeight()).reduced (w * 0.15f), 6.0f);
        }
    }
    BypassOverlayComponent veil;
};

struct VersionPopUp : juce::Component
{
    explicit VersionPopUp (float scale) : picture (SharedGuiImages::decodeResource ("version_popup_png"))
    {
        setSize (juce::roundToInt (810 * scale), juce::roundToInt (670 * scale));
        addAndMakeVisible (popUp);
        popUp.setBounds (getLocalBounds());
        popUp.image = &picture;
        popUp.setScale (scale);
        popUp.setFirstLine ("Version 1.0.1");
    }
    // Declared before the pop-up, which holds a pointer to it: members are destroyed in reverse
    // order, so the image outlives its user.
    juce::Image picture;
    SubmarkPopUpOverlayComponent popUp;
};
} // namespace

SCREENSHOT_SHEET (tooltips)
{
    SheetGrid grid ("Tooltip layer (outlined as laid out; a long text grows it towards the window's bottom edge)");
    const juce::StringArray settingsKeys { "settingsShareUsageData", "settingsMaxOversamplingOffline",
                                           "settingsSlowDownLights", "settingsStopGlimmetAnimation",
                                           "settingsHideDriveLevel" };
    auto keys = TooltipManager::getTipKeys();
    // Leaves each key in one group only; a tip key not listed above gets a main window row.
    for (const auto& key : settingsKeys)
        keys.removeString (key);
    keys.add ("noSuchKey");
    for (const auto& key : keys)
        grid.addRow ("main window: " + key, [key] (float s) { return std::make_unique<TooltipStrip> (key, s, false); });
    for (const auto& key : settingsKeys)
        grid.addRow ("settings panel: " + key, [key] (float s) { return std::make_unique<TooltipStrip> (key, s, true); });
    return grid.render();
}

SCREENSHOT_SHEET (overlays)
{
    SheetGrid grid ("Bypass veil and version pop-up");
    grid.addRow ("veil over three controls", [] (float s) { return std::make_unique<VeiledControls> (s); });
    grid.addRow ("version pop-up", [] (float s) { return std::make_unique<VersionPopUp> (s); });
    return grid.render();
}
