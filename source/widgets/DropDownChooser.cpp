/*
 * Paints the chosen value and runs the pop-up list from press to answer. A left press builds rows,
 * a look and an invisible anchor in the parent, then shows the menu asynchronously; the answer
 * comes back later through handlePopupResult. That stores the index, clears the open state and
 * calls onChange last. The style decides between the two faces, and the virtual makeRow and
 * makePopupLookAndFeel let a derived chooser replace the parts of the list. Fonts depend on scale,
 * and the value's geometry is measured from them.
 */
#include "widgets/DropDownChooser.h"

namespace
{
using Widgets::R;
using Kind = DropDownChooserStyle::Kind;

constexpr juce::uint32 labelledBoxColour = 0xffe6e6e6;
constexpr juce::uint32 firstIndexColour = 0xff8e8e8e;
constexpr juce::uint32 otherIndexColour = 0xffffffff;

int widthOf (const juce::Font& font, const juce::String& text)
{
    return juce::roundToInt (font.getStringWidthFloat (text));
}
} // namespace

// The style is kept by reference and must outlive the chooser. The fonts are built here at scale
// 1, so text can be measured before setScale is first called.
DropDownChooser::DropDownChooser (const DropDownChooserStyle& chooserStyle, juce::StringArray rowTexts,
                                  int initialIndex)
    : items (std::move (rowTexts)), selectedIndex (initialIndex), style (chooserStyle)
{
    updateFonts();
    setMouseClickGrabsKeyboardFocus (false);
    // The labelled box starts a quarter of a scaled pixel above the component and its label up to
    // one scale higher, so clipping to the bounds would cut both.
    setPaintingIsUnclipped (style.kind == Kind::labelledBox);
}

DropDownChooser::~DropDownChooser()
{
    // The framework drops a menu whose anchor is gone only while it still shows; an open list
    // must never outlive the window it belongs to.
    if (popupOpen)
        juce::PopupMenu::dismissAllActiveMenus();
    popupLookAndFeel.reset();
    popupAnchor.reset();
}

void DropDownChooser::updateFonts()
{
    prefixFont = Widgets::makeFont (style.prefixFace, style.prefixPointHeight * scale, style.extraKerning);
    valueFont = Widgets::makeFont (style.valueFace, style.valuePointHeight * scale, style.extraKerning);
    unitFont = Widgets::makeFont (style.unitFace, style.unitPointHeight * scale, style.extraKerning);
}

// An unchanged scale returns early; after any other change that affects the fonts, updateFonts has
// to be called directly.
void DropDownChooser::setScale (float newScale)
{
    if (newScale == scale)
        return;
    scale = newScale;
    updateFonts();
    repaint();
}

void DropDownChooser::mouseEnter (const juce::MouseEvent&)
{
    Widgets::reportHover (onHover, true, tooltipKey);
}

void DropDownChooser::mouseExit (const juce::MouseEvent&)
{
    Widgets::reportHover (onHover, false, tooltipKey);
}

juce::String DropDownChooser::shownText (int index) const
{
    // The index is checked against the list really shown, so -1 or a row past its end gives an
    // empty text, not an error.
    const auto& shown = displayItems.isEmpty() ? items : displayItems;
    return juce::isPositiveAndBelow (index, shown.size()) ? shown[index] : juce::String();
}

// Taken over all rows, not just the selected one, so the box and the pop-up keep their width when
// the selection changes.
int DropDownChooser::getMaxValueTextWidthPx() const
{
    int widest = 0;
    for (const auto& text : displayItems.isEmpty() ? items : displayItems)
        widest = juce::jmax (widest, widthOf (valueFont, text));
    return widest;
}

int DropDownChooser::labelWidth() const
{
    return widthOf (prefixFont, style.prefix);
}

// In the chooser's own coordinates. With a label 60 wide, a widest value of 30 and scale 2 the box
// is x = 67, y = -0.5, width 43, height 37.
juce::Rectangle<float> DropDownChooser::valueBox() const
{
    return { (float) labelWidth() + 3.5f * scale, -0.25f * scale,
             juce::jmax (1.0f, (float) getMaxValueTextWidthPx() + 6.5f * scale), juce::jmax (1.0f, 18.5f * scale) };
}

// The chooser's position is added because the anchor becomes its sibling in the parent, not its
// child.
juce::Rectangle<int> DropDownChooser::anchorBounds() const
{
    if (style.kind == Kind::labelledBox)
    {
        const auto box = valueBox();
        return { getX() + juce::roundToInt (box.getX()), getY() + juce::roundToInt (box.getY()),
                 juce::roundToInt (box.getWidth()), juce::roundToInt (box.getHeight()) };
    }
    return { getX() + labelWidth(), getY(),
             getMaxValueTextWidthPx() + juce::jmax (1, R (style.valuePadding, scale)), getHeight() };
}

// In the prefixed kind row 0 is grey and the other rows white; the labelled box has one colour
// whatever is selected.
juce::Colour DropDownChooser::faceColour() const
{
    if (style.kind == Kind::labelledBox)
        return juce::Colour (labelledBoxColour);
    return juce::Colour (selectedIndex == 0 ? firstIndexColour : otherIndexColour);
}

