#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A transparent layer that shows the text of a tooltip key: at once at full opacity, fading out
// over seven 15 ms ticks when hidden. It never takes clicks, so the controls under it keep them.
class TooltipManager : public juce::Component, public juce::Timer
{
public:
    TooltipManager();
    ~TooltipManager() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // The integer argument is unused; callers pass anything.
    void showTooltip (juce::String key, int);
    void hideToolTip (juce::String key);
    void hideAllToolTips();

    static juce::String getTipText (juce::String key);

    // Runs between "**" pairs are bold; an unpaired marker is dropped and the rest stays regular.
    juce::AttributedString buildAttributedText (const juce::String& text, juce::Colour colour) const;

    // Written by the owner, with the layer's bounds. A new scale must also set fontScale and
    // cachedScale to -1 (setScale does all three), so the next paint rebuilds fonts and text.
    void setScale (float newScale);

    float scale = 1.0f;
    juce::String currentKey;
    bool shown = false;
    juce::Rectangle<float> textArea;
    float fontScale = -1.0f;
    juce::Font boldFont;
    juce::Font regularFont;
    juce::String cachedKey;
    float cachedScale = -1.0f;
    juce::AttributedString cachedText;
    float opacity = 0.0f;
    bool fadingOut = false;

    static constexpr int fadeIntervalMs = 15;
    static constexpr float fadeStep = 0.15151516f;

private:
    void hide();
    void updateFonts();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipManager)
};
