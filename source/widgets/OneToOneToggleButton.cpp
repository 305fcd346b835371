/*
 * Draws the label as three runs in two fonts of one height and kerning; painting uses the stored
 * fonts as they are, so updateFonts must follow a change of scale.
 */
#include "widgets/OneToOneToggleButton.h"

namespace
{
constexpr float labelPointHeight = 11.0f;
constexpr float labelKerning = -0.002f;
} // namespace

OneToOneToggleButton::OneToOneToggleButton()
{
    updateFonts();
}

OneToOneToggleButton::~OneToOneToggleButton() = default;

void OneToOneToggleButton::updateFonts()
{
    digitFont = Widgets::makeFont (EmbeddedFonts::Face::alteHaasGroteskRegular, labelPointHeight * scale, labelKerning);
    colonFont = Widgets::makeFont (EmbeddedFonts::Face::rethinkSansRegular, labelPointHeight * scale, labelKerning);
}

void OneToOneToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto colour = stateColour();
    juce::AttributedString label;
    label.setJustification (juce::Justification::centredTop);
    label.setWordWrap (juce::AttributedString::byWord);
    label.append ("1", digitFont, colour);
    label.append (":", colonFont, colour);
    label.append ("1", digitFont, colour);
    // The text hangs from the top of its area, so a larger text offset lowers the label.
    label.draw (g, textArea());
}
