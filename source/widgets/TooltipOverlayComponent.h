#pragma once

#include "widgets/WidgetConventions.h"

// An invisible area over a widget or a drawn readout: reports hover with its key and passes presses
// on to a fixed target, to a control chosen by position, to a press handler, or to its own click.
class TooltipOverlayComponent : public juce::Component
{
public:
    TooltipOverlayComponent();
    ~TooltipOverlayComponent() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    HoverCallback onHover;
    juce::String tooltipKey;
    std::function<void()> onClick;
    std::function<void (const juce::MouseEvent&)> onMouseDown;
    // A target that has been deleted counts as not set.
    juce::Component::SafePointer<juce::Component> target;
    std::function<juce::Component*(int x, int y)> targetResolver;
    bool pressed = false;

private:
    juce::Component* resolve (const juce::MouseEvent& e) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipOverlayComponent)
};
