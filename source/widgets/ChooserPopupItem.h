#pragma once

#include "widgets/DropDownChooserStyle.h"

// One row of a chooser's pop-up list: its text on a fill that shows selection and hover.
class ChooserPopupItem : public juce::PopupMenu::CustomComponent
{
public:
    static constexpr juce::uint32 selectedFill = 0xff646464;
    static constexpr juce::uint32 hoveredFill = 0xff505050;
    static constexpr juce::uint32 plainFill = 0xff323232;

    ChooserPopupItem (const DropDownChooserStyle& style, juce::String text, juce::Font font, bool isSelected,
                      float scale);
    ~ChooserPopupItem() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    // Does nothing, so a wheel over the rows neither scrolls the menu nor reaches it.
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    // Where the text is drawn in a row of the given size.
    juce::Rectangle<int> textArea (int rowWidth, int rowHeight) const;

    const DropDownChooserStyle& style;
    juce::String text;
    juce::Font font;
    bool isSelected;
    float scale;
    bool hovered = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChooserPopupItem)
};
