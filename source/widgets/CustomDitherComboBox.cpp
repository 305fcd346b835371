/*
 * Fixes the style, names and pop-up look of one drop-down chooser, on top of DropDownChooser.
 * makeRow and makePopupLookAndFeel hand the chooser's current scale to what they build. The
 * choices passed to the base and shownNames correspond by index, so both lists must keep the same
 * length and order.
 */
#include "widgets/CustomDitherComboBox.h"

const DropDownChooserStyle CustomDitherComboBox::chooserStyle {
    DropDownChooserStyle::Kind::prefixed,
    "DITHER: ",
    EmbeddedFonts::Face::rethinkSansRegular,
    11.0f,
    EmbeddedFonts::Face::alteHaasGroteskRegular,
    11.0f,
    EmbeddedFonts::Face::alteHaasGroteskRegular,
    11.0f,
    -0.002f,
    6.0f,
    juce::PopupMenu::Options::PopupDirection::upwards,
    false,
    juce::Colours::white,
    true,
};

const juce::StringArray CustomDitherComboBox::shownNames { "NONE", "NEUTRAL", "HYPED", "OPTIMIZED" };

CustomDitherPopupLookAndFeel::CustomDitherPopupLookAndFeel (float uiScale)
    : ChooserPopupLookAndFeel (true), scale (uiScale)
{
}

void CustomDitherPopupLookAndFeel::getIdealPopupMenuItemSize (const juce::String&, bool, int, int& idealWidth,
                                                              int& idealHeight)
{
    // The text passed in is ignored, so each item gets the same size. The face, 11, -0.002 and 6
    // repeat values in chooserStyle and should change together with them.
    const auto font = Widgets::makeFont (EmbeddedFonts::Face::alteHaasGroteskRegular, 11.0f * scale, -0.002f);
    int widest = 0;
    for (const auto& name : CustomDitherComboBox::shownNames)
        widest = juce::jmax (widest, juce::roundToInt (font.getStringWidthFloat (name)));
    idealWidth = widest + juce::jmax (1, Widgets::R (6.0f, scale));
    // The minimum of 1 keeps the row from vanishing at very small scales.
    idealHeight = juce::jmax (1, Widgets::R (20.0f, scale));
}

CustomDitherComboBox::CustomDitherComboBox()
    : DropDownChooser (chooserStyle, { "Off", "Neutral", "Hyped", "Optimized" }, 0)
{
    displayItems = shownNames;
}

std::unique_ptr<ChooserPopupItem> CustomDitherComboBox::makeRow (int index) const
{
    return std::make_unique<CustomDitherPopupItem> (style, shownText (index), valueFont, index == selectedIndex,
                                                    scale);
}

std::unique_ptr<juce::LookAndFeel_V4> CustomDitherComboBox::makePopupLookAndFeel() const
{
    return std::make_unique<CustomDitherPopupLookAndFeel> (scale);
}
