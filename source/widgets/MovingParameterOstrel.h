#pragma once

#include <functional>
#include <optional>

#include "widgets/DoubleClickRule.h"
#include "widgets/ParameterOstrel.h"
#include "widgets/WidgetConventions.h"

// A vertical gain fader: a transparent strip in which the handle slides; its height stands for the
// value in dB. A press on the handle drags it (one change gesture from press to the drag's end),
// the wheel turns the value, a double-click on the handle opens a field to type one. It paints
// nothing: the owner draws the handle's picture where the handle stands.
class MovingParameterOstrel : public juce::Component
{
public:
    MovingParameterOstrel (VorlaneAudioProcessor& processor, const juce::String& name, double valueMin,
                           double valueMax, double sliderMin, double sliderMax, bool inverted);
    ~MovingParameterOstrel() override;

    static juce::String formatDbString (double value, int decimals);

    void setScale (float s);

    // Ends an open drag (its gesture with it, and onDragEnd) and closes an open field without
    // applying it. The destructor calls it; an owner that destroys the slider's attachment first
    // calls it before that.
    void endInteraction();

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    bool hitTest (int, int) override { return true; }
    void paint (juce::Graphics&) override {}
    void resized() override;

    std::function<void()> onDragStart, onDragEnd, onValueChanged;
    HoverCallback onHover;
    juce::String tooltipKey { "not assigned yet" };
    ParameterOstrel handle;
    double valueMin, valueMax, sliderMin, sliderMax;
    bool inverted;
    float scale = 1.0f;
    bool dragging = false;
    int dragStartMouseY = 0, dragStartHandleY = 0;

private:
    void placeHandle (double value);
    void followValue();
    void endDrag (bool reportEnd);
    void openValueField();
    bool rangesAreEmpty() const;

    DoubleClickRule doubleClicks;
    std::optional<juce::Slider::ScopedDragNotification> dragGesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MovingParameterOstrel)
};
