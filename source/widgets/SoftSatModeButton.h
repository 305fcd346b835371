#pragma once

#include <functional>

#include "widgets/WidgetConventions.h"

// A push button drawn as its selected or unselected picture, or as centred text without one.
// A Command-click released inside without a drag fires onCommandClick instead of the click.
// Hit insets shrink the clickable area. Owners repaint after writing the images or the flag.
class SoftSatModeButton : public juce::TextButton
{
public:
    explicit SoftSatModeButton (const juce::String& buttonText);
    ~SoftSatModeButton() override;

    // Inter Tight Regular at 12 x scale, rebuilt only when the scale changes.
    void setScale (float newScale);

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    std::function<void()> onCommandClick;
    HoverCallback onHover;
    juce::String tooltipKey;
    juce::Image onImage;  // toggled on and engaged
    juce::Image offImage; // otherwise
    bool disengaged = false;
    juce::Font font;
    float scale = 1.0f;
    juce::BorderSize<int> hitInsets; // top, left, bottom, right

private:
    bool isCommandClick (const juce::MouseEvent& event);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoftSatModeButton)
};
