/*
 * Draws one list row and tells the menu how much room it needs. Mouse events set hovered and
 * repaint, and paint picks the fill from it; getIdealSize and textArea both depend on style.kind
 * and scale.
 */
#include "widgets/ChooserPopupItem.h"

#include "widgets/WidgetConventions.h"

using Widgets::R;

// The true passed to the base lets a click on the row choose it without code here. style is held
// by reference, so the style must outlive the row.
ChooserPopupItem::ChooserPopupItem (const DropDownChooserStyle& chooserStyle, juce::String rowText,
                                    juce::Font rowFont, bool selected, float rowScale)
    : juce::PopupMenu::CustomComponent (true),
      style (chooserStyle),
      text (std::move (rowText)),
      font (std::move (rowFont)),
      isSelected (selected),
      scale (rowScale)
{
}

ChooserPopupItem::~ChooserPopupItem() = default;

void ChooserPopupItem::mouseMove (const juce::MouseEvent&)
{
    // A move without an earlier enter still marks the row, and further moves cause no repaint.
    if (hovered)
        return;
    hovered = true;
    repaint();
}

void ChooserPopupItem::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void ChooserPopupItem::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void ChooserPopupItem::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
}

juce::Rectangle<int> ChooserPopupItem::textArea (int rowWidth, int rowHeight) const
{
    // Both values are truncated: at scale 1.5 a 100-pixel row starts its text at 4 and gives it 91
    // pixels.
    if (style.kind == DropDownChooserStyle::Kind::labelledBox)
        return { (int) (3.0f * scale), 0, (int) ((float) rowWidth - 6.0f * scale), rowHeight };
    const auto inset = juce::jmax (1, R (3.0f, scale));
    return { inset, 0, rowWidth - inset, rowHeight };
}

void ChooserPopupItem::paint (juce::Graphics& g)
{
    // Selection wins, so hovering over the chosen row does not change its fill.
    const auto fill = isSelected                          ? selectedFill
                      : (isItemHighlighted() || hovered) ? hoveredFill
                                                         : plainFill;
    g.fillAll (juce::Colour (fill));
    g.setColour (style.rowTextColour);
    g.setFont (font);
    g.drawText (text, textArea (getWidth(), getHeight()), juce::Justification::centredLeft, true);
}

void ChooserPopupItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    const auto textWidth = juce::roundToInt (font.getStringWidthFloat (text));
    if (style.kind == DropDownChooserStyle::Kind::labelledBox)
    {
        idealWidth = textWidth + R (style.valuePadding, scale);
        idealHeight = R (20.0f, scale);
        return;
    }
    idealWidth = textWidth + juce::jmax (1, R (style.valuePadding, scale));
    idealHeight = juce::jmax (1, R (20.0f, scale));
}
