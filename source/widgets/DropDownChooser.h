#pragma once

#include "widgets/ChooserPopupItem.h"
#include "widgets/ChooserPopupLookAndFeel.h"
#include "widgets/WidgetConventions.h"

// A small text chooser that opens a pop-up list of rows on a left press and reports the chosen row
// through onChange. It holds no parameter: the owner writes selectedIndex when the value changes
// elsewhere, then repaints. The window-size, oversampling and dither choosers differ only by style.
class DropDownChooser : public juce::Component
{
public:
    ~DropDownChooser() override;

    void updateFonts();
    void setScale (float newScale);

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // The widest shown value in valueFont, 0 without items.
    int getMaxValueTextWidthPx() const;
    // Where the value sits, in the parent's coordinates: the pop-up lines up with it.
    juce::Rectangle<int> anchorBounds() const;
    // The text of row i as the face and the pop-up show it; empty outside the items.
    juce::String shownText (int index) const;

    // The pop-up's answer: 0 when it was dismissed, else the chosen row + 1. A chooser that is gone
    // by then is left alone.
    static void handlePopupResult (juce::Component::SafePointer<DropDownChooser> chooser, int result);

    std::function<void (int)> onChange;
    HoverCallback onHover;
    juce::String tooltipKey;
    // The prefix, or the size chooser's label.
    juce::Font prefixFont;
    juce::Font valueFont;
    juce::Font unitFont;
    juce::StringArray items;
    // The shown texts where they differ from items (dither); items then only count the rows.
    juce::StringArray displayItems;
    int selectedIndex = 0;
    float scale = 1.0f;
    bool popupOpen = false;
    std::unique_ptr<juce::Component> popupAnchor;
    std::unique_ptr<juce::LookAndFeel_V4> popupLookAndFeel;

    const DropDownChooserStyle& style;

protected:
    DropDownChooser (const DropDownChooserStyle& chooserStyle, juce::StringArray rowTexts, int initialIndex);

    virtual std::unique_ptr<ChooserPopupItem> makeRow (int index) const;
    virtual std::unique_ptr<juce::LookAndFeel_V4> makePopupLookAndFeel() const;

private:
    void openPopup();
    void closePopup();
    juce::Colour faceColour() const;
    int labelWidth() const;
    juce::Rectangle<float> valueBox() const;
    void paintPrefixed (juce::Graphics& g) const;
    void paintLabelledBox (juce::Graphics& g) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropDownChooser)
};
