#include "widgets/ValueEntryLabel.h"

void ValueEntryLabel::textEditorFocusLost (juce::TextEditor& editor)
{
    // The window lost the focus: its peer gives it back to the entry when the focus returns.
    if (juce::Component::getCurrentlyFocusedComponent() == nullptr)
        return;
    juce::Label::textEditorFocusLost (editor);
}
