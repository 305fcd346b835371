/*
 * Hosts the browser in a window sized at 520 x 340 times the clamped scale: the constructor
 * installs the content before applying the scale, centres the result, then shows it.
 */
#include "presets/PresetWindow.h"

#include "presets/PresetFonts.h"
#include "presets/PresetManagerComponentOstrel.h"

PresetWindow::PresetWindow (VorlaneAudioProcessor& processor, float uiScale)
    : juce::DocumentWindow ("Preset Manager", juce::Colour (0xff1e1e1e), juce::DocumentWindow::allButtons, true)
{
    presetManagerComponent = new PresetManagerComponentOstrel (processor);
    setContentOwned (presetManagerComponent, true);
    setResizable (false, false);
    setUsingNativeTitleBar (true);
    setAlwaysOnTop (true);
    setScale (uiScale);

    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    toFront (true);
    setAlwaysOnTop (true);
    repaint();
    toFront (true);
}

PresetWindow::~PresetWindow()
{
    // Only clears the raw pointer; the window owns the component through setContentOwned, and the
    // base class destructor deletes it.
    presetManagerComponent = nullptr;
}

juce::Rectangle<int> PresetWindow::targetSize (float scale)
{
    const auto s = PresetFonts::clampScale (scale);
    return { juce::roundToInt (520.0f * s), juce::roundToInt (340.0f * s) };
}

void PresetWindow::setScale (float newScale)
{
    const auto s = PresetFonts::clampScale (newScale);
    const auto target = targetSize (s);
    const auto sizeDiffers = getWidth() != target.getWidth() || getHeight() != target.getHeight();
    // Both must match to skip: a window already at the target size but with a different scale
    // still passes the new one to its content.
    if (! sizeDiffers && std::abs (scale - s) <= 0.0001f)
        return;

    scale = s;
    if (presetManagerComponent != nullptr)
        presetManagerComponent->setScale (s);
    if (sizeDiffers)
        setBounds (getX(), getY(), target.getWidth(), target.getHeight());
}

void PresetWindow::closeButtonPressed()
{
    setVisible (false);
}
