/*
 * Runs a rotary knob drawn from sprite sheets, with a hidden slider as the holder of its value.
 * The knob receives the mouse itself and forwards each event in the slider's coordinates; the
 * slider's value change then picks a target frame, the timer moves currentFrame there, and paint
 * cuts that frame from the sheets. The same timer also delays a Command-click, and
 * lightsClickPending tells timerCallback which of the two jobs a tick belongs to. A press must be
 * matched by a release or by endInteraction, so that the slider's gesture ends.
 */
#include "widgets/KnobOstrel.h"

#include "widgets/TypedSliderValue.h"

namespace
{
using Widgets::R;

// Frames are stacked downwards. The lights sheet has one frame fewer than the dial, so paint
// clamps its index: dial frame 242 uses lights frame 241.
constexpr int dialSheetFrames = 243;
constexpr int lightsSheetFrames = 242;
constexpr int disengagedFrameHeight = 352;

juce::Font fontAtHeight (EmbeddedFonts::Face face, float height)
{
    const auto typeface = EmbeddedFonts::get (face);
    return (typeface != nullptr ? juce::Font (typeface) : juce::Font()).withHeight (height);
}

// Guards against a sheet too short for its assumed frame count. At 100 pixels high the frame
// height becomes 1, and dial frame 150 would lie outside the image, so nothing is drawn for it.
bool containsSource (const juce::Image& image, juce::Rectangle<int> source)
{
    return image.getBounds().contains (source) && ! source.isEmpty();
}
} // namespace

juce::Font makeKnobEditorFont (float scale)
{
    return fontAtHeight (EmbeddedFonts::Face::alteHaasGroteskRegular, 12.0f * scale);
}

KnobOstrel::KnobOstrel (const juce::Image& newKnobSheet, const juce::Image& newLightsSheet)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The slider stays hidden and takes no mouse input of its own; the handlers below call its
    // mouse methods directly.
    slider.setInterceptsMouseClicks (false, false);
    addChildComponent (slider);
    slider.setRange (0.0, 10.0, 0.01);

    valueEditor.setText ({}, juce::dontSendNotification);
    addChildComponent (valueEditor);
    valueEditor.setEditable (false, true, false);
    valueEditor.setInterceptsMouseClicks (false, false);
    valueEditor.addListener (this);
    valueEditor.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    valueEditor.setColour (juce::Label::textColourId, juce::Colours::white);
    valueEditor.setJustificationType (juce::Justification::centred);

    // Fires for changes from the mouse, the value editor and the owner alike, so the dial follows
    // them all by one path.
    slider.onValueChange = [this]
    {
        updateQuantizedTarget();
        ensureAnimationTimer();
    };

    setSize (113, 108);

    storeSheets (newKnobSheet, newLightsSheet);
    // jumpToTarget is still true here, so the first frame is taken without animation; clearing it
    // below lets later changes animate.
    updateQuantizedTarget();
    currentFrame = targetFrame;
    intermediateFrame = -1;
    jumpToTarget = false;
}

KnobOstrel::~KnobOstrel()
{
    // Comes before removeListener, because closing an open editor reaches editorHidden through the
    // listener.
    endInteraction();
    stopTimer();
    valueEditor.removeListener (this);
}

void KnobOstrel::storeSheets (const juce::Image& newKnobSheet, const juce::Image& newLightsSheet)
{
    knobSheet = newKnobSheet;
    lightsSheet = newLightsSheet;
    knobFrameCount = dialSheetFrames;
    if (knobSheet.isValid())
    {
        frameWidth = juce::jmax (1, knobSheet.getWidth() < 2 ? 1 : knobSheet.getWidth());
        // The frame count is fixed and the height derived from it: a sheet 60021 pixels high gives
        // 60021 / 243 = 247. A remainder is dropped.
        frameHeight = juce::jmax (1, (knobSheet.getHeight() < 2 ? 1 : knobSheet.getHeight()) / dialSheetFrames);
    }
    else
    {
        frameWidth = 246;
        frameHeight = 247;
    }
    lightsFrameCount = lightsSheet.isValid() ? lightsSheetFrames : 0;
}

