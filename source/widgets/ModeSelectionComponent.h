#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

#include "widgets/InvisibleModeButton.h"

// The six limiter modes as picture labels between a previous and a next arrow. The mode lives in a
// hidden combo box bound to "modeChoice"; eight invisible buttons over the pictures change it.
// Positions are the main window's design units; the chooser subtracts its own top edge.
class ModeSelectionComponent : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int numModes = 6;
    static constexpr int numButtons = numModes + 2;
    static constexpr int numImages = 2 + 2 * numModes;
    // images[i] is the processor's image slot firstImageSlot + i.
    static constexpr int firstImageSlot = 21;
    static constexpr int previousArrowImage = 0;
    static constexpr int nextArrowImage = 1;
    static constexpr int selectedImageOf (int mode) { return 2 + 2 * mode; }
    static constexpr int unselectedImageOf (int mode) { return 3 + 2 * mode; }
    // Button order: previous, the six modes, next.
    static constexpr int previousButton = 0;
    static constexpr int nextButton = numButtons - 1;
    static constexpr int buttonOfMode (int mode) { return 1 + mode; }

    explicit ModeSelectionComponent (juce::AudioProcessorValueTreeState& parameters);
    ~ModeSelectionComponent() override;

    void setScale (float newScale);
    void setVerticalOffset (int newOffset);

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    // Where an element sits at the current scale and offset, before the button's margins.
    juce::Point<int> elementPosition (int button) const;

    HoverCallback onHover;
    juce::String tooltipKey { "modeSelection" };
    std::function<void()> onModeChanged;
    float scale = 1.0f;
    int verticalOffset = 0;
    std::array<juce::Image, numImages> images;
    std::array<InvisibleModeButton, numButtons> buttons;
    juce::Rectangle<int> hitArea;
    juce::ComboBox comboBox;

private:
    const juce::Image& sizingImageOf (int button) const;
    juce::Rectangle<int> buttonBounds (int button) const;
    void drawAt (juce::Graphics& g, const juce::Image& image, int button) const;

    juce::AudioProcessorValueTreeState& parameterState;

    // Declared last, so it is released first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeSelectionComponent)
};
