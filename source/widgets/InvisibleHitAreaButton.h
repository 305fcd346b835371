#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A click area that draws nothing, laid over artwork another component draws.
class InvisibleHitAreaButton : public juce::Button
{
public:
    InvisibleHitAreaButton();
    ~InvisibleHitAreaButton() override;

    void paintButton (juce::Graphics&, bool, bool) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InvisibleHitAreaButton)
};
