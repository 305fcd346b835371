#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The double-click of the value controls, decided by the controls themselves so the framework's
// process-wide time-out, which every window in the host shares, is never changed: a press of the
// same buttons less than 200 ms (by event time) after the last press and less than 8 px from it on
// each axis is the second click. A press that completed a double-click starts a new count.
class DoubleClickRule
{
public:
    static constexpr int timeoutMs = 200;
    static constexpr float toleranceInPixels = 8.0f;

    // Feed every press; true when this one completes a double-click.
    bool isSecondClick (const juce::MouseEvent& press);
    void forget() { hasLastPress = false; }

private:
    bool hasLastPress = false;
    juce::Time lastTime;
    juce::Point<float> lastScreenPosition;
    int lastButtons = 0;
};
