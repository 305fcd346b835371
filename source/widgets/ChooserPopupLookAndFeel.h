#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The pop-up list's look: rows cover the whole window, on the list's dark fill where it has one.
class ChooserPopupLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr juce::uint32 backgroundFill = 0xff323232;

    explicit ChooserPopupLookAndFeel (bool fillsBackground);
    ~ChooserPopupLookAndFeel() override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    int getPopupMenuBorderSize() override;

private:
    bool fillsBackground;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChooserPopupLookAndFeel)
};
