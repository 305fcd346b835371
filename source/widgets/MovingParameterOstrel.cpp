/*
 * Translates between the value held by the handle's slider and the handle's height in the strip.
 * Drags turn pointer movement into slider values; the wheel and typed text change the slider
 * directly and come back through onValueChange to followValue, which moves the handle. While the
 * dragging flag is set, followValue stays out and mouseDrag places the handle. mouseDown opens
 * that state with a change gesture on the slider, and endDrag closes both.
 */
#include "widgets/MovingParameterOstrel.h"

using Widgets::R;

MovingParameterOstrel::MovingParameterOstrel (VorlaneAudioProcessor& processor, const juce::String& name,
                                              double newValueMin, double newValueMax, double newSliderMin,
                                              double newSliderMax, bool isInverted)
    : handle (processor),
      valueMin (newValueMin),
      valueMax (newValueMax),
      sliderMin (newSliderMin),
      sliderMax (newSliderMax),
      inverted (isInverted)
{
    handle.setBounds (0, 0, 98, 40);
    addAndMakeVisible (handle);

    handle.nameLabel.setText (name, juce::dontSendNotification);
    if (name == "Input")
    {
        handle.nameOffsetX = -34;
        handle.nameOffsetY = -10;
    }
    else if (name == "Output")
    {
        handle.nameOffsetX = 38;
        handle.nameOffsetY = -16;
        handle.isOutput = true;
        handle.unitOffset = 66;
    }

    handle.valueLabel.setText (formatDbString (handle.slider.getValue(), 1), juce::dontSendNotification);
    handle.slider.setRange (sliderMin, sliderMax, 0.1);
    handle.decimals = 1;
    // The setBounds above laid the handle out before its offsets and decimals were set, so the
    // layout runs again.
    handle.resized();
    handle.setInterceptsMouseClicks (false, false);

    handle.slider.onValueChange = [this] { followValue(); };
}

MovingParameterOstrel::~MovingParameterOstrel()
{
    endInteraction();
}

juce::String MovingParameterOstrel::formatDbString (double value, int decimals)
{
    return ParameterOstrel::dbText (value, decimals);
}

bool MovingParameterOstrel::rangesAreEmpty() const
{
    return ! (sliderMax != sliderMin) || ! (valueMax != valueMin);
}

// Maps the value to the slider scale, then to pixels. With both ranges -20 to 20 and a travel of
// 160, a value of 10 lands at y 40, or at 120 when inverted, where the minimum is at the top.
void MovingParameterOstrel::placeHandle (double value)
{
    // The placing divides by both ranges' widths: with an empty one the handle stays.
    if (rangesAreEmpty())
        return;
    auto travel = getHeight() - handle.getHeight();
    // Without a usable height the travel falls back to 160 design units, so the handle still gets
    // a position.
    if (travel <= 0)
        travel = R (160.0f, scale);

    const auto p = sliderMin + (value - valueMin) * (sliderMax - sliderMin) / (valueMax - valueMin);
    const auto exact = inverted ? (p - sliderMin) * travel / (sliderMax - sliderMin)
                                : (p - sliderMax) * travel / (sliderMin - sliderMax);
    auto y = juce::roundToInt (exact);
    y = y < 0 ? 0 : juce::jmin (y, travel);
    handle.setBounds (0, y, handle.getWidth(), handle.getHeight());
}

void MovingParameterOstrel::followValue()
{
    // The setValue in mouseDrag calls back into here; following it would replace the pointer's y
    // with one computed from the slider's rounded value.
    if (dragging)
        return;
    placeHandle (handle.slider.getValue());
    if (! handle.valueLabel.isBeingEdited())
        handle.valueLabel.setText (formatDbString (handle.slider.getValue(), 1), juce::dontSendNotification);
}

void MovingParameterOstrel::setScale (float s)
{
    if (s == scale)
        return;
    scale = s;
    handle.setBounds (0, 0, R (98.0f, s), R (50.0f, s));
    // The setBounds above may have run the handle's layout with its old scale, so it is repeated
    // once the new one is stored.
    if (handle.scale != s)
    {
        handle.scale = s;
        handle.resized();
    }
    placeHandle (handle.slider.getValue());
}

void MovingParameterOstrel::resized()
{
    handle.setBounds (0, 0, R (98.0f, scale), R (50.0f, scale));
    handle.resized();
    placeHandle (handle.slider.getValue());
}

