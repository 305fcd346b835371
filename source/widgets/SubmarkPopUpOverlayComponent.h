#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The version pop-up: a picture stretched over the window with two lines of text. While hidden it
// takes no hit, so the controls under it keep their clicks; shown, any press closes it through onClick.
class SubmarkPopUpOverlayComponent : public juce::Component
{
public:
    SubmarkPopUpOverlayComponent();
    ~SubmarkPopUpOverlayComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;

    // A changed value is stored and repainted; an equal one is ignored.
    void setScale (float newScale);
    void setFirstLine (const juce::String& text);
    void setSecondLine (const juce::String& text);

    // Design rectangles of the two lines, at scale 1.
    static juce::Rectangle<int> firstLineArea (float scale);
    static juce::Rectangle<int> secondLineArea (float scale);

    std::function<void()> onClick;
    const juce::Image* image = nullptr;
    float scale = 1.0f;
    juce::String firstLine;
    juce::String secondLine;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubmarkPopUpOverlayComponent)
};