void DropDownChooser::paint (juce::Graphics& g)
{
    if (style.kind == Kind::labelledBox)
        paintLabelledBox (g);
    else
        paintPrefixed (g);
}

void DropDownChooser::paintPrefixed (juce::Graphics& g) const
{
    juce::AttributedString text;
    text.append (style.prefix, prefixFont, faceColour());
    text.append (shownText (selectedIndex), valueFont, faceColour());
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::none);
    // The left inset is taken off the width too, so the right edge stays at the component's edge.
    text.draw (g, { 3.0f * scale, 0.0f, (float) getWidth() - 3.0f * scale, (float) getHeight() });
}

void DropDownChooser::paintLabelledBox (juce::Graphics& g) const
{
    g.setColour (faceColour());
    g.setFont (prefixFont);
    // The top moves up while the bottom stays about where it was, which lifts the centred text by
    // half the shift: at scale 2 and height 20 the box runs from -2 to 20 and its centre is 9
    // instead of 10.
    g.drawText (style.prefix, juce::Rectangle<int> (0, (int) -scale, labelWidth(), (int) ((float) getHeight() + scale)),
                juce::Justification::centredLeft, true);

    const auto box = valueBox();
    g.drawRect (box, 1.0f);

    // The digits in the value face, from the "%" on in the unit face.
    const auto value = shownText (selectedIndex);
    const auto unitStart = value.indexOfChar ('%');
    juce::AttributedString text;
    text.append (unitStart < 0 ? value : value.substring (0, unitStart), valueFont, faceColour());
    if (unitStart >= 0)
        text.append (value.substring (unitStart), unitFont, faceColour());
    text.setJustification (juce::Justification::centred);
    text.setWordWrap (juce::AttributedString::none);
    text.draw (g, box);
}

void DropDownChooser::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isLeftButtonDown())
        return;
    // A press on the face while the list is open closes it and does not open it again. The
    // dismissal covers all active JUCE menus, not just this one.
    if (popupOpen)
    {
        closePopup();
        juce::PopupMenu::dismissAllActiveMenus();
        return;
    }
    openPopup();
}

std::unique_ptr<ChooserPopupItem> DropDownChooser::makeRow (int index) const
{
    return std::make_unique<ChooserPopupItem> (style, shownText (index), valueFont, index == selectedIndex, scale);
}

std::unique_ptr<juce::LookAndFeel_V4> DropDownChooser::makePopupLookAndFeel() const
{
    return std::make_unique<ChooserPopupLookAndFeel> (style.fillsPopupBackground);
}

void DropDownChooser::openPopup()
{
    // The anchor lives in the parent; without one there is nothing to line the list up with.
    auto* parent = getParentComponent();
    // Returns before popupOpen is set, so a chooser without a parent does not count as open.
    if (parent == nullptr)
        return;

    popupOpen = true;
    repaint();

    juce::PopupMenu menu;
    // Item ids start at 1 because JUCE reports 0 for a dismissed menu; handlePopupResult takes the
    // 1 off again.
    for (int i = 0; i < items.size(); ++i)
        menu.addCustomItem (i + 1, makeRow (i));

    // The menu does not own its look, so the member keeps it alive while the list shows. It is
    // replaced at the next opening.
    popupLookAndFeel = makePopupLookAndFeel();
    menu.setLookAndFeel (popupLookAndFeel.get());

    popupAnchor = std::make_unique<juce::Component>();
    popupAnchor->setBounds (anchorBounds());
    popupAnchor->setVisible (true);
    parent->addChildComponent (*popupAnchor);

    auto options = juce::PopupMenu::Options()
                       .withTargetComponent (popupAnchor.get())
                       .withPreferredPopupDirection (style.direction)
                       .withMinimumWidth (popupAnchor->getWidth())
                       .withMaximumNumColumns (1);
    if (style.setsStandardItemHeight)
        options = options.withStandardItemHeight (style.kind == Kind::labelledBox ? R (20.0f, scale)
                                                                                  : juce::jmax (1, R (20.0f, scale)));

    // The call returns at once and the answer may come after the chooser is deleted; the
    // SafePointer is null by then, where a captured this would dangle.
    menu.showMenuAsync (options, [chooser = juce::Component::SafePointer<DropDownChooser> (this)] (int result)
                        { handlePopupResult (chooser, result); });
}

void DropDownChooser::closePopup()
{
    popupOpen = false;
    repaint();
}

void DropDownChooser::handlePopupResult (juce::Component::SafePointer<DropDownChooser> chooser, int result)
{
    if (chooser == nullptr)
        return;

    // A result of 3 selects row 2. Choosing the row that is already selected is reported as well,
    // since the old index is not compared.
    std::function<void (int)> report;
    if (result > 0)
    {
        chooser->selectedIndex = result - 1;
        report = chooser->onChange;
    }
    chooser->closePopup();
    // Index, flag and anchor are all settled before the handler runs, and the chooser is not
    // touched after it.
    chooser->popupAnchor.reset();

    // A copy, so the owner may replace its handler or delete the chooser from inside it.
    if (result > 0 && report)
        report (result - 1);
}
