#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Dims the whole window while bypassed. It relays enter and exit to the control under the pointer so
// tooltips keep working under it; a press anywhere is its own and never reaches the control beneath.
class BypassOverlayComponent : public juce::Component
{
public:
    BypassOverlayComponent();
    ~BypassOverlayComponent() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    void updateHover (const juce::MouseEvent& e);
    // p in the parent's coordinates.
    juce::Component* findHoverTarget (juce::Point<int> p);

    std::function<void()> onClick;
    std::function<void()> onHoverUpdated;
    juce::WeakReference<juce::Component> hoverTarget;

    static constexpr juce::uint32 dimColour = 0x59000000;

private:
    void releaseHoverTarget (const juce::MouseEvent& e);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassOverlayComponent)
};
