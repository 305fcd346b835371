/*
 * Passes hover on to the sibling under the pointer. Move and enter events lead to updateHover,
 * which looks the control up with findHoverTarget, sends the enter or exit and keeps the control
 * in hoverTarget; leaving or pressing releases it. The overlay must be a child of the component
 * whose controls it covers.
 */
#include "widgets/BypassOverlayComponent.h"

BypassOverlayComponent::BypassOverlayComponent()
{
    // The overlay starts out transparent to the mouse, so the handlers below stay idle until
    // interception is switched on.
    setInterceptsMouseClicks (false, false);
}

BypassOverlayComponent::~BypassOverlayComponent() = default;

void BypassOverlayComponent::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e);
}

void BypassOverlayComponent::mouseEnter (const juce::MouseEvent& e)
{
    updateHover (e);
}

void BypassOverlayComponent::releaseHoverTarget (const juce::MouseEvent& e)
{
    if (auto* previous = hoverTarget.get())
        previous->mouseExit (e.getEventRelativeTo (previous));
    hoverTarget = nullptr;
}

void BypassOverlayComponent::mouseExit (const juce::MouseEvent& e)
{
    releaseHoverTarget (e);
}

void BypassOverlayComponent::mouseDown (const juce::MouseEvent& e)
{
    // Released first, so the control has had its exit whatever onClick does; a later move over it
    // enters it again.
    releaseHoverTarget (e);
    if (onClick)
        onClick();
}

void BypassOverlayComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (dimColour));
}

void BypassOverlayComponent::updateHover (const juce::MouseEvent& e)
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    const auto p = parent->getLocalPoint (this, e.position).roundToInt();
    auto* found = findHoverTarget (p);

    // A reference whose control was deleted still counts as held, and equals a null result.
    auto* previous = hoverTarget.get();
    const bool holding = previous != nullptr || hoverTarget.wasObjectDeleted();
    if (holding)
    {
        if (found == previous)
            return;
        if (previous != nullptr)
            previous->mouseExit (e.getEventRelativeTo (previous));
    }
    else if (found == nullptr)
    {
        return;
    }

    hoverTarget = found;
    if (found != nullptr)
    {
        found->mouseEnter (e.getEventRelativeTo (found));
        if (onHoverUpdated)
            onHoverUpdated();
    }
}

juce::Component* BypassOverlayComponent::findHoverTarget (juce::Point<int> p)
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return nullptr;

    // The last child is front-most, so going backwards finds what is on top. A child whose
    // getComponentAt gives null lets the search go on to those behind it.
    for (int i = parent->getNumChildComponents(); --i >= 0;)
    {
        auto* child = parent->getChildComponent (i);
        if (child == nullptr || child == this || ! child->isVisible())
            continue;
        if (! child->getBounds().contains (p))
            continue;
        if (auto* deepest = child->getComponentAt (p - child->getPosition()))
            return deepest;
    }
    return nullptr;
}
