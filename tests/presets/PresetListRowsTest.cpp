/*
 * Checks the scrolling preset list, its rows and its scroll bar look by building them off screen,
 * calling layout, selection and mouse functions directly, and comparing rectangles, state and
 * painted pixels. FilledList builds a whole list, whose rows take position and scale from it;
 * presetRow builds a lone row with bounds set by hand. Painting tests render the component over a
 * known panel colour, then look for ink of an expected colour or for areas that stay empty.
 * Selection passes through the list, which marks the row and moves the viewport, while a click
 * passes from the row to the list's onItemClicked.
 */
#include <gtest/gtest.h>

#include "presets/PresetListWrapper.h"
#include "support/MouseEventBuilder.h"
#include "support/UiSnapshot.h"

namespace
{
using Rect = juce::Rectangle<int>;
const juce::Colour listPanel (0xff2f2f2f);

// A list of the given size holding rows "Preset 0" ... with creators on the odd ones.
struct FilledList
{
    PresetListWrapper list;

    // The defaults give rows 364 wide, which is 380 less 8 on both sides, and a view 250 high. The
    // list takes ownership of the rows, so row() hands out references that are valid only as long
    // as the list keeps them.
    FilledList (int numRows, int width = 380, int height = 250, float scale = 1.0f)
    {
        list.setScale (scale);
        for (int i = 0; i < numRows; ++i)
            list.addRow (std::make_unique<PresetItemLabel> ("Preset " + juce::String (i), i % 2 == 1 ? "Ana" : "",
                                                            i, false,
                                                            juce::File ("/presets/Preset " + juce::String (i) + ".xml")));
        list.setSize (width, height);
    }

    PresetItemLabel& row (int i) { return *list.labels[i]; }
    int viewTop() { return list.viewport.getViewPositionY(); }
};

std::unique_ptr<PresetItemLabel> presetRow (const juce::String& name, const juce::String& author, bool selected,
                                            float scale = 1.0f)
{
    auto row = std::make_unique<PresetItemLabel> (name, author, 0, false);
    row->selected = selected;
    row->setScale (scale);
    row->setBounds (0, 0, juce::roundToInt (364 * scale), juce::roundToInt (36 * scale));
    return row;
}

juce::Image onPanel (juce::Component& component)
{
    return UiSnapshot::withMargin (component, 0, listPanel);
}
} // namespace

TEST (PresetListWrapper, StacksRowsAndSizesItsContent)
{
    const struct
    {
        int rows, width, height;
        float scale;
        Rect firstRow, lastRow;
        int contentWidth, contentHeight;
        bool scrollBar;
    } cases[] = {
        { 6, 380, 250, 1.0f, { 8, 10, 364, 36 }, { 8, 190, 364, 36 }, 380, 250, false },
        { 7, 380, 250, 1.0f, { 8, 10, 364, 36 }, { 8, 226, 364, 36 }, 380, 270, true },
        { 2, 110, 250, 1.0f, { 8, 10, 100, 36 }, { 8, 46, 100, 36 }, 116, 250, false },
        { 3, 228, 146, 0.6f, { 5, 6, 218, 22 }, { 5, 50, 218, 22 }, 228, 146, false },
        { 9, 760, 500, 2.0f, { 16, 20, 728, 72 }, { 16, 596, 728, 72 }, 760, 684, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rows) + " rows at " + juce::String (c.scale));
        FilledList filled (c.rows, c.width, c.height, c.scale);
        EXPECT_EQ (filled.row (0).getBounds(), c.firstRow);
        EXPECT_EQ (filled.row (c.rows - 1).getBounds(), c.lastRow);
        EXPECT_EQ (filled.list.contentComponent.getWidth(), c.contentWidth);
        EXPECT_EQ (filled.list.contentComponent.getHeight(), c.contentHeight);
        EXPECT_EQ (filled.list.viewport.getVerticalScrollBar().isVisible(), c.scrollBar);
        // Holds even for the 110 wide list, whose content is 6 wider than its view.
        EXPECT_FALSE (filled.list.viewport.getHorizontalScrollBar().isVisible());
    }
}

TEST (PresetListWrapper, EmptyListContentIsExactlyTheViewAndShowsNoScrollBar)
{
    // With no rows the content still fills the view, so there is nothing to scroll.
    FilledList empty (0);
    EXPECT_EQ (empty.list.contentComponent.getHeight(), empty.list.viewport.getHeight());
    EXPECT_EQ (empty.list.contentComponent.getHeight(), 250);
    EXPECT_FALSE (empty.list.viewport.getVerticalScrollBar().isVisible());
}

TEST (PresetListWrapper, ScrollBarThicknessFollowsTheScaleButNeverDropsBelowEight)
{
    const struct
    {
        float scale;
        int thickness;
    } cases[] = { { 0.6f, 8 }, { 1.2f, 10 }, { 2.0f, 16 }, { 3.0f, 16 } };
    for (const auto& c : cases)
    {
        PresetListWrapper list;
        list.setScale (c.scale);
        EXPECT_EQ (list.viewport.getScrollBarThickness(), c.thickness) << c.scale;
    }
}

