/*
 * Keeps the fader's value in an invisible slider and shows it as dB text that can be edited in
 * place. resized hands scale and offsets on to the labels and rebuilds the fonts, so it must run
 * again after one of these fields is written. When the editor closes, editorHidden commits the
 * text to the slider and rewrites the label from it; endInteraction takes the same path without
 * the commit.
 */
#include "widgets/ParameterOstrel.h"

#include "widgets/TypedSliderValue.h"
#include "widgets/WidgetConventions.h"

using Widgets::R;

ParameterOstrel::ParameterOstrel (VorlaneAudioProcessor&)
{
    slider.setSliderStyle (juce::Slider::LinearBarVertical);
    slider.setRange (0.0, 100.0, 1.0);
    slider.setInterceptsMouseClicks (false, false);
    addChildComponent (slider);

    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    // The label takes no clicks, so a double-click on it cannot start the edit and the field is
    // opened through showEditor. The last argument keeps typed text when the field loses focus.
    valueLabel.setEditable (false, true, false);
    valueLabel.setInterceptsMouseClicks (false, false);
    valueLabel.addListener (this);
    addAndMakeVisible (valueLabel);

    nameLabel.setText ("add name here", juce::dontSendNotification);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    nameLabel.setEditable (false, false, false);
    nameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (nameLabel);

    // The name label reaches past the handle's edges.
    setPaintingIsUnclipped (true);
}

ParameterOstrel::~ParameterOstrel()
{
    // Closed while this still listens, so editorHidden sees the flag and leaves the slider alone.
    endInteraction();
    slider.setLookAndFeel (nullptr);
    valueLabel.removeListener (this);
}

juce::String ParameterOstrel::dbText (double value, int decimals)
{
    if (value == 0.0 || std::abs (value) < 1e-10)
        return "0.0 dB";
    const auto digits = juce::String (std::abs (value), juce::jmax (0, decimals));
    return (value > 0.0 ? "+" : "-") + digits + " dB";
}

void ParameterOstrel::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto s = scale;
    slider.setBounds (getLocalBounds());
    valueLabel.scale = s;

    // At scale 1 or more the number centres at 65.5 % of the height: a height of 50 gives 33, and
    // a label 20 high then starts at 23.
    const auto centreY = s < 1.0f ? R (26.75f, s) + R (12.0f, s) / 2 : juce::roundToInt (0.655f * (float) height);
    const auto rawHeight = R (20.0f, s);
    const auto labelHeight = juce::jmax (16, rawHeight);
    auto y = centreY - labelHeight / 2;
    y = y < 0 ? 0 : juce::jmin (y, juce::jmax (0, height - labelHeight));
    valueLabel.setBounds (0, y, width, labelHeight);

    nameLabel.setBounds (R ((float) nameOffsetX * 0.25f, s), R ((float) nameOffsetY * 0.25f, s), width,
                         juce::jmax (centreY - rawHeight / 2, y));
    nameLabel.setJustificationType (juce::Justification::centredTop);

    valueLabel.isOutput = isOutput;
    valueLabel.unitOffset = (float) unitOffset * 0.25f * s;

    const auto pointHeight = 17.32f * s;
    nameLabel.setFont (Widgets::makeFont (EmbeddedFonts::Face::rethinkSansExtraBold, pointHeight));
    valueLabel.numberFont = Widgets::makeFont (EmbeddedFonts::Face::rethinkSansExtraBold, pointHeight);
    valueLabel.unitFont = Widgets::makeFont (EmbeddedFonts::Face::alteHaasGroteskBold, pointHeight);
    valueLabel.setFont (valueLabel.numberFont);

    if (! valueLabel.isBeingEdited())
        valueLabel.setText (dbText (slider.getValue(), decimals), juce::dontSendNotification);
}

void ParameterOstrel::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    if (label == nullptr)
        return;
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2a2a2a));
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x4cffffff));
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setBorder (juce::BorderSize<int> (0));

    const auto [number, unit] = CustomLabel::numberAndUnit (label->getText());
    const auto textWidth = juce::jmax (1, juce::roundToInt (valueLabel.numberFont.getStringWidthFloat (number))
                                              + juce::roundToInt (valueLabel.unitFont.getStringWidthFloat (unit)));
    // Six pixels of room on each side of the centred text: 30 wide in a label of 98 gives x 28 and
    // a width of 42. For text wider than the label the field starts at 0 and takes the label's
    // width.
    const auto x = juce::jmax (0, (label->getWidth() - textWidth) / 2 - 6);
    editor.setBounds (x, 0, juce::jmin (textWidth + 12, label->getWidth() - x), label->getHeight());

    label->setFont (valueLabel.numberFont);
    editor.setFont (valueLabel.numberFont);
    // setFont affects only text entered later; the text already in the field needs this call.
    editor.applyFontToAllText (valueLabel.numberFont);
    editor.setIndents (0, 0);
    editor.setJustification (juce::Justification::centred);
}

void ParameterOstrel::editorHidden (juce::Label* label, juce::TextEditor&)
{
    // Escape leaves the text the field opened with, which is committed like a typed one.
    if (! closingUnapplied)
        if (const auto typed = TypedSliderValue::read (label->getText(), "dB"))
            TypedSliderValue::commit (slider, *typed);
    // Written from the slider whether or not a value was committed, so text that gave no number
    // disappears and the label shows what the slider really holds.
    label->setText (dbText (slider.getValue(), decimals), juce::dontSendNotification);
}

void ParameterOstrel::endInteraction()
{
    if (! valueLabel.isBeingEdited())
        return;
    // hideEditor also ends in editorHidden, which would commit the label's text even when the edit
    // is discarded; the flag stops that and is restored on return.
    const juce::ScopedValueSetter<bool> unapplied (closingUnapplied, true);
    valueLabel.hideEditor (true);
}
