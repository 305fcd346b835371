/*
 * Keeps the preset rows in a scrolled column and marks the selected one. addRow gives a row no
 * position, so layoutLabels must follow it, and the scrolling in setSelectedPresetIndex goes by
 * the positions set there. Clicks leave through onItemClicked.
 */
#include "presets/PresetListWrapper.h"

#include "presets/PresetFonts.h"
#include "presets/PresetManagerComponentOstrel.h"
#include "widgets/WidgetConventions.h"

using Widgets::R;

namespace
{
constexpr int scrollMargin = 8;
}

PresetListWrapper::PresetListWrapper()
{
    onItemClicked = [this] (PresetItemLabel* row)
    {
        if (auto* browser = dynamic_cast<PresetManagerComponentOstrel*> (getParentComponent()))
            browser->onItemClicked (row);
    };
    addAndMakeVisible (viewport);
    // False keeps the viewport from deleting the content component, which is a member of this
    // class.
    viewport.setViewedComponent (&contentComponent, false);
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setScrollBarThickness (8);
    viewport.getVerticalScrollBar().setLookAndFeel (&scrollBarLookAndFeel);
    contentComponent.setSize (200, 100);
}

PresetListWrapper::~PresetListWrapper()
{
    // The look-and-feel is declared after the viewport and so is destroyed before it; the scroll
    // bar has to let go of it first.
    viewport.getVerticalScrollBar().setLookAndFeel (nullptr);
}

void PresetListWrapper::addRow (std::unique_ptr<PresetItemLabel> row)
{
    row->setVisible (true);
    contentComponent.addAndMakeVisible (*row);
    row->setScale (scale);
    // From here labels owns the row and deletes it; contentComponent merely shows it.
    labels.add (row.release());
}

void PresetListWrapper::layoutLabels()
{
    const auto side = R (8.0f, scale);
    const auto firstTop = R (10.0f, scale);
    const auto rowHeight = R (36.0f, scale);
    const auto rowWidth = juce::jmax (viewport.getWidth() - 2 * side, 100);

    for (int i = 0; i < labels.size(); ++i)
        labels[i]->setBounds (side, firstTop + i * rowHeight, rowWidth, rowHeight);

    contentComponent.setSize (rowWidth + 2 * side,
                              juce::jmax (firstTop + labels.size() * rowHeight + side, viewport.getHeight()));
    repaint();
}

void PresetListWrapper::setSelectedPresetIndex (int index)
{
    selectedPresetIndex = index;
    for (int i = 0; i < labels.size(); ++i)
    {
        labels[i]->selected = i == index;
        labels[i]->repaint();
    }
    if (juce::isPositiveAndBelow (index, labels.size()))
        scrollIntoView (*labels[index]);
}

// Moves the view just far enough to show the row plus the margin. With a view 300 high at 0, a row
// from 370 to 406 gives 406 - 300 + 8 = 114; a row already in full view leaves the position alone.
void PresetListWrapper::scrollIntoView (const PresetItemLabel& row)
{
    const auto view = viewport.getViewPosition();
    const auto viewHeight = viewport.getViewHeight();
    const auto rowTop = row.getY();
    const auto rowBottom = row.getBottom();

    auto newTop = view.y;
    if (view.y > rowTop)
        newTop = juce::jmax (rowTop - scrollMargin, 0);
    else if (rowBottom > view.y + viewHeight)
        newTop = juce::jmax (rowBottom - viewHeight + scrollMargin, 0);

    if (newTop != view.y)
        viewport.setViewPosition (view.x, newTop);
}

void PresetListWrapper::setScale (float newScale)
{
    const auto s = PresetFonts::clampScale (newScale);
    if (std::abs (scale - s) <= 0.0001f)
        return;
    viewport.setScrollBarThickness (juce::jmax (R (8.0f, s), 8));
    // Stored before resized runs, because layoutLabels reads it for the row sizes.
    scale = s;
    for (auto* row : labels)
        row->setScale (s);
    resized();
    repaint();
}

void PresetListWrapper::resized()
{
    viewport.setBounds (getLocalBounds());
    for (auto* row : labels)
        row->setVisible (true);
    layoutLabels();
}

void PresetListWrapper::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff2f2f2f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
}
