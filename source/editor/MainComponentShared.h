#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What more than one of the main window's definition files use.
namespace MainComponentShared
{
// The last index of the oversampling and dither choices.
constexpr int maxOversamplingChoice = 5;
constexpr int maxDitherChoice = 3;

const juce::Colour labelTextColour (0xffe6e6e6);
const juce::Colour toggleOffColour (0xff8e8e8e);

inline void setToggleQuietly (juce::Button& button, bool on)
{
    button.setToggleState (on, juce::dontSendNotification);
}
} // namespace MainComponentShared
