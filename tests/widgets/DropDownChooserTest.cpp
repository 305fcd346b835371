/*
 * Checks the drop-down choosers for oversampling, dither and size from the closed face to the
 * popup's rows. Popup results are passed straight to handlePopupResult and mouse events straight
 * to the handlers, so no menu has to open. Faces and rows are rendered into images and judged by
 * the colour and the extent of their ink. Tables of cases drive the parameterised tests, and
 * PrintTo gives each case a readable name in the output. Expected widths are computed from the
 * chooser's own fonts rather than written as pixel numbers.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/MouseEventBuilder.h"
#include "support/UiSnapshot.h"
#include "widgets/CustomDitherComboBox.h"
#include "widgets/CustomOSComboBox.h"
#include "widgets/CustomSizeComboBox.h"

namespace
{
const juce::Colour grey { 0xff8e8e8e };

// Records the indices a chooser reports, in order. The callback captures this object's address, so
// it must stay in place for as long as the chooser can report.
struct Reports
{
    std::vector<int> changes;

    void attach (DropDownChooser& chooser)
    {
        chooser.onChange = [this] (int index) { changes.push_back (index); };
    }
};

juce::MouseEvent pressOn (juce::Component& target, juce::ModifierKeys button)
{
    return MouseEventBuilder (target).at (4, 4).withModifiers (button).build();
}

const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
} // namespace

namespace
{
// One popup result and what it should leave behind. Results count rows from 1 and 0 means
// dismissed, so result 5 selects index 4.
struct ResultCase
{
    const char* what;
    int selectedBefore;
    int result;
    int selectedAfter;
    std::vector<int> changes;
};

void PrintTo (const ResultCase& row, std::ostream* out)
{
    *out << row.what;
}
} // namespace

class DropDownChooserResult : public ::testing::TestWithParam<ResultCase> {};

TEST_P (DropDownChooserResult, ClosesRemovesTheAnchorAndReportsOnlyAChoice)
{
    const auto& row = GetParam();
    juce::Component parent;
    CustomOSComboBox chooser;
    parent.addAndMakeVisible (chooser);
    Reports reports;
    reports.attach (chooser);
    // From here the state of an open popup is built by hand: the flag is set and the anchor is a
    // child of the parent, as handlePopupResult is expected to find them.
    chooser.selectedIndex = row.selectedBefore;
    chooser.popupOpen = true;
    chooser.popupAnchor = std::make_unique<juce::Component>();
    parent.addAndMakeVisible (*chooser.popupAnchor);

    DropDownChooser::handlePopupResult (&chooser, row.result);
    EXPECT_EQ (chooser.selectedIndex, row.selectedAfter);
    // Compares the whole list, so a second report of the same choice would fail as well as a
    // missing one.
    EXPECT_EQ (reports.changes, row.changes);
    EXPECT_FALSE (chooser.popupOpen);
    EXPECT_EQ (chooser.popupAnchor, nullptr);
    // Only the chooser itself remains as a child.
    EXPECT_EQ (parent.getNumChildComponents(), 1) << "the anchor has left the parent";
}

// Choosing the row that is already selected still reports: index 4 stays 4, yet changes holds one
// entry. A dismissal keeps index 2 and reports nothing.
INSTANTIATE_TEST_SUITE_P (Choosers, DropDownChooserResult,
                          ::testing::Values (ResultCase { "row 16x", 0, 5, 4, { 4 } },
                                             ResultCase { "the selected row again", 4, 5, 4, { 4 } },
                                             ResultCase { "dismissed", 2, 0, 2, {} }));

TEST (DropDownChooserResult, AChooserDeletedMeanwhileIsLeftAlone)
{
    int calls = 0;
    auto chooser = std::make_unique<CustomDitherComboBox>();
    chooser->onChange = [&] (int) { ++calls; };
    // The safe pointer turns null when the chooser is deleted, which is how the late result learns
    // that its target has gone.
    juce::Component::SafePointer<DropDownChooser> weak (chooser.get());
    chooser.reset();
    // Result 4 would be a valid row of this chooser's four, so the silence comes from the null
    // pointer and not from the number.
    DropDownChooser::handlePopupResult (weak, 4);
    EXPECT_EQ (calls, 0);
}

TEST (DropDownChooserPress, WithoutAParentOpensNothing)
{
    CustomOSComboBox chooser;
    chooser.setSize (80, 20);
    chooser.mouseDown (pressOn (chooser, leftButton));
    EXPECT_FALSE (chooser.popupOpen);
    EXPECT_EQ (chooser.popupAnchor, nullptr);
    // Also looks at JUCE's global modal list, since an open menu would be registered there even if
    // the chooser's own flags said otherwise.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

namespace
{
// One chooser at one index with the colour its face should have. The factory builds a fresh
// chooser for each case, as the case values are created before any test runs.
struct FaceCase
{
    const char* what;
    std::function<std::unique_ptr<DropDownChooser>()> make;
    int index;
    juce::Colour ink; // transparent: no value is drawn
};

void PrintTo (const FaceCase& row, std::ostream* out)
{
    *out << row.what;
}

std::unique_ptr<DropDownChooser> makeOS()
{
    return std::make_unique<CustomOSComboBox>();
}

std::unique_ptr<DropDownChooser> makeDither()
{
    return std::make_unique<CustomDitherComboBox>();
}
} // namespace

class PrefixedChooserFace : public ::testing::TestWithParam<FaceCase> {};

TEST_P (PrefixedChooserFace, IsGreyAtTheFirstIndexWhiteElsewhereAndThePrefixAloneOutside)
{
    const auto& row = GetParam();
    auto chooser = row.make();
    // Scale 2 makes the glyphs large enough to hold pixels of the full ink colour, not just
    // blended edges.
    chooser->setScale (2.0f);
    chooser->setSize (240, 30);
    chooser->selectedIndex = row.index;

    const auto image = UiSnapshot::of (*chooser);
    const auto ink = UiSnapshot::alphaBounds (image, 128);
    // The prefix starts at 3 x scale, here 6 px, and ends after its own text width. The value area
    // begins 2 px further on, so blended edges of the prefix don't count as value.
    const auto prefixEnd = juce::roundToInt (6.0f + chooser->prefixFont.getStringWidthFloat (chooser->style.prefix));
    const auto valueArea = juce::Rectangle<int> (prefixEnd + 2, 0, 240 - prefixEnd - 2, 30);

    // An index outside the items must leave the prefix alone, in white, with nothing drawn to its
    // right.
    if (row.ink.isTransparent())
    {
        EXPECT_LE (ink.getRight(), prefixEnd + 1) << "nothing after the prefix";
        EXPECT_GT (UiSnapshot::inkOf (image, image.getBounds(), juce::Colours::white, 40), 10);
        return;
    }
    const auto other = row.ink == grey ? juce::Colours::white : grey;
    EXPECT_GT (UiSnapshot::inkOf (image, valueArea, row.ink, 40), 10) << "the value";
    // More ink in the whole image than in the value area means that some of this colour lies to
    // the left, so the prefix shares the value's colour.
    EXPECT_GT (UiSnapshot::inkOf (image, image.getBounds(), row.ink, 40), UiSnapshot::inkOf (image, valueArea, row.ink, 40))
        << "the prefix too";
    // The opposite colour must be absent everywhere, which rules out a grey prefix beside a white
    // value.
    EXPECT_EQ (UiSnapshot::inkOf (image, image.getBounds(), other, 40), 0);
    // One pixel less than the 6 px start, to allow for blended edges.
    EXPECT_GE (ink.getX(), 5) << "drawn from 3 x scale";
}

// Index 0 is the grey case for both choosers. Index 6 lies past the oversampling items and -1
// before the dither items, so both ends of the range are covered.
INSTANTIATE_TEST_SUITE_P (
    Choosers, PrefixedChooserFace,
    ::testing::Values (FaceCase { "OS OFF", makeOS, 0, grey }, FaceCase { "OS 16x", makeOS, 4, juce::Colours::white },
                       FaceCase { "dither NONE", makeDither, 0, grey },
                       FaceCase { "dither OPTIMIZED", makeDither, 3, juce::Colours::white },
                       FaceCase { "OS outside the items", makeOS, 6, juce::Colours::transparentBlack },
                       FaceCase { "dither outside the items", makeDither, -1, juce::Colours::transparentBlack }));

TEST (SizeChooserFace, DrawsTheLabelAndTheValueInAnOutlinedBoxThatMayReachPastItsBounds)
{
    CustomSizeComboBox chooser;
    chooser.setSize (60, 18);
    constexpr int margin = 80;
    // Rendered with a margin on each side because the box can extend beyond the 60 px bounds. An
    // image of the bounds alone would cut it off and hide its right edge.
    const auto image = UiSnapshot::withMargin (chooser, margin);
    const auto labelWidth = juce::roundToInt (chooser.prefixFont.getStringWidthFloat ("UI Scale: "));
    // The expected edge in image coordinates: the margin, the label, a 3.5 px gap, then a box as
    // wide as the widest value plus 6.5 px and at least 1 px.
    const auto boxRight = margin + labelWidth + 3.5f + juce::jmax (1.0f, (float) chooser.getMaxValueTextWidthPx() + 6.5f);

    const auto ink = UiSnapshot::alphaBounds (image, 100);
    EXPECT_GT (ink.getRight(), margin + 60) << "unclipped: the box reaches past the right edge";
    EXPECT_NEAR (ink.getRight(), boxRight, 1.0f);
    EXPECT_GT (UiSnapshot::inkOf (image, image.getBounds(), juce::Colour (0xffe6e6e6), 10, 200), 0);
    EXPECT_EQ (UiSnapshot::inkOf (image, image.getBounds(), grey, 20), 0);
}

namespace
{
// Makes makeRow callable from the test through a using declaration, without changing how it works.
struct SizeChooserRows : CustomSizeComboBox
{
    using CustomSizeComboBox::makeRow;
};
} // namespace

TEST (SizeChooserRows, AreSetInTheHeadersTypefaceAtTheValuesSize)
{
    SizeChooserRows chooser;
    for (const auto scale : { 1.0f, 0.6f, 2.0f })
    {
        // The scale changes on the same chooser, so this also shows that valueFont and new rows
        // follow a later setScale, down as well as up.
        chooser.setScale (scale);
        for (int index = 0; index < chooser.items.size(); ++index)
        {
            const auto row = chooser.makeRow (index);
            // Compares typeface pointers: the row must share the embedded face itself, not a font
            // that merely looks alike.
            EXPECT_EQ (row->font.getTypefacePtr(), EmbeddedFonts::get (EmbeddedFonts::Face::rethinkSansBold)) << scale;
            EXPECT_FLOAT_EQ (row->font.getHeightInPoints(), chooser.valueFont.getHeightInPoints()) << scale;
            EXPECT_EQ (row->text, chooser.items[index]);
        }
    }
}

TEST (ChooserItems, RowsFollowTheParametersChoicesByIndex)
{
    VorlaneAudioProcessor processor;
    // Casts to a reference, so a parameter of another kind throws instead of giving an empty list.
    // The lambda returns a copy of the choices.
    const auto choicesOf = [&] (const char* id)
    { return dynamic_cast<juce::AudioParameterChoice&> (*processor.apvts.getParameter (id)).choices; };

    CustomOSComboBox oversampling;
    EXPECT_EQ (oversampling.items, choicesOf ("oversampling")) << "the same texts in the same order";
    CustomDitherComboBox dither;
    const auto ditherChoices = choicesOf ("ditherMode");
    // Rows and choices are matched by index alone, so the counts must agree before a single index
    // is compared. At index 3 the texts differ: the parameter says Quiet, the chooser OPTIMIZED.
    ASSERT_EQ (dither.items.size(), ditherChoices.size());
    EXPECT_EQ (ditherChoices[3], "Quiet");
    EXPECT_EQ (dither.shownText (3), "OPTIMIZED") << "the fourth choice keeps its name; the chooser shows its own";
}

TEST (DitherChooserItems, TheFourthChoiceShowsAsOptimized)
{
    CustomDitherComboBox chooser;
    EXPECT_EQ (chooser.items.size(), 4);
    EXPECT_EQ (chooser.shownText (3), "OPTIMIZED");
    EXPECT_EQ (chooser.shownText (0), "NONE");
    // The widest value is measured from the shown text, so the name OPTIMIZED sets the width.
    EXPECT_EQ (chooser.getMaxValueTextWidthPx(),
               juce::roundToInt (chooser.valueFont.getStringWidthFloat ("OPTIMIZED")));
}

namespace
{
// One chooser at one scale with the pixel padding and height its rows should have. Both are given
// after scaling and rounding.
struct RowSizeCase
{
    const char* what;
    std::function<std::unique_ptr<DropDownChooser>()> make;
    float scale;
    int padding;
    int height;
};

void PrintTo (const RowSizeCase& row, std::ostream* out)
{
    *out << row.what;
}

std::unique_ptr<DropDownChooser> makeSize()
{
    return std::make_unique<CustomSizeComboBox>();
}
} // namespace

class ChooserRowIdealSize : public ::testing::TestWithParam<RowSizeCase> {};

TEST_P (ChooserRowIdealSize, IsTheTextWidthPlusThePaddingByTheRowHeight)
{
    const auto& row = GetParam();
    auto chooser = row.make();
    chooser->setScale (row.scale);
    for (int i = 0; i < chooser->items.size(); ++i)
    {
        const auto text = chooser->shownText (i);
        // The item gets the already scaled font and the scale as well: the font settles the text
        // width, the scale the padding and the height.
        ChooserPopupItem item (chooser->style, text, chooser->valueFont, false, row.scale);
        int width = 0, height = 0;
        item.getIdealSize (width, height);
        // Text width and padding are rounded separately and then added. Rounding their sum could
        // differ by a pixel.
        EXPECT_EQ (width, juce::roundToInt (chooser->valueFont.getStringWidthFloat (text)) + row.padding) << text;
        EXPECT_EQ (height, row.height) << text;
    }
}

// The heights are 20 px times the scale, so 0.6 gives 12. The paddings fit 5, 6 and 8 px times the
// scale, rounded: 6 x 0.6 = 3.6 becomes 4, and 8 x 0.6 = 4.8 becomes 5.
INSTANTIATE_TEST_SUITE_P (Choosers, ChooserRowIdealSize,
                          ::testing::Values (RowSizeCase { "OS at 0.6", makeOS, 0.6f, 3, 12 },
                                             RowSizeCase { "OS at 1.0", makeOS, 1.0f, 5, 20 },
                                             RowSizeCase { "OS at 2.0", makeOS, 2.0f, 10, 40 },
                                             RowSizeCase { "dither at 0.6", makeDither, 0.6f, 4, 12 },
                                             RowSizeCase { "dither at 2.0", makeDither, 2.0f, 12, 40 },
                                             RowSizeCase { "size at 0.6", makeSize, 0.6f, 5, 12 },
                                             RowSizeCase { "size at 1.0", makeSize, 1.0f, 8, 20 },
                                             RowSizeCase { "size at 2.0", makeSize, 2.0f, 16, 40 }));

TEST (ChooserRowIdealSize, TheDitherLookSizesPlainItemsByTheWidestName)
{
    CustomDitherComboBox chooser;
    chooser.setScale (0.6f);
    CustomDitherPopupLookAndFeel look (0.6f);
    int width = 0, height = 0;
    // Neither the short text "x" nor the standard height 99 may affect the result. The width comes
    // from the widest dither name plus 4 px, the height from 20 x 0.6.
    look.getIdealPopupMenuItemSize ("x", false, 99, width, height);
    EXPECT_EQ (width, chooser.getMaxValueTextWidthPx() + 4);
    EXPECT_EQ (height, 12);
}

namespace
{
// One combination of selection and hover with the fill it should give. Selection wins when both
// are set.
struct FillCase
{
    const char* what;
    bool selected;
    bool hovered;
    juce::uint32 fill;
};

void PrintTo (const FillCase& row, std::ostream* out)
{
    *out << row.what;
}
} // namespace

class ChooserRowFill : public ::testing::TestWithParam<FillCase> {};

TEST_P (ChooserRowFill, ShowsSelectionAboveHover)
{
    const auto& row = GetParam();
    CustomOSComboBox chooser;
    CustomOSPopupItem item (chooser.style, "8x", chooser.valueFont, row.selected, 1.0f);
    item.hovered = row.hovered;
    item.setSize (60, 20);
    const auto image = UiSnapshot::of (item);
    // Samples near two opposite corners, clear of the text, so a fill that covers only part of the
    // row fails.
    EXPECT_EQ (UiSnapshot::colourAt (image, 57, 2), juce::Colour (row.fill));
    EXPECT_EQ (UiSnapshot::colourAt (image, 1, 18), juce::Colour (row.fill));
    EXPECT_GT (UiSnapshot::inkOf (image, { 1, 0, 30, 20 }, juce::Colours::white, 40), 5) << "the text";
}

INSTANTIATE_TEST_SUITE_P (Choosers, ChooserRowFill,
                          ::testing::Values (FillCase { "plain", false, false, ChooserPopupItem::plainFill },
                                             FillCase { "hovered", false, true, ChooserPopupItem::hoveredFill },
                                             FillCase { "selected", true, false, ChooserPopupItem::selectedFill },
                                             FillCase { "selected and hovered", true, true,
                                                        ChooserPopupItem::selectedFill }));

TEST (ChooserRowHover, EnterAndMoveSetItExitClearsIt)
{
    CustomOSComboBox chooser;
    CustomOSPopupItem item (chooser.style, "2x", chooser.valueFont, false, 1.0f);
    // A move comes first, without an enter before it, so a row that appears under a resting
    // pointer still lights up on the first move.
    item.mouseMove (MouseEventBuilder (item).build());
    EXPECT_TRUE (item.hovered);
    item.mouseExit (MouseEventBuilder (item).build());
    EXPECT_FALSE (item.hovered);
    item.mouseEnter (MouseEventBuilder (item).build());
    EXPECT_TRUE (item.hovered);
}

namespace
{
// Counts the wheel events that reach a parent. JUCE's default handler passes them up, so a row
// that did not override it would raise the count.
struct WheelCatcher : juce::Component
{
    int wheels = 0;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
};
} // namespace

TEST (ChooserRowWheel, DoesNothingAndReachesNoParent)
{
    WheelCatcher list;
    CustomSizeComboBox chooser;
    CustomSizePopupItem item (chooser.style, "100%", chooser.valueFont, false, 1.0f);
    list.addAndMakeVisible (item);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    item.mouseWheelMove (MouseEventBuilder (item).build(), wheel);
    EXPECT_EQ (list.wheels, 0);
}

TEST (ChooserLookAndFeel, RowsCoverTheWholeListAndOnlyOSPaintsNoFill)
{
    for (const auto fills : { true, false })
    {
        ChooserPopupLookAndFeel look (fills);
        EXPECT_EQ (look.getPopupMenuBorderSize(), 0);
        EXPECT_EQ (look.getPopupMenuBorderSizeWithOptions (juce::PopupMenu::Options()), 0);
        // Starts fully transparent, so a background that paints nothing can be told from one that
        // fills.
        juce::Image image (juce::Image::ARGB, 10, 10, true);
        juce::Graphics g (image);
        look.drawPopupMenuBackground (g, 10, 10);
        EXPECT_EQ (UiSnapshot::colourAt (image, 5, 5),
                   fills ? juce::Colour (ChooserPopupLookAndFeel::backgroundFill) : juce::Colours::transparentBlack);
    }
    EXPECT_TRUE (CustomSizeComboBox::chooserStyle.fillsPopupBackground);
    EXPECT_TRUE (CustomDitherComboBox::chooserStyle.fillsPopupBackground);
    EXPECT_FALSE (CustomOSComboBox::chooserStyle.fillsPopupBackground);
}

TEST (ChooserHover, ReportsItsKeyOnEnterAndExit)
{
    CustomOSComboBox chooser;
    chooser.tooltipKey = "oversampling";
    juce::StringArray reports;
    // Packs the flag, the key and the code into one string, so "1oversampling1" is an enter with
    // code 1 and "0oversampling2" an exit with code 2.
    chooser.onHover = [&] (bool entered, const juce::String& key, int code)
    { reports.add (juce::String ((int) entered) + key + juce::String (code)); };
    chooser.mouseEnter (MouseEventBuilder (chooser).build());
    chooser.mouseExit (MouseEventBuilder (chooser).build());
    EXPECT_EQ (reports.joinIntoString (","), "1oversampling1,0oversampling2");
}
