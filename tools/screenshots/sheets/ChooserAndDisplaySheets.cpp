// The drop-down choosers, the limiter mode chooser and the gain-reduction displays.
#include "ScreenshotSheets.h"

#include "processor/PluginProcessor.h"
#include "widgets/CustomDitherComboBox.h"
#include "widgets/CustomOSComboBox.h"
#include "widgets/CustomSizeComboBox.h"
#include "widgets/GainReductionGlimmetOstrel.h"
#include "widgets/GainReductionMeterOstrel.h"
#include "widgets/ModeSelectionComponent.h"

namespace
{
using Widgets::R;

// The lambda copies both arguments, so it can still run after this function has returned. A new
// chooser is made for each call, with the row chosen by writing selectedIndex directly.
template <typename Chooser>
SheetGrid::Maker chooserFace (int index, float designWidth)
{
    return [=] (float scale)
    {
        auto chooser = std::make_unique<Chooser>();
        chooser->setScale (scale);
        chooser->selectedIndex = index;
        chooser->setSize (R (designWidth, scale), R (18.0f, scale));
        return std::unique_ptr<juce::Component> (std::move (chooser));
    };
}

// The list as the pop-up shows it: the chooser's own rows, widened to the widest and to the anchor,
// the selected row and one under the pointer.
class ListPicture : public juce::Component
{
public:
    // Reads everything it needs from the chooser while constructing; this class keeps no reference
    // to it, which matters because openList destroys its chooser as soon as the picture is built.
    ListPicture (DropDownChooser& chooser, std::unique_ptr<juce::LookAndFeel_V4> look, int hoveredRow)
        : lookAndFeel (std::move (look))
    {
        // The width starts at the anchor's, so a list of short rows is still as wide as the closed
        // chooser. With an anchor of 120 and rows wanting 90 and 140, the list becomes 140 wide;
        // with 90 and 100 it stays at 120.
        int width = chooser.anchorBounds().getWidth(), top = 0;
        for (int i = 0; i < chooser.items.size(); ++i)
        {
            auto row = std::make_unique<ChooserPopupItem> (chooser.style, chooser.shownText (i), chooser.valueFont,
                                                          i == chooser.selectedIndex, chooser.scale);
            row->hovered = i == hoveredRow;
            int idealWidth = 0, idealHeight = 0;
            row->getIdealSize (idealWidth, idealHeight);
            width = juce::jmax (width, idealWidth);
            // Placed at its own ideal width for now, because the final width is known only once
            // the last row has been measured. The running top stacks the rows without gaps.
            row->setBounds (0, top, idealWidth, idealHeight);
            top += idealHeight;
            addAndMakeVisible (*row);
            // Only ownership moves into the vector. The component stays at the same address, so
            // the child link made by addAndMakeVisible remains valid.
            rows.push_back (std::move (row));
        }
        // Second pass: setSize keeps the position from the first pass and gives all rows the
        // common width.
        for (auto& row : rows)
            row->setSize (width, row->getHeight());
        setSize (width, top);
    }

    // Draws only the background; the rows are child components and paint themselves on top of it.
    // The look is used without a null check, so the factory given to openList must return an
    // object.
    void paint (juce::Graphics& g) override { lookAndFeel->drawPopupMenuBackground (g, getWidth(), getHeight()); }

private:
    std::unique_ptr<juce::LookAndFeel_V4> lookAndFeel;
    std::vector<std::unique_ptr<ChooserPopupItem>> rows;
};

// The hovered row is two after the selected one and wraps round: in a list of five, index 4 gives
// (4 + 2) % 5 = 1. With three or more rows it can't coincide with the selected row. The chooser
// must have at least one item, as the remainder is taken by the item count.
template <typename Chooser, typename Look>
SheetGrid::Maker openList (int index, std::function<std::unique_ptr<Look> (float)> makeLook)
{
    return [=] (float scale)
    {
        // Lives only for this call. Scale, selection and size have to be set before ListPicture is
        // built, since it reads them once.
        Chooser chooser;
        chooser.setScale (scale);
        chooser.selectedIndex = index;
        chooser.setSize (R (120.0f, scale), R (18.0f, scale));
        return std::unique_ptr<juce::Component> (
            std::make_unique<ListPicture> (chooser, makeLook (scale), (index + 2) % chooser.items.size()));
    };
}

// Ignores the scale but takes it as a parameter, so that it fits the same factory type as
// ditherLook.
template <typename Look>
std::unique_ptr<Look> plainLook (float)
{
    return std::make_unique<Look>();
}

std::unique_ptr<CustomDitherPopupLookAndFeel> ditherLook (float scale)
{
    return std::make_unique<CustomDitherPopupLookAndFeel> (scale);
}
} // namespace

SCREENSHOT_SHEET (choosers)
{
    SheetGrid grid ("Drop-down choosers");
    grid.addRow ("size 100%", chooserFace<CustomSizeComboBox> (2, 120.0f));
    grid.addRow ("size 200%", chooserFace<CustomSizeComboBox> (7, 120.0f));
    grid.addRow ("OS OFF", chooserFace<CustomOSComboBox> (0, 80.0f));
    grid.addRow ("OS 16x", chooserFace<CustomOSComboBox> (4, 80.0f));
    grid.addRow ("dither NONE", chooserFace<CustomDitherComboBox> (0, 120.0f));
    grid.addRow ("dither OPTIMIZED", chooserFace<CustomDitherComboBox> (3, 120.0f));
    // The three lists use the same indexes as closed faces above them (2, 4 and 3), so a face and
    // its list show the same choice.
    grid.addRow ("size list", openList<CustomSizeComboBox, CustomSizePopupLookAndFeel> (2, plainLook<CustomSizePopupLookAndFeel>));
    grid.addRow ("OS list", openList<CustomOSComboBox, CustomOSPopupLookAndFeel> (4, plainLook<CustomOSPopupLookAndFeel>));
    grid.addRow ("dither list", openList<CustomDitherComboBox, CustomDitherPopupLookAndFeel> (3, ditherLook));
    return grid.render();
}

