/*
 * Sets up one knob, fader or footer field with its parameter attached, and plays mouse input to
 * it. The constructor builds the control, attaches its slider, sends a start value through the
 * parameter and creates the recorder last, so the log holds only what comes later. The mouse
 * helpers call the component's handlers directly with events made by ValueControlEvents. At the
 * end, kinds() condenses the log, and tearDown() removes the parts in the order their dependencies
 * demand.
 */
#pragma once

#include <sstream>

#include "processor/PluginProcessor.h"
#include "support/GestureRecorder.h"
#include "support/ValueControlEvents.h"
#include "widgets/FooterParameterOstrel.h"
#include "widgets/KnobOstrel.h"
#include "widgets/MovingParameterOstrel.h"

// One value control as the main window sets it up, bound to a real processor's parameter through
// the framework's slider attachment, with a gesture recorder started after the set-up.
namespace ValueControlRigs
{
using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;
// In JUCE this is the Command key on macOS and Ctrl elsewhere.
inline const auto command = juce::ModifierKeys (juce::ModifierKeys::commandModifier);

// The values 0 to 4 serve as indexes into the expected arrays of the gesture tests, so a new or
// moved entry means changing those arrays too.
enum class Control
{
    knob,
    inputFader,
    outputFader,
    stereoLink,
    release
};

inline const char* nameOf (Control control)
{
    switch (control)
    {
        case Control::knob: return "knob";
        case Control::inputFader: return "input fader";
        case Control::outputFader: return "output fader";
        case Control::stereoLink: return "stereo link";
        case Control::release: return "release";
    }
    return "";
}

struct Rig
{
    VorlaneAudioProcessor& processor;
    Control control;
    std::unique_ptr<KnobOstrel> knob;
    std::unique_ptr<MovingParameterOstrel> fader;
    std::unique_ptr<FooterParameterOstrel> field;
    // Declared after the controls, so that plain destruction also drops it while its slider still
    // exists; it has to unregister itself from that slider.
    std::unique_ptr<Attachment> attachment;
    std::unique_ptr<ValueControlEvents> events;
    std::unique_ptr<GestureRecorder> gestures;
    juce::String parameterId;

