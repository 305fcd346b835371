/*
 * Turns mouse presses, drags, wheel moves and typed text into changes of a hidden slider, which
 * holds the value. Changes come back through sliderValueChanged, which rewrites the label text. A
 * press is handed to the slider and held in openPress until its release, so the slider's mouseDown
 * is matched by one mouseUp. A double-click opens the label's editor on release; editorHidden then
 * commits the text, unless endInteraction closed it.
 */
#include "widgets/FooterParameterOstrel.h"

#include <cmath>

#include "widgets/TypedSliderValue.h"

using Widgets::R;

namespace
{
constexpr float fontPointHeight = 11.0f;
constexpr float fontKerning = -0.002f;

juce::Font footerFont (EmbeddedFonts::Face face, float scale)
{
    // The height grows with the scale, 11 at 1.0 and 22 at 2.0, while the kerning is passed on
    // unscaled.
    return Widgets::makeFont (face, fontPointHeight * scale, fontKerning);
}
} // namespace

FooterParameterOstrel::FooterParameterOstrel()
{
    slider.setRange (0.0, 100.0, 1.0);
    slider.setSliderStyle (juce::Slider::LinearBarVertical);
    // Without this a press would make the value jump to the mouse position.
    slider.setSliderSnapsToMousePosition (false);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 90, 90);
    // Added without being made visible: the field receives the mouse itself and forwards events to
    // the slider.
    addChildComponent (slider);
    slider.addListener (this);

    // Has to come before the labels below take their fonts from these members.
    buildFonts();
    addAndMakeVisible (valueLabel);
    valueLabel.setFont (valueLabel.numberFont);
    valueLabel.setJustificationType (juce::Justification::topLeft);
    // Opened by this field's own double-click rule; losing focus commits.
    valueLabel.setEditable (false, false, false);
    // The label lets clicks through to the field, but its child, the open editor, still receives
    // them.
    valueLabel.setInterceptsMouseClicks (false, true);
    valueLabel.addListener (this);

    addAndMakeVisible (nameLabel);
    nameLabel.setFont (nameFont);
    nameLabel.setJustificationType (juce::Justification::topLeft);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    nameLabel.setText ("add name here", juce::dontSendNotification);
    nameLabel.setEditable (false, false, false);
    nameLabel.setBorderSize (juce::BorderSize<int> (0));
    nameLabel.setInterceptsMouseClicks (false, false);

    // Started by editorHidden. isEditing stays true until a tick finds no editor, so a click
    // released just after an entry closes does not start the click timer in mouseUp.
    editorWatch.onTick = [this]
    {
        if (! valueLabel.isBeingEdited())
        {
            isEditing = false;
            editorWatch.stopTimer();
        }
    };
}

FooterParameterOstrel::~FooterParameterOstrel()
{
    // Comes first, while the listeners are still attached. Closing an entry here runs
    // editorHidden, which starts editorWatch, so that timer is stopped afterwards.
    endInteraction();
    slider.setLookAndFeel (nullptr);
    slider.removeListener (this);
    valueLabel.removeListener (this);
    editorWatch.stopTimer();
}

void FooterParameterOstrel::buildFonts()
{
    nameFont = footerFont (EmbeddedFonts::Face::rethinkSansRegular, scale);
    valueLabel.numberFont = footerFont (EmbeddedFonts::Face::alteHaasGroteskRegular, scale);
    valueLabel.unitFont = footerFont (EmbeddedFonts::Face::rethinkSansRegular, scale);
}

void FooterParameterOstrel::setScale (float newScale)
{
    if (newScale == scale)
        return;
    scale = newScale;
    buildFonts();
    const auto labelFont = footerFont (EmbeddedFonts::Face::alteHaasGroteskRegular, scale);
    if (valueLabel.getFont() != labelFont)
        valueLabel.setFont (labelFont);
    if (nameLabel.getFont() != nameFont)
        nameLabel.setFont (nameFont);
    // Called directly because the new fonts alter the text widths even when the bounds stay the
    // same.
    resized();
}

juce::String FooterParameterOstrel::valueText() const
{
    // With decimals at 1, a value of 12.3 gives "12.3 dB" in decibel mode and "12.3" otherwise;
    // with decimals at 0 it gives "12". The space before "dB" is where the label splits number
    // from unit.
    const auto value = slider.getValue();
    if (showDecibels)
        return juce::String (value, decimals) + " dB";
    if (decimals > 0)
        return juce::String (value, decimals);
    return juce::String (juce::roundToInt (value));
}

juce::String FooterParameterOstrel::shownUnit() const
{
    return showDecibels ? "dB" : unitSuffix.trim();
}

void FooterParameterOstrel::writeValueText()
{
    // When the owner draws the value, the label stays empty outside an entry.
    if (! ownerDrawsValue)
        valueLabel.setText (valueText(), juce::dontSendNotification);
}

