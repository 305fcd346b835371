#pragma once

#include "widgets/DropDownChooser.h"

// A row of the window-size list.
class CustomSizePopupItem : public ChooserPopupItem
{
public:
    using ChooserPopupItem::ChooserPopupItem;
};

// The window-size list's look: rows on the dark fill.
class CustomSizePopupLookAndFeel : public ChooserPopupLookAndFeel
{
public:
    CustomSizePopupLookAndFeel() : ChooserPopupLookAndFeel (true) {}
};

// The window-size chooser: "UI Scale: " and the step (60% to 200%) in an outlined box; opens below.
class CustomSizeComboBox : public DropDownChooser
{
public:
    static const DropDownChooserStyle chooserStyle;

    CustomSizeComboBox();

protected:
    std::unique_ptr<ChooserPopupItem> makeRow (int index) const override;
    std::unique_ptr<juce::LookAndFeel_V4> makePopupLookAndFeel() const override;
};
