/*
 * Checks the preset browser's geometry, scaling, colours and remembered author without any preset
 * files. The fixture's factory adds folder and preset rows by hand, applies a scale and then gives
 * the browser the size the preset window aims for at that scale. Tests compare the resulting child
 * bounds with fixed numbers, or draw a component into an image and sample single pixels.
 */
#include <gtest/gtest.h>

#include "presets/PresetManagerComponentOstrel.h"
#include "presets/PresetWindow.h"
#include "processor/PluginProcessor.h"
#include "PresetTestEnvironment.h"
#include "support/MouseEventBuilder.h"
#include "support/UiSnapshot.h"

namespace
{
using Rect = juce::Rectangle<int>;

class PresetBrowser : public ::testing::Test
{
protected:
    PresetTestEnvironment environment; // no preset folders unless a test makes them
    std::unique_ptr<VorlaneAudioProcessor> processor = std::make_unique<VorlaneAudioProcessor>();

    // Row 1 is made the current folder before any row is added, and the rescale test relies on it
    // being the marked one. Sizing comes last, so the layout that is checked already uses the new
    // scale.
    std::unique_ptr<PresetManagerComponentOstrel> makeBrowser (float scale, int folders = 3, int presets = 4)
    {
        auto browser = std::make_unique<PresetManagerComponentOstrel> (*processor);
        browser->currentFolderIndex = 1;
        for (int i = 0; i < folders; ++i)
            browser->addFolderRow (std::make_unique<PresetItemLabel> ("Folder " + juce::String (i), "", i, true));
        for (int i = 0; i < presets; ++i)
            browser->presetListWrapper.addRow (
                std::make_unique<PresetItemLabel> ("Preset " + juce::String (i), "", i, false));
        browser->setScale (scale);
        browser->setSize (PresetWindow::targetSize (scale).getWidth(), PresetWindow::targetSize (scale).getHeight());
        return browser;
    }
};
} // namespace

TEST_F (PresetBrowser, LaysOutItsChildrenAndHeadingsAtEachScale)
{
    const struct
    {
        float scale;
        Rect folderRow1, list, deleteButton, renameButton, saveButton, showFolder, categories, presetName, creator;
    } cases[] = {
        { 1.0f, { 10, 76, 112, 36 }, { 130, 40, 380, 250 }, { 130, 300, 120, 30 }, { 260, 300, 120, 30 },
          { 390, 300, 120, 30 }, { 10, 300, 112, 30 }, { 22, 10, 100, 24 }, { 146, 10, 200, 24 }, { 130, 10, 364, 24 } },
        { 0.6f, { 6, 46, 67, 22 }, { 78, 24, 228, 146 }, { 78, 180, 72, 18 }, { 156, 180, 72, 18 },
          { 234, 180, 72, 18 }, { 6, 180, 67, 18 }, { 13, 6, 60, 14 }, { 88, 6, 120, 14 }, { 78, 6, 218, 14 } },
    };
    // The expected values are rounded to the nearest pixel: at 0.6 a folder row of 112 by 36 gives
    // 67.2 by 21.6, so 67 by 22. The gap between the list and the buttons is 10 at both scales:
    // 300 - 290 and 180 - 170.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto browser = makeBrowser (c.scale);
        EXPECT_EQ (browser->folderLabels[1]->getBounds(), c.folderRow1);
        EXPECT_EQ (browser->presetListWrapper.getBounds(), c.list);
        EXPECT_EQ (browser->deleteButton.getBounds(), c.deleteButton);
        EXPECT_EQ (browser->renameButton.getBounds(), c.renameButton);
        EXPECT_EQ (browser->saveButton.getBounds(), c.saveButton);
        EXPECT_EQ (browser->showFolderLabel.getBounds(), c.showFolder);
        const auto headings = browser->headingBounds();
        EXPECT_EQ (headings.categories, c.categories);
        EXPECT_EQ (headings.presetName, c.presetName);
        EXPECT_EQ (headings.creator, c.creator);
        EXPECT_EQ (browser->showFolderLabel.getJustificationType(), juce::Justification (juce::Justification::centred));
    }
}