TEST (PresetListWrapper, SelectingScrollsTheRowIntoViewWithAMarginOfEight)
{
    // 20 rows of 36 from y = 10 in a view 250 high: content 738, largest view top 488.
    const struct
    {
        int viewTop, row, expectedTop;
    } cases[] = {
        { 0, 2, 0 },      // inside: no scroll
        { 0, 10, 164 },   // below: ends 8 above the bottom (406 - 250 + 8)
        { 300, 5, 182 },  // above: starts 8 below the top (190 - 8)
        { 30, 0, 2 },     // above, near the content's top
        { 488, 19, 488 }, // inside at the end
        { 0, 19, 488 },   // below, to the end
        { 164, -1, 164 }, // no row: marks cleared, no scroll
        { 164, 20, 164 }, // past the rows: no scroll
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.viewTop) + " / row " + juce::String (c.row));
        FilledList filled (20);
        // Marks a row beforehand so that the next selection has something to clear. This precedes
        // setViewPosition because selecting can scroll: from a view top of 300, row 3 at y = 118
        // would pull it to 110.
        filled.list.setSelectedPresetIndex (3);
        filled.list.viewport.setViewPosition (0, c.viewTop);
        // The viewport limits positions to its content, so this confirms that the case really
        // starts where the table says.
        ASSERT_EQ (filled.viewTop(), c.viewTop);

        filled.list.setSelectedPresetIndex (c.row);
        EXPECT_EQ (filled.viewTop(), c.expectedTop);
        // The index is stored as given, even -1 or 20, for which no row ends up marked.
        EXPECT_EQ (filled.list.selectedPresetIndex, c.row);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ (filled.row (i).selected, i == c.row) << i;
    }
}

TEST (PresetListWrapper, RescaleRescalesRowsAndIgnoresTinyChanges)
{
    FilledList filled (3);
    filled.list.setScale (2.0f);
    EXPECT_EQ (filled.row (0).scale, 2.0f);
    // At scale 2 the second row starts at 20 + 72 = 92, and its width is 380 - 2 * 16 = 348: the
    // margins grow although the list keeps its size.
    EXPECT_EQ (filled.row (1).getBounds(), Rect (16, 92, 348, 72));

    filled.list.setScale (2.00005f);
    EXPECT_EQ (filled.list.scale, 2.0f);
    // A scale below the range is raised to 0.6 instead of being refused.
    filled.list.setScale (0.2f);
    EXPECT_EQ (filled.list.scale, 0.6f);
}

TEST (PresetListWrapper, PaintsItsPanelAndKeepsEachRowsFile)
{
    FilledList filled (1);
    const auto image = UiSnapshot::of (filled.list);
    // The single row covers y from 10 to 46, so this point lies on the bare panel below it.
    EXPECT_EQ (UiSnapshot::colourAt (image, 190, 200).getARGB(), 0xff2f2f2fu);
    EXPECT_EQ (filled.row (0).file, juce::File ("/presets/Preset 0.xml"));
}

TEST (PresetListWrapper, PresetRowClickGoesToTheListsHandler)
{
    FilledList filled (3);
    std::vector<PresetItemLabel*> clicked;
    filled.list.onItemClicked = [&] (PresetItemLabel* row) { clicked.push_back (row); };
    filled.row (2).mouseUp (MouseEventBuilder (filled.row (2)).at (5, 5).build());
    EXPECT_EQ (clicked, std::vector<PresetItemLabel*> { &filled.row (2) });

    // Without a browser around the list the default handler does nothing; a lone row neither.
    FilledList plain (1);
    plain.row (0).mouseUp (MouseEventBuilder (plain.row (0)).at (5, 5).build());
    PresetItemLabel lone ("Lone", "", 0, true);
    lone.mouseUp (MouseEventBuilder (lone).at (1, 1).build());
}

TEST (PresetScrollBarLookAndFeel, DrawsOnlyTheThumbAndNothingForAnEmptyThumb)
{
    PresetScrollBarLookAndFeel look;
    juce::ScrollBar bar (true);
    EXPECT_EQ (look.getDefaultScrollbarWidth(), 8);

    juce::Image image (juce::Image::ARGB, 8, 100, true);
    {
        juce::Graphics g (image);
        look.drawScrollbar (g, bar, 0, 0, 8, 100, true, 20, 30, true, true);
    }
    EXPECT_EQ (UiSnapshot::colourAt (image, 4, 35).getARGB(), 0xff424242u);
    // The thumb runs from 20 to 50. Both empty areas stop one pixel short of it, leaving room for
    // softened edges.
    EXPECT_TRUE (UiSnapshot::isEmpty (image, { 0, 0, 8, 19 }));
    EXPECT_TRUE (UiSnapshot::isEmpty (image, { 0, 51, 8, 49 }));

    juce::Image none (juce::Image::ARGB, 8, 100, true);
    {
        juce::Graphics g (none);
        look.drawScrollbar (g, bar, 0, 0, 8, 100, true, 20, 0, false, false);
    }
    EXPECT_TRUE (UiSnapshot::isEmpty (none));
}