juce::Colour FooterParameterOstrel::textColour() const
{
    if (ownerDrawsValue)
        return juce::Colours::white;
    const auto value = (float) slider.getValue();
    // The band treats tiny remainders as zero: 0.005 takes the zero colour, 0.02 the active one.
    const auto nearZero = value >= -0.01f && value <= 0.01f;
    if (useCustomColours)
        return nearZero ? zeroColour : activeColour;
    return nearZero ? juce::Colours::white : juce::Colour (0xff5b69c9);
}

void FooterParameterOstrel::paint (juce::Graphics&)
{
    // Nothing is drawn here. Child components paint after their parent, so colours set now are
    // used in the same pass.
    const auto colour = textColour();
    nameLabel.setColour (juce::Label::textColourId, colour);
    valueLabel.valueColour = colour;
}

void FooterParameterOstrel::resized()
{
    const auto width = getWidth(), height = getHeight();
    nameWidth = nameFont.getStringWidthFloat (nameText);
    // The labels get their copies of the caption, unit and split mode here, so after changing
    // nameText, unitSuffix or showDecibels this has to run again.
    valueLabel.fieldName = nameText;
    valueLabel.unitSuffix = unitSuffix;
    valueLabel.splitAtSpace = showDecibels;
    nameLabel.setText (nameText, juce::dontSendNotification);

    slider.setBounds (getLocalBounds());
    nameLabel.setBounds (getLocalBounds());

    const auto textWidth = valueLabel.numberFont.getStringWidthFloat (valueLabel.getText());
    if (nameText.isNotEmpty())
    {
        // If R gives 50 and 8 and the text is 45.2 px wide, the label wants max(40, 50, 8 + 46) =
        // 54 px. In a field 80 px wide with the caption ending at 30, the line below cuts that to
        // 50.
        const auto labelWidth = juce::jmax (40, juce::jmax (R (50.0f, scale), R (8.0f, scale) + (int) std::ceil (textWidth)));
        const auto x = juce::roundToInt (nameWidth);
        valueLabel.setBounds (x, 0, juce::jmin (labelWidth, juce::jmax (0, width - x)), height);
    }
    else
        valueLabel.setBounds (0, 0, width, height);

    writeValueText();
}

void FooterParameterOstrel::mouseEnter (const juce::MouseEvent&)
{
    isHovered = true;
    repaint();
    Widgets::reportHover (onHover, true, tooltipKey);
}

void FooterParameterOstrel::mouseExit (const juce::MouseEvent&)
{
    isHovered = false;
    repaint();
    Widgets::reportHover (onHover, false, tooltipKey);
}

void FooterParameterOstrel::mouseDown (const juce::MouseEvent& event)
{
    const auto here = event.getEventRelativeTo (this);
    // Decided at the press but acted on in mouseUp, so the entry opens after the slider's own
    // press has ended.
    pressCompletesDoubleClick = doubleClicks.isSecondClick (here);
    pressOnTheNumber = valueLabel.isVisible() && valueLabel.getBounds().contains (here.getPosition());

    endPress(); // a press whose release was lost leaves no gesture open
    dragStartValue = slider.getValue();
    dragStartY = here.getPosition().y;
    openPress.emplace (here.getEventRelativeTo (&slider));
    slider.mouseDown (*openPress);
}

void FooterParameterOstrel::mouseDrag (const juce::MouseEvent& event)
{
    if (showDecibels)
        return;
    const auto here = event.getEventRelativeTo (this);
    // The distance for a full sweep at a dragFactor of 1; without a dragSpan it is the field's
    // height.
    const auto span = dragSpan > 0 ? dragSpan : getHeight();
    if (here.mouseWasDraggedSinceMouseDown() && span > 0 && openPress.has_value())
    {
        const auto travelled = (double) (here.getPosition().y - dragStartY) / (double) span;
        // Upward travel is negative and raises the value: from 50, 40 px up over a span of 20 at
        // factor 0.125 gives 50 + 0.125 * 2 * 100 = 75. Measuring from the press keeps rounding
        // from building up over the drag.
        const auto value = juce::jlimit (0.0, 100.0, dragStartValue - (double) dragFactor * travelled * 100.0);
        // Inside the gesture the press began, delivered before the next event.
        slider.setValue (value, juce::sendNotificationSync);
    }
    if (! ownerDrawsValue && ! valueLabel.isBeingEdited())
        writeValueText();
}

void FooterParameterOstrel::mouseUp (const juce::MouseEvent& event)
{
    const auto here = event.getEventRelativeTo (this);
    if (! here.mouseWasDraggedSinceMouseDown() && ! isEditing)
    {
        // The release that completes a double-click starts this timer too; openEntry below stops
        // it again within the same call.
        startTimer (doubleClickTimeoutMs + 30);
        repaint();
    }
    if (openPress.has_value())
    {
        // Cleared before the slider is told, so a callback that ends the interaction finds no
        // press to end twice.
        openPress.reset();
        slider.mouseUp (here.getEventRelativeTo (&slider));
    }
    if (pressCompletesDoubleClick)
        openEntry (pressOnTheNumber);
}

