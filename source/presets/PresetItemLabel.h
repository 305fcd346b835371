#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One row of the preset browser: a folder in the left column or a preset in the list. A preset row
// keeps the file it was listed from, so that actions work on that file, never on one rebuilt from
// the shown name.
class PresetItemLabel : public juce::Component
{
public:
    PresetItemLabel (const juce::String& name, const juce::String& author, int index, bool isFolder,
                     const juce::File& file = {});
    ~PresetItemLabel() override;

    const juce::String name;
    const juce::String author;
    const int index;
    const bool isFolder;
    const juce::File file; // empty for folder rows
    bool selected = false;
    float scale = 1.0f;

    void setScale (float newScale);

    // A preset row's text area, and the part of it its name takes.
    juce::Rectangle<int> textArea() const;
    juce::Rectangle<int> nameArea() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void paintFolder (juce::Graphics&);
    void paintPreset (juce::Graphics&);
};