TEST_F (PresetBrowser, ListNeverShorterThanTwoHundredScaled)
{
    const auto browser = makeBrowser (1.0f);
    // With 40 above and 50 below it, the list would get 200 - 90 = 110 here, so the lower limit of
    // 200 decides.
    browser->setSize (520, 200);
    EXPECT_EQ (browser->presetListWrapper.getHeight(), 200);
}

TEST_F (PresetBrowser, RescaleClampsReachesEveryChildAndIgnoresTinyChanges)
{
    const auto browser = makeBrowser (2.5f);
    // The 2.5 asked for is cut to 2.0, and the children must receive the cut value.
    EXPECT_EQ (browser->scale, 2.0f);
    EXPECT_EQ (browser->saveButton.scale, 2.0f);
    EXPECT_EQ (browser->folderLabels[0]->scale, 2.0f);
    EXPECT_EQ (browser->presetListWrapper.scale, 2.0f);
    EXPECT_FLOAT_EQ (browser->showFolderLabel.getFont().getHeight(), 24.0f);
    EXPECT_TRUE (browser->folderLabels[1]->selected);
    EXPECT_FALSE (browser->folderLabels[0]->selected);

    // Only 0.00005 below the current scale; the exact comparison that follows shows the change was
    // dropped rather than stored.
    browser->setScale (1.99995f);
    EXPECT_EQ (browser->scale, 2.0f);
}

TEST_F (PresetBrowser, LastAuthorIsReadFromTheSettingsAndEmptyWithoutOne)
{
    EXPECT_TRUE (makeBrowser (1.0f)->lastAuthor.isEmpty());
    // The second browser is built after this line, so it is the one that finds the new value.
    processor->analytics.getSettings()->setValue ("presetLastAuthor", "Ana");
    EXPECT_EQ (makeBrowser (1.0f)->lastAuthor, "Ana");
}

TEST_F (PresetBrowser, ButtonFillsAndLinkColours)
{
    const auto browser = makeBrowser (1.0f);
    const struct
    {
        juce::Button::ButtonState state;
        juce::uint32 fill;
    } cases[] = { { juce::Button::buttonNormal, 0xff2f2f2f },
                  { juce::Button::buttonOver, 0xff383838 },
                  { juce::Button::buttonDown, 0xff272727 } };
    for (const auto& c : cases)
    {
        // The state is forced directly, so no mouse is involved. The sampled point is near the
        // left edge, halfway down the 30 pixel high button.
        browser->saveButton.setState (c.state);
        const auto image = UiSnapshot::withMargin (browser->saveButton, 0);
        EXPECT_EQ (UiSnapshot::colourAt (image, 5, 15).getARGB(), c.fill);
    }

    auto& link = browser->showFolderLabel;
    EXPECT_EQ (link.findColour (juce::Label::textColourId).getARGB(), 0xff5b5b5bu);
    link.mouseEnter (MouseEventBuilder (link).at (5, 5).build());
    EXPECT_EQ (link.findColour (juce::Label::textColourId).getARGB(), 0xffa0a0a0u);
    // The handler is called directly with a position outside the label, as on a real exit.
    link.mouseExit (MouseEventBuilder (link).at (-5, 5).build());
    EXPECT_EQ (link.findColour (juce::Label::textColourId).getARGB(), 0xff5b5b5bu);
    EXPECT_EQ (link.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (PresetBrowser, ShadingDarkensTowardTheRightEdge)
{
    const auto browser = makeBrowser (1.0f);
    const auto image = UiSnapshot::of (*browser);
    // Both points show bare background: x = 2 is left of the folder rows, which start at 10, and x
    // = 517 is right of the list, which ends at 510.
    const auto left = UiSnapshot::colourAt (image, 2, 200);
    const auto right = UiSnapshot::colourAt (image, 517, 200);
    EXPECT_EQ (left.getARGB(), 0xff1e1e1eu);
    EXPECT_LT (right.getBrightness(), left.getBrightness());
    EXPECT_EQ (right.getRed(), 0x1c);
    // The list panel is shaded as well.
    EXPECT_LT (UiSnapshot::colourAt (image, 505, 280).getRed(), 0x2f);
}

TEST_F (PresetBrowser, KeepsOnlyDialogsThatAreStillOpen)
{
    const auto browser = makeBrowser (1.0f);
    // A null dialog must not be counted as open.
    browser->trackDialog (nullptr);
    EXPECT_EQ (browser->numOpenDialogs(), 0);
}
