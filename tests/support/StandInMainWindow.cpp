#include "support/StandInMainWindow.h"

#include "processor/PluginProcessor.h"

using Widgets::R;

StandInMainWindow::StandInMainWindow (VorlaneAudioProcessor& ownerProcessor, float initialScale)
    : processor (ownerProcessor), assistantPanel (ownerProcessor)
{
    footerControl.setButtonText ("MATCH GAIN");
    addAndMakeVisible (footerControl);

    assistantPanel.setBounds (0, 0, 830, 500);
    addChildComponent (assistantPanel);
    assistantPanel.setVisible (false);
    assistantPanel.toFront (false);

    setScale (initialScale);
}

void StandInMainWindow::setScale (float newScale)
{
    scale = newScale;
    setSize (R (810, scale), R (670, scale));
    resized();
}

void StandInMainWindow::resized()
{
    footerControl.setBounds (R (330, scale), R (625, scale), R (110, scale), R (40, scale));
    // The main window's stacking pass raises its footer controls and overlays ...
    footerControl.toFront (false);

    assistantPanel.setScale (scale);
    assistantPanel.setBounds (0, 0, getWidth(), getHeight());
    // ... so an open panel goes back in front of them, or they would lie above its veil.
    if (assistantPanel.isVisible())
        assistantPanel.toFront (true);
}

void StandInMainWindow::openAssistant()
{
    if (assistantPanel.isVisible())
        return;
    assistantPanel.dots.clear();
    assistantPanel.justOpened = true;
    assistantPanel.tickCount = 0;
    processor.assistant.resetForReopen();
    assistantPanel.repaint();
    assistantPanel.setVisible (true);
    assistantPanel.toFront (true);
}
