#pragma once

#include "widgets/ValueEntryLabel.h"

// The number of a footer value field, with its unit suffix added at drawing time; in split mode
// the text after the first space is drawn in the unit font and the pair is centred as one.
class FooterCustomLabel : public ValueEntryLabel
{
public:
    ~FooterCustomLabel() override = default;

    void paint (juce::Graphics& g) override;

    juce::Colour valueColour { juce::Colours::white };
    bool splitAtSpace = false;
    juce::String fieldName;
    juce::String unitSuffix;
    juce::Font numberFont, unitFont;
};
