#pragma once

#include "widgets/WidgetConventions.h"

namespace Widgets
{
// The two-state text button: text only, in the on or the off colour by its toggle state,
// optionally as a label with an "On"/"Off" word at the right. Clicking flips the state.
class ToggleButton : public juce::TextButton
{
public:
    ToggleButton();
    ~ToggleButton() override;

    // Installs Inter Tight Regular at 12 x scale when the scale changes, replacing any font set before.
    void setScale (float newScale);

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    juce::Colour onColour { 0xff5b69c9 };
    juce::Colour offColour { 0xffffffff };
    juce::Font font;
    juce::Justification justification { juce::Justification::centred };
    bool forceOffColour = false;
    float scale = 1.0f;
    float textOffset = 0.0f; // pixels from the top edge to the text area
    bool showOnOffText = false;
    HoverCallback onHover;
    juce::String tooltipKey;

protected:
    juce::Colour stateColour() const;
    // Below the text offset; never of negative height.
    juce::Rectangle<float> textArea() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleButton)
};
} // namespace Widgets