void MovingParameterOstrel::endDrag (bool reportEnd)
{
    if (! dragging)
        return;
    // Cleared before the gesture closes, so callbacks from the reset find no open drag: a nested
    // endDrag returns at once and followValue works again.
    dragging = false;
    dragGesture.reset();
    if (reportEnd && onDragEnd)
        onDragEnd();
}

void MovingParameterOstrel::endInteraction()
{
    endDrag (true);
    handle.endInteraction();
}

void MovingParameterOstrel::mouseEnter (const juce::MouseEvent& event)
{
    toFront (false);
    // An open drag with no button held means its release did not arrive here; it is closed now so
    // the gesture does not stay open.
    if (dragging && ! event.mods.isAnyMouseButtonDown())
        endDrag (true);
    Widgets::reportHover (onHover, true, tooltipKey);
}

void MovingParameterOstrel::mouseExit (const juce::MouseEvent&)
{
    Widgets::reportHover (onHover, false, tooltipKey);
}

void MovingParameterOstrel::mouseDown (const juce::MouseEvent& event)
{
    const auto secondClick = doubleClicks.isSecondClick (event);
    const auto position = event.getPosition();
    if (! handle.getBounds().contains (position))
        return;

    if (secondClick)
    {
        // The second press opens the field and goes on as no drag; the first one's drag has ended.
        endDrag (false);
        openValueField();
        return;
    }

    endDrag (true);
    dragging = true;
    dragStartMouseY = position.y;
    dragStartHandleY = handle.getY();
    dragGesture.emplace (handle.slider);
    if (onDragStart)
        onDragStart();
}

void MovingParameterOstrel::mouseDrag (const juce::MouseEvent& event)
{
    if (! dragging)
        return;
    if (! event.mods.isAnyMouseButtonDown())
    {
        endDrag (true);
        return;
    }

    // The drag divides by the travel and by both ranges' widths: without them it changes nothing.
    const auto travel = getHeight() - handle.getHeight();
    if (travel <= 0 || rangesAreEmpty())
        return;

    // The handle keeps its distance to the pointer: pressed at 50 with the handle at 40 and moved
    // to 70, y is 60. With ranges of -20 to 20 and a travel of 160 that makes 5, or -5 when
    // inverted.
    auto y = event.getPosition().y - dragStartMouseY + dragStartHandleY;
    y = y < 0 ? 0 : juce::jmin (y, travel);
    const auto position = inverted ? sliderMin + y * (sliderMax - sliderMin) / travel
                                   : sliderMax + (sliderMin - sliderMax) * y / travel;
    auto value = valueMin + (valueMax - valueMin) * (position - sliderMin) / (sliderMax - sliderMin);
    // The clamp expects valueMin to be the smaller one.
    value = value < valueMin ? valueMin : juce::jmin (value, valueMax);

    // Inside the press's gesture, delivered before the next event.
    handle.slider.setValue (value, juce::sendNotificationSync);
    handle.setBounds (0, y, handle.getWidth(), handle.getHeight());
    if (! handle.valueLabel.isBeingEdited())
        handle.valueLabel.setText (formatDbString (handle.slider.getValue(), 1), juce::dontSendNotification);
    repaint();
    if (onValueChanged)
        onValueChanged();
}

void MovingParameterOstrel::mouseUp (const juce::MouseEvent&)
{
    endDrag (true);
}

void MovingParameterOstrel::openValueField()
{
    // The field opens with the plain number at two decimals, -3.50 rather than -3.5 dB; a field
    // already open keeps what was typed.
    if (! handle.valueLabel.isBeingEdited())
        handle.valueLabel.setText (juce::String (handle.slider.getValue(), 2), juce::dontSendNotification);
    handle.valueLabel.showEditor();
}

void MovingParameterOstrel::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    auto details = wheel;
    // An inverted fader's values grow downwards, so the vertical turn is reversed to move the
    // handle the same way on screen.
    if (inverted)
        details.deltaY = -details.deltaY;
    // A slider that declines the wheel hands it up to its parents, which ends here again.
    if (handle.slider.isEnabled() && handle.slider.isScrollWheelEnabled())
        handle.slider.mouseWheelMove (event.getEventRelativeTo (&handle.slider), details);
}
