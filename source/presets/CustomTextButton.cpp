/*
 * Draws the button through the dialogs' shared painter at its own scale.
 */
#include "presets/CustomTextButton.h"

#include "presets/PresetNameDialog.h"

CustomTextButton::~CustomTextButton() = default;

void CustomTextButton::paint (juce::Graphics& g)
{
    DialogTextButton::paintFlatButton (g, *this, scale);
}