void KnobOstrel::setSpriteSheets (const juce::Image& newKnobSheet, const juce::Image& newLightsSheet)
{
    const auto hadDial = knobSheet.isValid();
    storeSheets (newKnobSheet, newLightsSheet);

    const auto last = knobFrameCount - 1;
    currentFrame = juce::jlimit (0, last, currentFrame);
    targetFrame = juce::jlimit (0, last, targetFrame);
    if (intermediateFrame > last)
        intermediateFrame = last;

    // Without a dial sheet updateQuantizedTarget returns early, so the target may lag behind the
    // slider. The first valid sheet catches up at once, and the timer that this may have started
    // is stopped.
    if (! hadDial && knobSheet.isValid())
    {
        updateQuantizedTarget();
        currentFrame = targetFrame;
        intermediateFrame = -1;
        stopTimer();
    }
    repaint();
}

void KnobOstrel::setLabelImages (const juce::Image& engaged, const juce::Image& disengaged)
{
    labelImage = engaged;
    labelImageDisengaged = disengaged;
    repaint();
}

void KnobOstrel::setLightsDisengagedImage (const juce::Image& image)
{
    lightsDisengagedImage = image;
    if (! image.isValid())
        disengagedFrameCount = 0;
    else
        disengagedFrameCount = image.getHeight() < disengagedFrameHeight ? 1 : image.getHeight() / disengagedFrameHeight;
    repaint();
}

void KnobOstrel::setScale (float newScale)
{
    if (newScale == scale)
        return;
    scale = newScale;
    const auto font = makeKnobEditorFont (newScale);
    if (valueEditor.getFont() != font)
    {
        valueEditor.setFont (font);
        valueEditor.repaint();
    }
    // The bounds of the knob don't change here, so JUCE wouldn't call this, yet the child bounds
    // depend on the scale.
    resized();
    repaint();
}

void KnobOstrel::setLightsDisengaged (bool disengaged)
{
    if (disengaged == lightsDisengaged)
        return;
    lightsDisengaged = disengaged;
    repaint();
}

void KnobOstrel::setCaption (const juce::String& text)
{
    if (text == caption)
        return;
    caption = text;
    repaint();
}

void KnobOstrel::setLabelOffset (int x, int y)
{
    // The flag makes an explicit offset of (0, 0) differ from none, for which paint centres the
    // label.
    if (labelOffsetSet && labelOffset == juce::Point<int> (x, y))
        return;
    labelOffset = { x, y };
    labelOffsetSet = true;
    repaint();
}

void KnobOstrel::setDialOffset (int x, int y)
{
    if (dialOffset == juce::Point<int> (x, y))
        return;
    dialOffset = { x, y };
    resized();
    repaint();
}

void KnobOstrel::setContentOffsetX (int offset)
{
    if (offset == contentOffsetX)
        return;
    contentOffsetX = offset;
    resized();
    repaint();
}

void KnobOstrel::updateQuantizedTarget()
{
    if (! knobSheet.isValid())
        return;

    const auto minimum = slider.getMinimum(), maximum = slider.getMaximum();
    int target = 0;
    if (maximum - minimum > 0.0)
    {
        // Position is linear in the value, whatever skew the slider has. Halving before rounding
        // and doubling after leaves only even frames: value 3 of 0 to 10 gives 242 x 0.3 x 0.5 =
        // 36.3, so 36 and frame 72. A range of zero length stays on frame 0.
        const auto p = juce::jlimit (0.0, 1.0, (slider.getValue() - minimum) / (maximum - minimum));
        const auto half = juce::roundToInt ((double) (knobFrameCount - 1) * p * 0.5);
        target = half < 0 ? 0 : juce::jmin (knobFrameCount - 1, 2 * half);
    }

    if (target == targetFrame)
        return;

    if (target == currentFrame)
        intermediateFrame = -1;
    else
    {
        const auto sum = currentFrame + target;
        // The even frame at or just below the midpoint. From 72 to 120 the sum is 192 and the stop
        // is 96; from 10 to 12 it would be 10 again, so there is no stop and -1 is stored.
        auto between = sum < -3 ? 0 : juce::jmin (knobFrameCount - 1, (sum / 4) * 2);
        intermediateFrame = (between == target || between == currentFrame) ? -1 : between;
    }
    targetFrame = target;

    if (jumpToTarget)
    {
        currentFrame = target;
        repaint();
        return;
    }
    // The stop is shown at once instead of at the next tick. In the move from 72 to 120, frame 96
    // appears here and the first tick brings 120.
    if (intermediateFrame >= 0)
    {
        currentFrame = intermediateFrame;
        repaint();
    }
    ensureAnimationTimer();
}

