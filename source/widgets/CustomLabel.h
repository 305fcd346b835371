#pragma once

#include "widgets/ValueEntryLabel.h"

// The value label of a gain fader's handle: a text such as "+3.5 dB" drawn as a number and a unit
// in two fonts, both shrunk in proportion when too wide. With isOutput the unit keeps the place it
// has after a centred "0.0", shifted by unitOffset, and the number grows to its left.
class CustomLabel : public ValueEntryLabel
{
public:
    void paint (juce::Graphics& g) override;

    // The text split at its first space, "-0.0" or "-0" shown as "0.0".
    static std::pair<juce::String, juce::String> numberAndUnit (const juce::String& text);

    bool isOutput = false;
    float unitOffset = 0.0f; // pixels at the current scale, unrounded
    float scale = 1.0f;
    juce::Font numberFont, unitFont;
};