void FooterParameterOstrel::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A slider that declines the wheel hands it to its parent, which is this field.
    if (slider.isEnabled() && slider.isScrollWheelEnabled())
        slider.mouseWheelMove (event.getEventRelativeTo (&slider), wheel);
}

void FooterParameterOstrel::timerCallback()
{
    // Runs once per plain click, as the timer stops itself below.
    clickToggle = ! clickToggle;
    valueLabel.repaint();
    if (useCustomColours)
        repaint();
    stopTimer();
}

void FooterParameterOstrel::openEntry (bool onTheNumber)
{
    if (! valueLabel.isBeingEdited())
    {
        // On the number the entry starts from the text shown there, without the suffix.
        if (! onTheNumber)
            valueLabel.setText (juce::String (slider.getValue(), 2), juce::dontSendNotification);
        // The label was hidden while the owner drew the value and must be visible for its editor
        // to show.
        if (ownerDrawsValue)
            valueLabel.setVisible (true);
        valueLabel.showEditor();
    }
    // Cancels the plain click still pending from the first click of the pair.
    stopTimer();
    isEditing = true;
}

void FooterParameterOstrel::editorShown (juce::Label*, juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2a2a2a));
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x4cffffff));
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setBorder (juce::BorderSize<int> (0));
    editor.setIndents (0, 0);
    editor.setFont (valueLabel.numberFont);
    // setFont affects text inserted later; this call restyles the text the editor already holds.
    editor.applyFontToAllText (valueLabel.numberFont);

    const auto fontHeight = (int) std::ceil (valueLabel.numberFont.getHeight());
    const auto pad = juce::jmax (R (2.0f, scale), 2);
    if (ownerDrawsValue)
    {
        editor.setJustification (juce::Justification::centred);
        const auto w = juce::jmin (juce::jmax (R (36.0f, scale), 28), getWidth());
        const auto h = juce::jmin (fontHeight + pad, getHeight());
        // The label covers the field here, so field and label coordinates agree.
        editor.setBounds ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
    }
    else
    {
        editor.setJustification (juce::Justification::centredLeft);
        // Room for "00.00" plus a small margin, at least 20 px, but no wider than the label.
        const auto w = juce::jmin (valueLabel.getWidth(),
                                   juce::jmax (R (2.0f, scale) + (int) std::ceil (valueLabel.numberFont.getStringWidthFloat ("00.00")), 20));
        editor.setBounds (0, -R (1.0f, scale), w, pad + fontHeight);
    }
    valueLabel.repaint();
}

void FooterParameterOstrel::editorHidden (juce::Label* label, juce::TextEditor&)
{
    // Escape leaves the text the entry opened with, which is committed like a typed one.
    if (! closingUnapplied)
        if (const auto typed = TypedSliderValue::read (label->getText(), shownUnit()))
            TypedSliderValue::commit (slider, *typed);

    // The label is reset from the slider even if nothing was committed, so unreadable text does
    // not stay on show.
    if (ownerDrawsValue)
    {
        valueLabel.setText ({}, juce::dontSendNotification);
        valueLabel.setVisible (false);
        repaint();
    }
    else
        writeValueText();

    editorWatch.startTimer (100);
    repaintParentNowAndLater();
}

void FooterParameterOstrel::repaintParentNowAndLater()
{
    if (auto* parent = getParentComponent())
    {
        parent->repaint();
        // The parent may be deleted within the 50 ms, hence the safe pointer.
        juce::Timer::callAfterDelay (50, [safeParent = juce::Component::SafePointer<juce::Component> (parent)]
                                     {
                                         if (safeParent != nullptr)
                                             safeParent->repaint();
                                     });
    }
}

void FooterParameterOstrel::sliderValueChanged (juce::Slider* changed)
{
    if (changed != &slider)
        return;
    writeValueText();
    if (useCustomColours)
        repaint();
}

void FooterParameterOstrel::endPress()
{
    if (openPress.has_value())
    {
        // Copied first, because reset destroys the stored event that mouseUp still needs.
        const auto press = *openPress;
        openPress.reset();
        slider.mouseUp (press);
    }
}

void FooterParameterOstrel::endInteraction()
{
    endPress();
    if (valueLabel.isBeingEdited())
    {
        // Discarding the editor's contents still calls editorHidden, which would otherwise read
        // the label's old text and commit it. The setter restores the flag on leaving the block.
        const juce::ScopedValueSetter<bool> unapplied (closingUnapplied, true);
        valueLabel.hideEditor (true);
    }
}