void KnobOstrel::ensureAnimationTimer()
{
    if (currentFrame == targetFrame && intermediateFrame < 0)
        return;
    const auto wanted = dragging ? 16 : 33;
    // Starting a running timer resets its countdown, so a quick stream of value changes would keep
    // putting the tick off. Only a different rate, after a press or release, restarts it.
    if (isTimerRunning() && animationIntervalMs == wanted)
        return;
    startTimer (wanted);
    animationIntervalMs = wanted;
}

void KnobOstrel::timerCallback()
{
    if (lightsClickPending)
    {
        // Flag and timer are cleared before the callback, so one click is reported once, and
        // nothing here is touched after it returns.
        lightsClickPending = false;
        stopTimer();
        if (onLightsClicked)
            onLightsClicked();
        return;
    }

    if (jumpToTarget)
    {
        if (currentFrame == targetFrame)
            jumpToTarget = false;
        else
        {
            currentFrame = targetFrame;
            repaint();
        }
    }
    else if (currentFrame == targetFrame)
        intermediateFrame = -1;
    else
    {
        // If the stop is already on screen, as updateQuantizedTarget leaves it, this goes straight
        // to the target.
        if (intermediateFrame >= 0 && intermediateFrame != currentFrame)
            currentFrame = intermediateFrame;
        else
        {
            intermediateFrame = -1;
            currentFrame = targetFrame;
        }
        repaint();
    }

    if (currentFrame == targetFrame && intermediateFrame < 0)
        stopTimer();
}

void KnobOstrel::mouseEnter (const juce::MouseEvent&)
{
    exitHeldBack = false;
    Widgets::reportHover (onHover, true, tooltipKey);
}

void KnobOstrel::mouseExit (const juce::MouseEvent&)
{
    // A drag may leave the knob without ending the hover. mouseUp reports the exit later if the
    // pointer is then outside, and drops it otherwise.
    if (dragging)
    {
        exitHeldBack = true;
        return;
    }
    Widgets::reportHover (onHover, false, tooltipKey);
}

void KnobOstrel::mouseDown (const juce::MouseEvent& event)
{
    editorJustOpened = false;
    pressCompletesDoubleClick = doubleClicks.isSecondClick (event);
    // A Command-click that turns out to be the first of a double-click never reaches the owner,
    // however long this second press is held.
    if (pressCompletesDoubleClick && lightsClickPending)
    {
        lightsClickPending = false;
        stopTimer();
    }
    lastPressOrDrag.reset();
    // juce::MouseEvent can't be assigned, hence emplace. The event is kept so that endInteraction
    // can release the slider without a live mouse event.
    lastPressOrDrag.emplace (event.getEventRelativeTo (&slider));
    slider.mouseDown (*lastPressOrDrag);
    dragging = true;
    ensureAnimationTimer();
}

void KnobOstrel::mouseDrag (const juce::MouseEvent& event)
{
    // Small movements that JUCE doesn't yet count as a drag are held back, so a plain click leaves
    // the value alone.
    if (! event.mouseWasDraggedSinceMouseDown() || ! slider.isEnabled())
        return;
    lastPressOrDrag.reset();
    lastPressOrDrag.emplace (event.getEventRelativeTo (&slider));
    slider.mouseDrag (*lastPressOrDrag);
}

void KnobOstrel::releaseSlider (const juce::MouseEvent& event)
{
    // Cleared before the release, because the slider's callbacks may lead to endInteraction, which
    // would otherwise release it a second time.
    lastPressOrDrag.reset();
    slider.mouseUp (event.getEventRelativeTo (&slider));
    dragging = false;
}

