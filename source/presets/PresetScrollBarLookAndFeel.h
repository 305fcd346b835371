#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The preset list's scroll bar: a thumb only, no track, no arrows, the same under the pointer.
class PresetScrollBarLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~PresetScrollBarLookAndFeel() override;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;
};
