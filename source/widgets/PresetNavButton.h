#pragma once

#include "widgets/WidgetConventions.h"

// A preset step arrow: its picture at the size the owner sets, centred, or centred white text
// without one. The whole bounds always take clicks. Owners repaint after writing the picture or size.
class PresetNavButton : public juce::TextButton
{
public:
    struct DrawSize
    {
        int width = 0;
        int height = 0;
    };

    explicit PresetNavButton (const juce::String& buttonText);
    ~PresetNavButton() override;

    // Inter Tight Regular at 16 x scale, rebuilt only when the scale changes.
    void setScale (float newScale);

    bool hitTest (int x, int y) override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    juce::Image image;
    DrawSize imageDrawSize;
    juce::Font font;
    float scale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetNavButton)
};
