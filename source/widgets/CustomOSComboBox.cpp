/*
 * Supplies the style, row texts, row type and pop-up look for the oversampling chooser, while
 * DropDownChooser does the painting, opening and reporting through the two factory overrides.
 */
#include "widgets/CustomOSComboBox.h"

// The base keeps a reference to this style, not a copy, so it has to outlive every chooser; static
// storage sees to that.
const DropDownChooserStyle CustomOSComboBox::chooserStyle {
    DropDownChooserStyle::Kind::prefixed,
    "OS: ",
    EmbeddedFonts::Face::rethinkSansRegular,
    11.0f,
    EmbeddedFonts::Face::alteHaasGroteskRegular,
    11.0f,
    EmbeddedFonts::Face::alteHaasGroteskRegular,
    11.0f,
    -0.002f,
    5.0f,
    juce::PopupMenu::Options::PopupDirection::upwards,
    true,
    juce::Colours::white,
    false,
};

// Starts on row 0, "OFF", which the prefixed kind paints in its own colour.
CustomOSComboBox::CustomOSComboBox()
    : DropDownChooser (chooserStyle, { "OFF", "2x", "4x", "8x", "16x", "32x" }, 0)
{
}

std::unique_ptr<ChooserPopupItem> CustomOSComboBox::makeRow (int index) const
{
    return std::make_unique<CustomOSPopupItem> (style, shownText (index), valueFont, index == selectedIndex, scale);
}

std::unique_ptr<juce::LookAndFeel_V4> CustomOSComboBox::makePopupLookAndFeel() const
{
    return std::make_unique<CustomOSPopupLookAndFeel>();
}