void KnobOstrel::mouseUp (const juce::MouseEvent& event)
{
    // endInteraction may have released the slider already; the real release that follows is then
    // ignored.
    if (! dragging)
        return;

    // Without a callback there is nothing to wait for, so the click isn't held. isCommandDown
    // means Ctrl outside macOS.
    const auto commandClick = ! event.mouseWasDraggedSinceMouseDown() && event.mods.isCommandDown()
                              && ! editorJustOpened && ! pressCompletesDoubleClick && onLightsClicked;
    // The slider hears this release too, so the gesture its press began ends; the value stays.
    releaseSlider (event);
    if (commandClick)
    {
        // timerCallback checks this flag first, so the next tick delivers the click instead of an
        // animation step.
        lightsClickPending = true;
        startTimer (juce::jmax (1, lightsClickDelayMs));
    }
    else
        ensureAnimationTimer();

    // Opened only after releaseSlider, so the drag gesture is over before a typed value can be
    // committed.
    if (pressCompletesDoubleClick)
        openValueEditor();

    if (exitHeldBack)
    {
        exitHeldBack = false;
        if (! getLocalBounds().contains (event.getPosition()))
            Widgets::reportHover (onHover, false, tooltipKey);
    }
}

void KnobOstrel::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A slider that declines the wheel hands it to its parent, which is this knob.
    if (slider.isEnabled() && slider.isScrollWheelEnabled())
        slider.mouseWheelMove (event.getEventRelativeTo (&slider), wheel);
}

void KnobOstrel::openValueEditor()
{
    stopTimer();
    lightsClickPending = false;
    // An editor that is already open keeps what was typed. Otherwise the text must be set before
    // showEditor, which copies it into the editor.
    if (! valueEditor.isBeingEdited())
    {
        valueEditor.setFont (makeKnobEditorFont (scale));
        valueEditor.setText (juce::String (slider.getValue(), 2), juce::dontSendNotification);
    }
    // The label must be visible first, since the editor inside can take keyboard focus only while
    // showing.
    valueEditor.setVisible (true);
    valueEditor.showEditor();
    editorJustOpened = true;
}

void KnobOstrel::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    // Hides the label's own text behind the editor; editorHidden turns it white again.
    label->setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.0f));
    label->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff2a2a2a));
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x4cffffff));
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);

    const auto font = makeKnobEditorFont (scale);
    editor.setFont (font);
    // setFont alone affects only text inserted later, and the editor is already filled.
    editor.applyFontToAllText (font);
    label->setFont (font);
    editor.setJustification (juce::Justification::centred);
    editor.setIndents (0, 0);
    editor.setBorder (juce::BorderSize<int> (0));

    const auto preferred = R (36.0f, scale);
    // At least 28 pixels wide, and above that at most the label's width less 8: a preferred 36 in
    // a label 40 wide becomes 32.
    const auto width = preferred < 28 ? 28 : juce::jmin (label->getWidth() - 8, preferred);
    const auto height = juce::jmax (2, R (2.0f, scale)) + (int) std::ceil (font.getHeight());
    editor.setBounds ((label->getWidth() - width) / 2, (label->getHeight() - height) / 2, width, height);
}

void KnobOstrel::editorHidden (juce::Label* label, juce::TextEditor&)
{
    // Escape leaves the text the editor opened with, which is committed like a typed one.
    if (! closingUnapplied)
        if (const auto typed = TypedSliderValue::read (label->getText()))
            TypedSliderValue::commit (slider, *typed);

    // Cleared only after the text was read, and without notification, so closing leaves no text
    // behind and counts as no edit.
    label->setText ({}, juce::dontSendNotification);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setVisible (false);
}

void KnobOstrel::endInteraction()
{
    if (dragging && lastPressOrDrag.has_value())
    {
        // Already in the slider's coordinates, so it is passed on as it is. It is copied and the
        // store emptied first, so a nested call finds nothing to release.
        const auto event = *lastPressOrDrag;
        lastPressOrDrag.reset();
        slider.mouseUp (event);
    }
    dragging = false;

    if (valueEditor.isBeingEdited())
    {
        // Closing the editor runs editorHidden, which would commit the label's text; the flag
        // holds that back for this call.
        const juce::ScopedValueSetter<bool> unapplied (closingUnapplied, true);
        valueEditor.hideEditor (true);
    }
}

