#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A value control's label whose entry keeps the keyboard focus until it closes. When the window
// system takes the focus from the window (a host bringing its plug-in window to the front may
// do so in the middle of a double-click), the entry stays open and gets the keys again once the
// window has the focus back. Return, Escape and a click elsewhere still close it, and so does the
// focus moving to another component.
class ValueEntryLabel : public juce::Label
{
protected:
    void textEditorFocusLost (juce::TextEditor& editor) override;
};
