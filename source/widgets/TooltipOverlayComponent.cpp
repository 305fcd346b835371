/*
 * Reports hover and routes presses and releases to other components or to callbacks. A press goes
 * to onMouseDown if set, else to the resolved control, else it is remembered so that the release
 * can fire onClick. A release skips onMouseDown and resolves its receiver anew.
 */
#include "widgets/TooltipOverlayComponent.h"

TooltipOverlayComponent::TooltipOverlayComponent()
{
    setOpaque (false);
    setInterceptsMouseClicks (true, false);
}

TooltipOverlayComponent::~TooltipOverlayComponent() = default;

void TooltipOverlayComponent::mouseEnter (const juce::MouseEvent&)
{
    Widgets::reportHover (onHover, true, tooltipKey);
}

void TooltipOverlayComponent::mouseExit (const juce::MouseEvent&)
{
    Widgets::reportHover (onHover, false, tooltipKey);
    // A press still pending here is dropped, so a later release can't fire onClick.
    pressed = false;
}

juce::Component* TooltipOverlayComponent::resolve (const juce::MouseEvent& e) const
{
    if (targetResolver)
    {
        const auto position = e.getPosition();
        // A null result from the resolver falls back to the fixed target.
        if (auto* receiver = targetResolver (position.x, position.y))
            return receiver;
    }
    return target.getComponent();
}

void TooltipOverlayComponent::mouseDown (const juce::MouseEvent& e)
{
    if (onMouseDown)
    {
        onMouseDown (e);
        return;
    }
    if (auto* receiver = resolve (e))
    {
        // The position is converted to the receiver's own coordinates, which its handler expects.
        receiver->mouseDown (e.getEventRelativeTo (receiver));
        return;
    }
    pressed = true;
}

void TooltipOverlayComponent::mouseUp (const juce::MouseEvent& e)
{
    if (auto* receiver = resolve (e))
    {
        receiver->mouseUp (e.getEventRelativeTo (receiver));
        return;
    }
    if (pressed && onClick)
    {
        pressed = false;
        onClick();
    }
}
