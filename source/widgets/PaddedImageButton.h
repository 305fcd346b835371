#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The framework's image button drawn inset by a padding on all four sides. The hit test stays
// the image button's own, over the whole bounds.
class PaddedImageButton : public juce::ImageButton
{
public:
    PaddedImageButton();
    ~PaddedImageButton() override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    // The panels' close button: the embedded 44 x 44 close icon in every state, no overlay when
    // normal, white at alpha 0xb2 under the mouse, opaque white when pressed, scaled to fit with
    // its proportions kept, clickable over the whole rectangle.
    void useCloseIcon();

    // The close icon, through the framework's image cache.
    static juce::Image closeIcon();

    int padding = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PaddedImageButton)
};
