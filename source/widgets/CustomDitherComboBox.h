#pragma once

#include "widgets/DropDownChooser.h"

// A row of the dither list.
class CustomDitherPopupItem : public ChooserPopupItem
{
public:
    using ChooserPopupItem::ChooserPopupItem;
};

// The dither list's look: rows on the dark fill; plain text items sized by the widest dither name.
class CustomDitherPopupLookAndFeel : public ChooserPopupLookAndFeel
{
public:
    explicit CustomDitherPopupLookAndFeel (float uiScale);

    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    float scale;
};

// The dither chooser: "DITHER: " and the shown name of the parameter's choice (the fourth, "Quiet",
// shows as "OPTIMIZED"); opens above.
class CustomDitherComboBox : public DropDownChooser
{
public:
    static const DropDownChooserStyle chooserStyle;
    static const juce::StringArray shownNames;

    CustomDitherComboBox();

protected:
    std::unique_ptr<ChooserPopupItem> makeRow (int index) const override;
    std::unique_ptr<juce::LookAndFeel_V4> makePopupLookAndFeel() const override;
};