juce::Rectangle<int> KnobOstrel::dialBounds() const
{
    // dialOffset is in quarter units, so the default x of 95 stands for 23.75 before scaling,
    // while contentOffsetX is added as whole pixels, unscaled. The size is a quarter of a 246 x
    // 247 sheet frame.
    return { R ((float) dialOffset.x * 0.25f, scale) + contentOffsetX, R ((float) dialOffset.y * 0.25f, scale),
             R (61.5f, scale), R (61.75f, scale) };
}

void KnobOstrel::resized()
{
    slider.setBounds (dialBounds());
    valueEditor.setBounds (dialBounds());
}

void KnobOstrel::paint (juce::Graphics& g)
{
    if (! knobSheet.isValid())
    {
        g.fillAll (juce::Colour (0xff555555));
        return;
    }

    // currentFrame is a public field, so it is brought into range before it selects a frame.
    currentFrame = juce::jlimit (0, knobFrameCount - 1, currentFrame);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const auto lightsHeight = R (88.0f, scale);

    // Falls back to the normal lights when no disengaged image was set, whereas the label further
    // down has no such fallback.
    const auto useDisengaged = lightsDisengaged && lightsDisengagedImage.isValid() && disengagedFrameCount > 0;
    const auto& lights = useDisengaged ? lightsDisengagedImage : lightsSheet;
    const auto lightsCount = useDisengaged ? disengagedFrameCount : lightsFrameCount;
    if (lights.isValid() && lightsCount > 0 && lights.getWidth() > 0)
    {
        const auto frameH = juce::jmax (1, lights.getHeight() / lightsCount);
        const auto index = juce::jlimit (0, lightsCount - 1, currentFrame);
        const juce::Rectangle<int> source (0, index * frameH, lights.getWidth(), frameH);
        if (containsSource (lights, source))
            g.drawImage (lights, contentOffsetX, 0, R (112.25f, scale), lightsHeight, source.getX(), source.getY(),
                         source.getWidth(), source.getHeight());
    }

    const juce::Rectangle<int> dialSource (0, currentFrame * frameHeight, frameWidth, frameHeight);
    if (frameWidth > 0 && frameHeight > 0 && containsSource (knobSheet, dialSource))
    {
        const auto dial = dialBounds();
        g.drawImage (knobSheet, dial.getX(), dial.getY(), dial.getWidth(), dial.getHeight(), dialSource.getX(),
                     dialSource.getY(), dialSource.getWidth(), dialSource.getHeight());
    }

    // If the picture for the current state is missing, the text caption is drawn instead, even
    // when the other state has one.
    const auto& captionImage = lightsDisengaged ? labelImageDisengaged : labelImage;
    if (captionImage.isValid())
    {
        const auto w = juce::jmax (1, Widgets::quarterScaled (captionImage.getWidth(), scale));
        const auto h = juce::jmax (1, Widgets::quarterScaled (captionImage.getHeight(), scale));
        // Without an offset the label is centred in the strip below the lights: with a knob 108
        // high, lights 88 and a label 12, its top is 88 + (20 - 12) / 2 = 92.
        const auto position = labelOffsetSet
                                  ? juce::Point<int> (contentOffsetX + R ((float) labelOffset.x * 0.25f, scale),
                                                      R ((float) labelOffset.y * 0.25f, scale))
                                  : juce::Point<int> ((getWidth() - w) / 2,
                                                      lightsHeight + (getHeight() - lightsHeight - h) / 2);
        Widgets::drawImageInto (g, captionImage, juce::Rectangle<int> (position.x, position.y, w, h));
    }
    else if (caption.isNotEmpty())
    {
        g.setColour (juce::Colours::white);
        g.setFont (fontAtHeight (EmbeddedFonts::Face::interTightRegular, 12.0f * scale));
        g.drawText (caption, juce::Rectangle<int> (0, lightsHeight, getWidth(), getHeight() - lightsHeight),
                    juce::Justification::centred, true);
    }
}
