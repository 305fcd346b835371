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
    // Every key with a text of its own, in the table's order.
    static juce::StringArray getTipKeys();

    // Runs between "**" pairs are bold; an unpaired marker is dropped and the rest stays regular.
    juce::AttributedString buildAttributedText (const juce::String& text, juce::Colour colour) const;

    // Written by the owner, before setLayout. A new scale must also set fontScale and cachedScale
    // to -1 (setScale does all three), so the next paint rebuilds fonts and text.
    void setScale (float newScale);

    // The owner's layout: the layer's bounds in its parent and the text area within them. A text
    // that needs more height than the area gets it, the layer growing downwards inside its parent;
    // where that would leave the parent, the text takes the next smaller font step that fits.
    void setLayout (juce::Rectangle<int> layerBounds, juce::Rectangle<float> area);

    // The text's point height in design units: 11, or a smaller step where a text would not fit.
    static constexpr float fontPointSteps[] { 11.0f, 10.5f, 10.0f, 9.5f, 9.0f };

    float scale = 1.0f;
    juce::String currentKey;
    bool shown = false;
    juce::Rectangle<float> textArea; // where the current text is drawn
    float fontPointHeight = fontPointSteps[0];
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
    void fitCurrentText();
    float heightOf (const juce::String& text);

    juce::Rectangle<int> layoutBounds;
    juce::Rectangle<float> layoutArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipManager)
};
