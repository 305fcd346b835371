/*
 * Builds pictures of the tooltip layer, the bypass veil and the version pop-up. Each sheet fills a
 * SheetGrid with labelled lambdas that take a scale and return a new component, then returns what
 * render() gives. The components are fully set up by their builder or constructor, so nothing has
 * to be called on them afterwards. No audio processor is involved.
 */
#include "ScreenshotSheets.h"

#include "processor/SharedGuiImages.h"
#include "widgets/BypassOverlayComponent.h"
#include "widgets/SubmarkPopUpOverlayComponent.h"
#include "widgets/TooltipManager.h"

namespace
{
// A layer as the main window (257.5 x 60.5) or the settings panel (560 x 60) places it.
std::unique_ptr<juce::Component> tooltipLayer (const juce::String& key, float scale, bool settingsPanel)
{
    auto layer = std::make_unique<TooltipManager>();
    layer->setScale (scale);
    if (settingsPanel)
    {
        // Truncated here but rounded in the other branch: at scale 1.33 the width 744.8 becomes
        // 744. The text area uses the truncated size, so it covers the layer exactly.
        const auto width = (int) (560.0f * scale), height = (int) (60.0f * scale);
        layer->setBounds (0, 0, width, height);
        layer->textArea = { 0.0f, 0.0f, (float) width, (float) height };
    }
    else
    {
        layer->setBounds (0, 0, juce::roundToInt (257.5f * scale), juce::roundToInt (60.5f * scale));
        layer->textArea = { 20.25f * scale, 8.25f * scale, 222.75f * scale, 43.5f * scale };
    }
    // Comes last, once the scale, bounds and text area it is shown with are in place.
    layer->showTooltip (key, 0);
    return layer;
}

// Three lit squares under the veil, so the dimming shows against what it covers.
struct VeiledControls : juce::Component
{
    explicit VeiledControls (float scale)
    {
        setSize (juce::roundToInt (240 * scale), juce::roundToInt (80 * scale));
        // A child paints after its parent, which is what puts the veil over the squares drawn in
        // paint().
        addAndMakeVisible (veil);
        veil.setBounds (getLocalBounds());
    }
    void paint (juce::Graphics& g) override
    {
        const juce::Colour colours[] = { juce::Colour (0xff5b69c9), juce::Colours::white, juce::Colour (0xff8e8e8e) };
        const float w = (float) getWidth() / 3.0f;
        for (int i = 0; i < 3; ++i)
        {
            g.setColour (colours[i]);
            // At scale 1 each third is 80 by 80 and loses 12 on every side, leaving a 56 by 56
            // square. The corner radius does not scale.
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
    // Declared before popUp, which holds a pointer to it, so the image outlives its user.
    juce::Image picture;
    SubmarkPopUpOverlayComponent popUp;
};
} // namespace

SCREENSHOT_SHEET (tooltips)
{
    SheetGrid grid ("Tooltip layer");
    for (const auto* key : { "abSwitch", "glimmet", "presetMenuIcon", "noSuchKey" })
        grid.addRow (juce::String ("main window: ") + key, [key] (float s) { return tooltipLayer (key, s, false); });
    for (const auto* key : { "settingsMaxOversamplingOffline", "settingsHideDriveLevel" })
        grid.addRow (juce::String ("settings panel: ") + key, [key] (float s) { return tooltipLayer (key, s, true); });
    return grid.render();
}

SCREENSHOT_SHEET (overlays)
{
    SheetGrid grid ("Bypass veil and version pop-up");
    grid.addRow ("veil over three controls", [] (float s) { return std::make_unique<VeiledControls> (s); });
    grid.addRow ("version pop-up", [] (float s) { return std::make_unique<VersionPopUp> (s); });
    return grid.render();
}
