/*
 * Keeps the list of screenshot sheets and draws the labelled grid that a sheet can return as its
 * image. Sheet files put their functions on the list during static initialisation, and the program
 * later takes a sorted copy of it. A grid works in two steps: adding a row paints its widgets at
 * once into one image per scale and drops the widgets, then rendering measures the stored images
 * and lays them out. Rows must therefore be added before rendering.
 */
#include "ScreenshotSheets.h"

#include <algorithm>
#include <iterator>

#include "processor/SharedGuiImages.h"
#include "widgets/WidgetConventions.h"

namespace ScreenshotSheets
{
namespace
{
std::vector<Sheet>& registry()
{
    // A function-local static is built on first use, so it exists even when another source file
    // registers a sheet before this file's own globals are initialised.
    static std::vector<Sheet> sheets;
    return sheets;
}
} // namespace

bool add (const char* name, DrawFunction draw)
{
    registry().push_back ({ name, draw });
    // The result carries no status; it gives the macro a value to initialise a static variable
    // with, which is what makes the registration run.
    return true;
}

std::vector<Sheet> all()
{
    auto sheets = registry();
    // Registration order across source files is not fixed by the language, so sorting keeps the
    // output order stable.
    std::sort (sheets.begin(), sheets.end(), [] (const Sheet& a, const Sheet& b) { return a.name < b.name; });
    return sheets;
}

SharedGuiImages& images()
{
    // The static pointer holds a reference for the rest of the run, so the cache is not destroyed
    // and rebuilt between sheets.
    static juce::SharedResourcePointer<SharedGuiImages> cache;
    return *cache;
}
} // namespace ScreenshotSheets

namespace
{
constexpr int margin = 16;
constexpr int labelWidth = 260;
constexpr int titleHeight = 40;
constexpr int headerHeight = 24;
constexpr int numScales = (int) std::size (SheetGrid::scales);

juce::Image paintCell (juce::Component& component)
{
    // The floor of 1 keeps the image valid for a component with no width or height.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true);
    juce::Graphics g (image);
    g.fillAll (SheetGrid::windowColour());
    component.paintEntireComponent (g, true);
    return image;
}
} // namespace

SheetGrid::SheetGrid (juce::String sheetTitle) : title (std::move (sheetTitle)) {}

void SheetGrid::addRow (juce::String label, Maker make)
{
    Row row { std::move (label), {} };
    for (const auto scale : scales)
    {
        const auto component = make (scale);
        // A null component still adds an empty image, because render indexes the cells by column
        // and needs one per scale in each row.
        row.cells.push_back (component != nullptr ? paintCell (*component) : juce::Image());
    }
    rows.push_back (std::move (row));
}

juce::Image SheetGrid::render() const
{
    int columnWidths[numScales] {};
    std::vector<int> rowHeights;
    for (const auto& row : rows)
    {
        int height = 20;
        for (int column = 0; column < numScales; ++column)
        {
            // A column is as wide as its widest cell but at least 60, which also leaves room for
            // its scale heading.
            columnWidths[column] = juce::jmax (columnWidths[column], row.cells[(size_t) column].getWidth(), 60);
            height = juce::jmax (height, row.cells[(size_t) column].getHeight());
        }
        rowHeights.push_back (height + margin);
    }

    // With three columns at the minimum of 60 the width is 16 + 260 + 3 * (60 + 16) = 504; a grid
    // without rows is 16 + 40 + 24 = 80 high.
    int width = margin + labelWidth;
    for (const auto columnWidth : columnWidths)
        width += columnWidth + margin;
    int height = margin + titleHeight + headerHeight;
    for (const auto rowHeight : rowHeights)
        height += rowHeight;

    juce::Image sheet (juce::Image::RGB, width, height, true);
    juce::Graphics g (sheet);
    g.fillAll (windowColour());
    g.setColour (juce::Colours::white);
    g.setFont (Widgets::makeFont (EmbeddedFonts::Face::interTightSemiBold, 18.0f));
    g.drawText (title, margin, margin, width - 2 * margin, titleHeight - 8, juce::Justification::topLeft);

    const auto labelFont = Widgets::makeFont (EmbeddedFonts::Face::interTightRegular, 11.0f);
    g.setFont (labelFont);
    g.setColour (juce::Colour (0xff8e8e8e));
    int x = margin + labelWidth;
    for (int column = 0; column < numScales; ++column)
    {
        g.drawText ("scale " + juce::String (scales[column], 1), x, margin + titleHeight, columnWidths[column],
                    headerHeight - 6, juce::Justification::bottomLeft);
        x += columnWidths[column] + margin;
    }

    int y = margin + titleHeight + headerHeight;
    for (size_t r = 0; r < rows.size(); ++r)
    {
        g.setColour (juce::Colour (0xffe6e6e6));
        g.drawText (rows[r].label, margin, y, labelWidth - margin, 20, juce::Justification::centredLeft);
        x = margin + labelWidth;
        for (int column = 0; column < numScales; ++column)
        {
            const auto& cell = rows[r].cells[(size_t) column];
            if (cell.isValid())
            {
                g.setColour (juce::Colour (0xff3a3a3a));
                // The frame lies one pixel outside the cell, in the margin, so it covers none of
                // the widget's own pixels.
                g.drawRect (x - 1, y - 1, cell.getWidth() + 2, cell.getHeight() + 2);
                g.drawImageAt (cell, x, y);
            }
            x += columnWidths[column] + margin;
        }
        y += rowHeights[r];
    }
    return sheet;
}
