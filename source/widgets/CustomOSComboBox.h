#pragma once

#include "widgets/DropDownChooser.h"

// A row of the oversampling list.
class CustomOSPopupItem : public ChooserPopupItem
{
public:
    using ChooserPopupItem::ChooserPopupItem;
};

// The oversampling list's look: the rows alone, no fill of its own.
class CustomOSPopupLookAndFeel : public ChooserPopupLookAndFeel
{
public:
    CustomOSPopupLookAndFeel() : ChooserPopupLookAndFeel (false) {}
};

// The oversampling chooser: "OS: " and the factor, in the parameter's choice order; opens above.
class CustomOSComboBox : public DropDownChooser
{
public:
    static const DropDownChooserStyle chooserStyle;

    CustomOSComboBox();

protected:
    std::unique_ptr<ChooserPopupItem> makeRow (int index) const override;
    std::unique_ptr<juce::LookAndFeel_V4> makePopupLookAndFeel() const override;
};
