#include "widgets/CustomSizeComboBox.h"

namespace
{
// Step k is 60 + 20 * k percent: k = 0 gives "60%", k = 7 gives "200%".
juce::StringArray sizeSteps()
{
    juce::StringArray steps;
    for (int k = 0; k < 8; ++k)
        steps.add (juce::String (60 + 20 * k) + "%");
    return steps;
}
} // namespace

// Static because the base holds it by reference for the chooser's whole life.
const DropDownChooserStyle CustomSizeComboBox::chooserStyle {
    DropDownChooserStyle::Kind::labelledBox,
    "UI Scale: ",
    EmbeddedFonts::Face::rethinkSansExtraBold,
    11.8f,
    EmbeddedFonts::Face::alteHaasGroteskBold,
    11.57f,
    EmbeddedFonts::Face::rethinkSansBold,
    11.57f,
    0.0f,
    8.0f,
    juce::PopupMenu::Options::PopupDirection::downwards,
    true,
    juce::Colour (0xffe6e6e6),
    true,
};

// Row 2 is 60 + 40, so the chooser starts at "100%".
CustomSizeComboBox::CustomSizeComboBox() : DropDownChooser (chooserStyle, sizeSteps(), 2)
{
}

// The rows are set in the header's typeface, as the face's unit, not in the heavier grotesk of its digits.
std::unique_ptr<ChooserPopupItem> CustomSizeComboBox::makeRow (int index) const
{
    return std::make_unique<CustomSizePopupItem> (style, shownText (index), unitFont, index == selectedIndex, scale);
}

std::unique_ptr<juce::LookAndFeel_V4> CustomSizeComboBox::makePopupLookAndFeel() const
{
    return std::make_unique<CustomSizePopupLookAndFeel>();
}
