#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "presets/PresetItemLabel.h"
#include "presets/PresetScrollBarLookAndFeel.h"

// The scrolling list of preset rows, its selection mark and its panel.
class PresetListWrapper : public juce::Component
{
public:
    PresetListWrapper();
    ~PresetListWrapper() override;

    // Called by a preset row when it is clicked; by default it hands the row to the browser holding
    // this list.
    std::function<void (PresetItemLabel*)> onItemClicked;
    juce::OwnedArray<PresetItemLabel> labels;
    int selectedPresetIndex = -1;
    juce::Viewport viewport;
    juce::Component contentComponent;
    PresetScrollBarLookAndFeel scrollBarLookAndFeel;
    float scale = 1.0f;

    // Appends a row: made visible, put in the scrolled area and given the list's scale.
    void addRow (std::unique_ptr<PresetItemLabel> row);

    void layoutLabels();
    // Marks row i and scrolls it into view with a margin of 8; any other index only clears marks.
    void setSelectedPresetIndex (int index);
    void setScale (float newScale);

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void scrollIntoView (const PresetItemLabel& row);
};
