/*
 * Draws one browser row and passes its click upward. mouseUp looks for a receiver among the row's
 * ancestors: a folder row goes straight to the browser, a preset row to the list's onItemClicked,
 * which by default hands it on to the browser. The look depends on selected and scale; selected is
 * a plain field, so code that changes it must also call repaint.
 */
#include "presets/PresetItemLabel.h"

#include "presets/PresetFonts.h"
#include "presets/PresetListWrapper.h"
#include "presets/PresetManagerComponentOstrel.h"
#include "widgets/WidgetConventions.h"

using Widgets::R;

PresetItemLabel::PresetItemLabel (const juce::String& nameToShow, const juce::String& authorToShow, int position,
                                  bool folder, const juce::File& listedFrom)
    : name (nameToShow), author (authorToShow), index (position), isFolder (folder), file (listedFrom)
{
}

PresetItemLabel::~PresetItemLabel() = default;

void PresetItemLabel::setScale (float newScale)
{
    scale = newScale;
    repaint();
}

juce::Rectangle<int> PresetItemLabel::textArea() const
{
    return getLocalBounds().reduced (R (8.0f, scale), R (4.0f, scale));
}

juce::Rectangle<int> PresetItemLabel::nameArea() const
{
    const auto area = textArea();
    if (author.isEmpty())
        return area;
    // The name gets the left half, cut to whole pixels, and paintPreset gives the author the rest:
    // a text area 101 wide splits into 50 and 51. Without an author the name has it all.
    return area.withWidth ((int) ((float) area.getWidth() * 0.5f));
}

// Rows have no hover look; they only repaint.
void PresetItemLabel::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void PresetItemLabel::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void PresetItemLabel::mouseUp (const juce::MouseEvent&)
{
    auto* parent = getParentComponent();
    if (isFolder && parent != nullptr)
    {
        // The parent itself is tried first because findParentComponentOfClass starts above the
        // component it is called on and would pass over a browser that holds the row directly.
        auto* browser = dynamic_cast<PresetManagerComponentOstrel*> (parent);
        if (browser == nullptr)
            browser = parent->findParentComponentOfClass<PresetManagerComponentOstrel>();
        if (browser != nullptr)
        {
            browser->onItemClicked (this);
            return;
        }
    }
    if (parent == nullptr)
        return;

    // Preset rows sit in the viewport's content component, so this cast fails for them and the
    // search upward finds the list.
    auto* list = dynamic_cast<PresetListWrapper*> (parent);
    if (list == nullptr)
        list = parent->findParentComponentOfClass<PresetListWrapper>();
    if (list != nullptr && list->onItemClicked)
        list->onItemClicked (this);
}

void PresetItemLabel::paint (juce::Graphics& g)
{
    if (isFolder)
        paintFolder (g);
    else
        paintPreset (g);
}

void PresetItemLabel::paintFolder (juce::Graphics& g)
{
    auto font = PresetFonts::dialogFont (16.0f * scale);
    font.setUnderline (selected);
    g.setFont (font);
    g.setColour (selected ? juce::Colour (0xffffffff) : juce::Colour (0xff5b5b5b));
    const auto inset = R (12.0f, scale);
    g.drawText (name, getLocalBounds().withTrimmedLeft (inset).withTrimmedRight (inset),
                juce::Justification::centredLeft, true);
}

void PresetItemLabel::paintPreset (juce::Graphics& g)
{
    if (selected)
    {
        g.setColour (juce::Colour (0xff3f3f3f));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f * scale);
    }

    g.setColour (selected ? juce::Colour (0xffffffff) : juce::Colour (0xff656565));
    g.setFont (PresetFonts::dialogFont (14.0f * scale));
    g.drawText (name, nameArea(), juce::Justification::centredLeft, true);

    if (author.isEmpty())
        return;
    g.setColour (juce::Colour (0xffffffff));
    g.setFont (PresetFonts::make (EmbeddedFonts::Face::interTightExtraLight, 14.0f * scale, 0.01f));
    g.drawText (author, textArea().withTrimmedLeft (nameArea().getWidth()), juce::Justification::centredRight, true);
}