TEST (PresetItemLabel, PresetRowTextAreaAndNameShare)
{
    const auto without = presetRow ("Warm Master", "", false);
    EXPECT_EQ (without->textArea(), Rect (8, 4, 348, 28));
    EXPECT_EQ (without->nameArea(), Rect (8, 4, 348, 28));
    const auto with = presetRow ("Warm Master", "Ana", false);
    // A creator halves the name's share, 348 / 2 = 174; without one the name has the full text
    // area. At scale 0.6 the text area is 218 - 2 * 5 = 208 wide, so the half is 104.
    EXPECT_EQ (with->nameArea(), Rect (8, 4, 174, 28));
    const auto small = presetRow ("Warm Master", "Ana", false, 0.6f);
    EXPECT_EQ (small->textArea(), Rect (5, 2, 208, 18));
    EXPECT_EQ (small->nameArea(), Rect (5, 2, 104, 18));
}

TEST (PresetItemLabel, PresetRowColoursSelectedAndNot)
{
    const struct
    {
        bool selected;
        juce::uint32 fillAtTop, nameInk;
    } cases[] = { { true, 0xff3f3f3f, 0xffffffff }, { false, 0xff2f2f2f, 0xff656565 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selected);
        const auto row = presetRow ("Warm Master", "Ana", c.selected);
        const auto image = onPanel (*row);
        // The text area begins at y = 4, so a sample at y = 1 meets the row's fill and no letters.
        EXPECT_EQ (UiSnapshot::colourAt (image, 182, 1).getARGB(), c.fillAtTop);
        EXPECT_GT (UiSnapshot::inkOf (image, row->nameArea(), juce::Colour (c.nameInk), 12), 20);
        // The creator is white either way, at the right.
        const auto creatorArea = row->textArea().withTrimmedLeft (174);
        EXPECT_GT (UiSnapshot::inkOf (image, creatorArea, juce::Colours::white, 60, 100), 5);
        // The creator's half is 174 wide. Its left 100 pixels must be plain fill, which shows that
        // the short name is aligned to the right.
        EXPECT_TRUE (UiSnapshot::isEmpty (image, creatorArea.withWidth (100), juce::Colour (c.fillAtTop), 4));
    }
}

TEST (PresetItemLabel, LongNameWithACreatorStopsAtHalfTheTextArea)
{
    const auto row = presetRow ("A very long preset name that goes on and on and on and on", "Ana", false);
    const auto image = onPanel (*row);
    // The image is clipped to the name area first, so the ink's right edge is measured from there
    // and 174 is the full share.
    const auto nameInk = UiSnapshot::inkBounds (image.getClippedImage (row->nameArea()), listPanel);
    EXPECT_LE (nameInk.getRight(), 174);
    const auto withoutCreator = presetRow ("A very long preset name that goes on and on and on and on", "", false);
    const auto wide = onPanel (*withoutCreator);
    // Without a creator the same name runs well past the middle of the row, so the limit above
    // comes from the creator and not from the name's length.
    EXPECT_GT (UiSnapshot::inkBounds (wide, listPanel).getRight(), 300);
}

TEST (PresetItemLabel, FolderRowsAreWhiteWhenSelectedGreyOtherwiseWithoutBackground)
{
    const struct
    {
        bool selected;
        juce::uint32 ink;
    } cases[] = { { true, 0xffffffff }, { false, 0xff5b5b5b } };
    for (const auto& c : cases)
    {
        PresetItemLabel row ("Factory", "", 0, true);
        row.selected = c.selected;
        row.setBounds (0, 0, 112, 36);
        const auto image = UiSnapshot::withMargin (row, 0, juce::Colour (0xff1e1e1e));
        EXPECT_GT (UiSnapshot::inkOf (image, { 12, 0, 88, 36 }, juce::Colour (c.ink), 12), 20) << c.selected;
        // The strips left of and above the text keep the backdrop colour for selected rows too,
        // which shows that selection changes the text and adds no fill.
        EXPECT_TRUE (UiSnapshot::isEmpty (image, { 0, 0, 12, 36 }, juce::Colour (0xff1e1e1e)));
        EXPECT_TRUE (UiSnapshot::isEmpty (image, { 0, 0, 112, 6 }, juce::Colour (0xff1e1e1e)));
    }
}

TEST (PresetItemLabel, PointerOverARowChangesNothing)
{
    FilledList filled (2);
    filled.list.setSelectedPresetIndex (1);
    // Covers an unselected and a selected row, since their fills differ and a hover effect could
    // touch just one of them.
    for (auto* row : { &filled.row (0), &filled.row (1) })
    {
        const auto before = onPanel (*row);
        row->mouseEnter (MouseEventBuilder (*row).at (20, 10).build());
        const auto during = onPanel (*row);
        for (int y = 0; y < before.getHeight(); ++y)
            for (int x = 0; x < before.getWidth(); ++x)
                ASSERT_EQ (before.getPixelAt (x, y), during.getPixelAt (x, y)) << x << "," << y;
        row->mouseExit (MouseEventBuilder (*row).at (-1, 10).build());
    }
}