namespace
{
// The member order matters: the chooser is initialised from processor.apvts, so the processor has
// to be built first and destroyed last.
struct ModeChooserPicture : public juce::Component
{
    VorlaneAudioProcessor processor;
    ModeSelectionComponent chooser { processor.apvts };

    ModeChooserPicture (int mode, float scale)
    {
        // Image i is taken from slot firstImageSlot + i, so the chooser's images must lie next to
        // each other in uiImages, in the chooser's own order.
        for (int i = 0; i < ModeSelectionComponent::numImages; ++i)
            chooser.images[(size_t) i] = processor.uiImages[ModeSelectionComponent::firstImageSlot + i];
        chooser.comboBox.setSelectedItemIndex (mode, juce::dontSendNotification);
        chooser.setScale (scale);
        chooser.setVerticalOffset (R (254.5f, scale));
        // Only the row of labels, from the previous arrow to the next one.
        addAndMakeVisible (chooser);
        // The chooser keeps its full design width of 810 and is shifted left by 190, so this 370
        // wide component clips it to design x 190 to 560. The height is the difference of two
        // scaled edges, the upper one being the same value as the vertical offset, so the two
        // agree at any scale.
        chooser.setBounds (-R (190.0f, scale), 0, R (810.0f, scale), R (322.5f, scale) - R (254.5f, scale));
        setSize (R (370.0f, scale), chooser.getHeight());
    }
};

SheetGrid::Maker modeChooser (int mode)
{
    return [=] (float scale) { return std::unique_ptr<juce::Component> (std::make_unique<ModeChooserPicture> (mode, scale)); };
}

struct MeterPicture : public juce::Component
{
    VorlaneAudioProcessor processor;
    GainReductionMeterOstrel meter { processor };

    MeterPicture (float db, bool alternate, float scale)
    {
        meter.unitBaseAlt = alternate;
        meter.setScale (scale);
        meter.gainReductionDb[0] = db;
        // The second reading is half the first, so one picture shows two different levels: 18 dB
        // gives 18 and 9.
        meter.gainReductionDb[1] = db * 0.5f;
        addAndMakeVisible (meter);
        meter.setBounds (0, 0, R (330.0f, scale), R (100.0f, scale));
        setSize (meter.getWidth(), meter.getHeight());
    }
};

struct EmblemPicture : public juce::Component
{
    VorlaneAudioProcessor processor;
    GainReductionGlimmetOstrel emblem { processor };

    EmblemPicture (float db, bool stopped, bool alternate, float scale)
    {
        // Asks for the assets of the theme this cell shows before the emblem is switched to it and
        // added.
        processor.ensureThemeAssetsLoaded (alternate);
        emblem.unitBaseAlt = alternate;
        emblem.gainReductionDb = db;
        emblem.animationStopped = stopped;
        addAndMakeVisible (emblem);
        emblem.setBounds (0, 0, R (116.5f, scale), R (106.5f, scale));
        setSize (emblem.getWidth(), emblem.getHeight());
    }
};
} // namespace

SCREENSHOT_SHEET (modeChooser)
{
    // Indexed by mode up to numModes without a check, so a mode added to the chooser needs a name
    // here too, in the same order.
    static const char* names[] = { "Clean", "Open", "Vivid", "Vibrant", "Hot", "Striking" };
    SheetGrid grid ("Limiter mode chooser");
    for (int mode = 0; mode < ModeSelectionComponent::numModes; ++mode)
        grid.addRow (names[mode], modeChooser (mode));
    return grid.render();
}

SCREENSHOT_SHEET (gainReduction)
{
    SheetGrid grid ("Gain-reduction meter (bottom row at half) and emblem");
    // Seven rows for each theme: three meters, three moving emblems and a stopped one. The lambdas
    // copy db and alternate, because the loop variables are gone by the time render() is called.
    for (const auto alternate : { false, true })
    {
        const juce::String theme (alternate ? " alternate" : " default");
        for (const auto db : { 0.0f, 5.5f, 18.0f })
            grid.addRow ("meter " + juce::String (db, 1) + " dB" + theme,
                         [=] (float scale) { return std::unique_ptr<juce::Component> (std::make_unique<MeterPicture> (db, alternate, scale)); });
        for (const auto db : { 0.0f, 1.0f, 18.0f })
            grid.addRow ("emblem " + juce::String (db, 0) + " dB" + theme,
                         [=] (float scale) { return std::unique_ptr<juce::Component> (std::make_unique<EmblemPicture> (db, false, alternate, scale)); });
        // The reading is fixed at 6 dB rather than zero, so the stopped state is shown with gain
        // reduction present.
        grid.addRow ("emblem stopped" + theme,
                     [=] (float scale) { return std::unique_ptr<juce::Component> (std::make_unique<EmblemPicture> (6.0f, true, alternate, scale)); });
    }
    return grid.render();
}
