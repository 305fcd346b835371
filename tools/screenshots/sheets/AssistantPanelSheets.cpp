// The "Suggest A Start" panel over the main window's background: idle, capturing, and with an error.
#include "ScreenshotSheets.h"

#include "assistant/AssistantComponent.h"
#include "processor/PluginProcessor.h"
#include "processor/SharedGuiImages.h"

namespace
{
using Widgets::R;

// The panel as its owner lays it out, over the generated window background.
struct PanelOverWindow : juce::Component
{
    explicit PanelOverWindow (float scale)
    {
        // The size is set before the panel takes the local bounds; in the other order the panel
        // would be laid out with an empty area.
        setSize (R (810, scale), R (670, scale));
        panel.setScale (scale);
        panel.setBounds (getLocalBounds());
        addAndMakeVisible (panel);
    }

    void paint (juce::Graphics& g) override
    {
        Widgets::drawImageInto (g, ScreenshotSheets::images().getThemeImages (false).backgroundImage, getLocalBounds());
    }

    VorlaneAudioProcessor processor;
    // Declared after the processor it refers to, so it is constructed later and destroyed first.
    AssistantComponent panel { processor };
};

// Returns a Maker that builds a new window and processor for each scale, so no state leaks from
// one cell to the next. The engine is put into the wanted state first, then the panel's timer
// callback is called by hand the given number of times, since the program runs no message loop to
// fire it.
SheetGrid::Maker panelShowing (std::function<void (AssistantOstrel&)> setEngine, int ticks)
{
    return [=] (float scale)
    {
        auto window = std::make_unique<PanelOverWindow> (scale);
        setEngine (window->processor.assistant);
        for (int i = 0; i < ticks; ++i)
            window->panel.timerCallback();
        return std::unique_ptr<juce::Component> (std::move (window));
    };
}
} // namespace

SCREENSHOT_SHEET (assistant_panel)
{
    SheetGrid grid ("Suggest A Start panel");
    grid.addRow ("idle", panelShowing ([] (AssistantOstrel&) {}, 1));
    grid.addRow ("capturing", panelShowing ([] (AssistantOstrel& engine)
                                            {
                                                // The flags are set directly, so the capturing state
                                                // appears without any audio being played through the
                                                // processor.
                                                engine.measuring = true;
                                                engine.audioDetected = true;
                                            },
                                            2));
    grid.addRow ("connection error", panelShowing ([] (AssistantOstrel& engine)
                                                   { engine.setStatus (AssistantOstrel::connectionErrorText); },
                                                   1));
    return grid.render();
}