    Rig (VorlaneAudioProcessor& processorToUse, Control which) : processor (processorToUse), control (which)
    {
        processor.ensureThemeAssetsLoaded (false);
        juce::Slider* slider = nullptr;
        double start = 0.0;
        switch (control)
        {
            case Control::knob:
                knob = std::make_unique<KnobOstrel> (processor.knobSpriteSheet, processor.knobLightsSheet);
                knob->slider.setRange (0.0, 10.0, 0.0);
                slider = &knob->slider;
                parameterId = "balance";
                start = 3.14159;
                break;
            case Control::inputFader:
            case Control::outputFader:
            {
                // The input runs from 0 to 18 and starts at 9, the output from -18 to 0 and starts
                // at -9, so both have room to move either way.
                const auto input = control == Control::inputFader;
                fader = std::make_unique<MovingParameterOstrel> (processor, input ? "Input" : "Output", input ? 0 : -18,
                                                                 input ? 18 : 0, input ? 0 : -18, input ? 18 : 0, input);
                fader->setBounds (29, 134, 98, 423);
                slider = &fader->handle.slider;
                parameterId = input ? "threshold" : "output";
                start = input ? 9.0 : -9.0;
                break;
            }
            case Control::stereoLink:
            case Control::release:
                field = std::make_unique<FooterParameterOstrel>();
                field->nameText = control == Control::stereoLink ? "STEREO LINK " : "";
                field->unitSuffix = control == Control::stereoLink ? "%" : "";
                field->ownerDrawsValue = control == Control::release;
                field->decimals = control == Control::release ? 1 : 0;
                field->dragFactor = control == Control::release ? 0.0078125f : 0.125f;
                field->valueLabel.setVisible (control != Control::release); // as the main window has it
                field->setBounds (0, 0, 160, 20);
                slider = &field->slider;
                parameterId = control == Control::stereoLink ? "stereoLink" : "release";
                start = control == Control::stereoLink ? 37.4 : 5.0;
                break;
        }
        attachment = std::make_unique<Attachment> (processor.apvts, parameterId, *slider);
        auto* parameter = processor.apvts.getParameter (parameterId);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) start));
        // The bounds were set before the start value arrived, and setting equal bounds again would
        // not trigger a layout, so the layout is called directly.
        if (field != nullptr)
            field->resized();
        events = std::make_unique<ValueControlEvents> (component());
        gestures = std::make_unique<GestureRecorder> (processor);
    }

    // Needs a live control: after tearDown() all three pointers are empty.
    juce::Component& component()
    {
        if (knob != nullptr)
            return *knob;
        if (fader != nullptr)
            return *fader;
        return *field;
    }
    juce::Label& entryLabel()
    {
        if (knob != nullptr)
            return knob->valueEditor;
        if (fader != nullptr)
            return fader->handle.valueLabel;
        return field->valueLabel;
    }
    juce::Point<float> pressPoint() const
    {
        if (knob != nullptr)
            return { 50, 40 };
        if (fader != nullptr)
            return fader->handle.getBounds().getCentre().toFloat();
        return { 10, 10 };
    }
    // Positive is downwards: a fader is dragged 30 pixels down, the other controls 10 pixels up.
    float dragDistance() const { return fader != nullptr ? 30.0f : -10.0f; }

    void press (juce::ModifierKeys mods = {}) { component().mouseDown (events->press (pressPoint(), mods)); }
    // The press point is read afresh on each call, so for a fader dy counts from wherever the
    // handle's centre is at that moment.
    void dragBy (float dy) { component().mouseDrag (events->dragTo (pressPoint().translated (0, dy))); }
    void release (bool dragged, juce::ModifierKeys mods = {}, float dy = 0.0f)
    {
        component().mouseUp (events->release (pressPoint().translated (0, dy), dragged, mods));
    }
    void drag()
    {
        press();
        dragBy (dragDistance() / 2);
        dragBy (dragDistance());
        release (true, {}, dragDistance());
    }
    void wheel()
    {
        juce::MouseWheelDetails details {};
        details.deltaY = 0.5f;
        component().mouseWheelMove (events->moveWithoutButton (pressPoint()), details);
    }
    // Two clicks with a short pause make a double-click. They log gestures of their own, which
    // callers clear when they want only those of the entry.
    void openEntry()
    {
        press();
        release (false);
        events->wait (50);
        press();
        release (false);
    }
    void endInteraction()
    {
        if (knob != nullptr)
            knob->endInteraction();
        if (fader != nullptr)
            fader->endInteraction();
        if (field != nullptr)
            field->endInteraction();
    }
    // The owner's teardown: end the interaction, then the attachment goes, then the control.
    void tearDown()
    {
        // Has to come first: a gesture still open can reach the parameter through the slider only
        // while the attachment exists.
        endInteraction();
        attachment.reset();
        knob.reset();
        fader.reset();
        field.reset();
    }
    void stepTimers()
    {
        // Steps only the knob, and at most 20 times, so that a timer that keeps running cannot
        // hang the test.
        if (knob != nullptr)
            for (int i = 0; i < 20 && knob->isTimerRunning(); ++i)
                knob->timerCallback();
    }

    // The kinds logged, runs of values shown once.
    std::string kinds() const
    {
        const auto all = gestures->kindsFor (parameterId);
        std::string squeezed;
        std::istringstream words (all);
        std::string word, last;
        while (words >> word)
        {
            // "begin value value end" becomes "begin value end", while two separate gestures stay
            // two, because other words lie between their values.
            if (word == "value" && last == "value")
                continue;
            squeezed += (squeezed.empty() ? "" : " ") + word;
            last = word;
        }
        return squeezed;
    }
};

} // namespace ValueControlRigs
