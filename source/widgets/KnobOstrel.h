#pragma once

#include <functional>
#include <optional>

#include "widgets/DoubleClickRule.h"
#include "widgets/ValueEntryLabel.h"
#include "widgets/WidgetConventions.h"

// Alte Haas Grotesk Regular at a height (not a point height) of 12 x scale.
juce::Font makeKnobEditorFont (float scale);

// The sprite-sheet rotary control of a tone section. A hidden slider holds the value (0..10 in
// steps of 0.01 until the owner attaches it); the knob shows one of the dial's even frames and
// steps to it through at most one frame on the way, every 16 ms while held and 33 ms otherwise.
// A double-click opens a value editor; a Command-click without drag calls onLightsClicked 230 ms
// later unless a double-click follows. The owner hands in every image.
class KnobOstrel : public juce::Component, public juce::Timer, private juce::Label::Listener
{
public:
    KnobOstrel (const juce::Image& knobSheet, const juce::Image& lightsSheet);
    ~KnobOstrel() override;

    void setSpriteSheets (const juce::Image& knobSheet, const juce::Image& lightsSheet);
    void setLabelImages (const juce::Image& engaged, const juce::Image& disengaged);
    void setLightsDisengagedImage (const juce::Image& image);
    void setScale (float newScale);
    void setLightsDisengaged (bool disengaged);
    void setCaption (const juce::String& text);
    void setLabelOffset (int x, int y);
    void setDialOffset (int x, int y);
    void setContentOffsetX (int offset);

    void updateQuantizedTarget();

    // Ends an open drag (its gesture with it) and closes an open value editor without applying
    // it. The destructor calls it; an owner that destroys the slider's attachment first calls it
    // before that.
    void endInteraction();

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    juce::Rectangle<int> dialBounds() const;

    HoverCallback onHover;
    juce::String tooltipKey { "not assigned yet" };
    std::function<void()> onLightsClicked;

    juce::Image knobSheet, lightsSheet, lightsDisengagedImage;
    int knobFrameCount = 243;
    int lightsFrameCount = 0;
    int disengagedFrameCount = 0;
    int frameWidth = 246, frameHeight = 247;
    juce::Image labelImage, labelImageDisengaged;
    juce::Point<int> labelOffset;
    bool labelOffsetSet = false;
    bool lightsDisengaged = false;
    bool lightsClickPending = false;
    int lightsClickDelayMs = 230;
    juce::Slider slider;
    ValueEntryLabel valueEditor;
    juce::String caption;
    bool dragging = false;
    bool editorJustOpened = false;
    float scale = 1.0f;
    int currentFrame = 0, targetFrame = 0, intermediateFrame = -1;
    bool jumpToTarget = true;
    juce::Point<int> dialOffset { 95, 74 };
    int contentOffsetX = 0;
    int animationIntervalMs = 0;

private:
    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;

    void storeSheets (const juce::Image& newKnobSheet, const juce::Image& newLightsSheet);
    void ensureAnimationTimer();
    void openValueEditor();
    void releaseSlider (const juce::MouseEvent& event);

    DoubleClickRule doubleClicks;
    bool pressCompletesDoubleClick = false;
    bool exitHeldBack = false;
    bool closingUnapplied = false;
    std::optional<juce::MouseEvent> lastPressOrDrag;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobOstrel)
};
