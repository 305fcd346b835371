#include "ScreenshotSheets.h"

#include "editor/settingsComponent.h"
#include "processor/PluginProcessor.h"

namespace
{
// The panel at the main window's size for a scale. Without a settings file, so the sheet shows the
// same whatever the settings of the person running it hold.
std::unique_ptr<settingsComponent> panelAt (VorlaneAudioProcessor& processor, float scale)
{
    auto panel = std::make_unique<settingsComponent> (processor, nullptr);
    panel->setSize (juce::roundToInt (810.0f * scale), juce::roundToInt (670.0f * scale));
    panel->setVisible (true);
    return panel;
}
} // namespace

SCREENSHOT_SHEET (settings)
{
    VorlaneAudioProcessor processor;
    SheetGrid grid ("Settings panel");
    grid.addRow ("every option off", [&processor] (float s) { return panelAt (processor, s); });
    grid.addRow ("every option on, a tooltip shown",
                 [&processor] (float s)
                 {
                     auto panel = panelAt (processor, s);
                     for (auto* toggle : { &panel->stopGlimmetAnimationToggle, &panel->shareUsageDataToggle,
                                           &panel->slowDownLightsToggle, &panel->maxOversamplingOfflineToggle,
                                           &panel->hideDriveLevelToggle })
                         toggle->setToggleState (true, juce::dontSendNotification);
                     auto& hovered = panel->maxOversamplingOfflineToggle;
                     hovered.onHover (true, hovered.tooltipKey, Widgets::hoverEnterCode);
                     return panel;
                 });
    return grid.render();
}
