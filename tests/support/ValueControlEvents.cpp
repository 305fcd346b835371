/*
 * Feeds text and a closing key to a label's open editor, then runs the message loop so that
 * whatever they posted is handled before the test goes on.
 */
#include "support/ValueControlEvents.h"

void ValueControlEvents::dispatch (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void ValueControlEvents::closeWith (juce::Label& label, const juce::KeyPress& key)
{
    // Without an open editor the key is dropped and only the loop runs.
    if (auto* editor = label.getCurrentTextEditor())
        editor->keyPressed (key);
    dispatch();
}

void ValueControlEvents::typeAndClose (juce::Label& label, const juce::String& text, const juce::KeyPress& key)
{
    if (auto* editor = label.getCurrentTextEditor())
        editor->setText (text, false);
    closeWith (label, key);
}
