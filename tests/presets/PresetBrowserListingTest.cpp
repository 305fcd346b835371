/*
 * Checks how the preset browser turns folders on disk into folder and preset rows, and how its
 * marks follow the processor's current preset. The fixture writes four presets before a browser is
 * built, so the rows come from files rather than from labels added by hand. Tests then either
 * click rows, which drives listing, loading and the change callback, or set a preset name and path
 * on the processor's state and ask the browser to sync. The last test uses real windows and
 * follows the dialog for a file that vanished after it was listed.
 */
#include <gtest/gtest.h>

#include "DialogWindowInput.h"
#include "PresetTestEnvironment.h"
#include "presets/PresetManagerComponentOstrel.h"
#include "processor/PluginProcessor.h"
#include "support/MouseEventBuilder.h"
#include "support/VirtualDisplay.h"

namespace
{
// Factory categories "Bass" (holding "A.XML" and "Lead") and "Mixing" (holding "Lead"), and the
// user folder holding "Mine", all written by the preset writer.
class PresetBrowserListing : public ::testing::Test
{
protected:
    // Declaration order matters: environment and processor must exist before the file members
    // below, whose initialisers call write().
    PresetTestEnvironment environment;
    std::unique_ptr<VorlaneAudioProcessor> processor = std::make_unique<VorlaneAudioProcessor>();
    juce::File bass = environment.makeFactoryCategory ("Bass");
    juce::File mixing = environment.makeFactoryCategory ("Mixing");
    juce::File user = environment.makeUserFolder();
    juce::File upperCase = write (bass, "A.XML", "Ana");
    juce::File bassLead = write (bass, "Lead.xml", "");
    juce::File mixingLead = write (mixing, "Lead.xml", "Lee");
    juce::File mine = write (user, "Mine.xml", "Me");
    int reports = 0;

    // Stores the processor's present state under the file's base name, so "A.XML" holds a preset
    // named "A". A failed write is recorded without ending the function, because an ASSERT cannot
    // be used where a value is returned.
    juce::File write (const juce::File& folder, const juce::String& fileName, const juce::String& author)
    {
        const auto file = folder.getChildFile (fileName);
        EXPECT_TRUE (PresetManagerOstrel::savePresetAsXML (processor->apvts, file, author,
                                                           file.getFileNameWithoutExtension()));
        return file;
    }

    std::unique_ptr<PresetManagerComponentOstrel> makeBrowser()
    {
        auto browser = std::make_unique<PresetManagerComponentOstrel> (*processor);
        // Attached after construction, so reports counts just what happens from here on.
        browser->onPresetChanged = [this] { ++reports; };
        browser->setSize (520, 340);
        return browser;
    }

    // Changes the processor's state alone; a test calls syncPresetSelection() afterwards to bring
    // the browser in line.
    void setCurrent (const juce::String& name, const juce::String& path)
    {
        processor->apvts.state.setProperty ("presetName", name, nullptr);
        processor->apvts.state.setProperty ("presetFullPath", path, nullptr);
    }

    // A selected row gets a trailing "*", so a match with plain "Mine" also proves that the row is
    // unmarked.
    static juce::StringArray rowNames (const PresetManagerComponentOstrel& browser)
    {
        juce::StringArray names;
        for (auto* row : browser.presetListWrapper.labels)
            names.add (row->name + (row->selected ? "*" : ""));
        return names;
    }

    static void click (PresetItemLabel& row) { row.mouseUp (MouseEventBuilder (row).at (5, 5).build()); }
};
} // namespace

TEST_F (PresetBrowserListing, OpensOnTheFirstFolderWithItsRowsAndTheirFiles)
{
    const auto browser = makeBrowser();
    ASSERT_EQ (browser->folderLabels.size(), 3);
    EXPECT_EQ (browser->folderLabels[0]->name, "Bass");
    EXPECT_TRUE (browser->folderLabels[0]->selected);
    EXPECT_EQ (browser->currentFolder, bass);
    EXPECT_EQ (browser->presetListWrapper.labels.size(), 2);
    EXPECT_EQ (browser->presetListWrapper.labels[0]->file, upperCase);
    EXPECT_EQ (browser->presetListWrapper.labels[0]->author, "Ana");
    EXPECT_EQ (browser->folderLabels[0]->getBounds(), juce::Rectangle<int> (10, 40, 112, 36));
}

TEST_F (PresetBrowserListing, FolderClickListsThatFolderAndPresetClickLoadsTheRowsOwnFile)
{
    const auto browser = makeBrowser();
    click (*browser->folderLabels[2]);
    EXPECT_EQ (browser->currentFolderIndex, 2);
    EXPECT_EQ (browser->selectedPresetIndex, -1);
    EXPECT_EQ (rowNames (*browser), juce::StringArray ("Mine"));
    EXPECT_TRUE (browser->folderLabels[2]->selected);
    EXPECT_FALSE (browser->folderLabels[0]->selected);

    // "A.XML" loads from its own name on disk.
    click (*browser->folderLabels[0]);
    click (*browser->presetListWrapper.labels[0]);
    EXPECT_EQ (processor->apvts.state.getProperty ("presetName").toString(), "A");
    EXPECT_EQ (browser->selectedPresetFileName, "A.XML");
    // Two folder clicks and one preset click give one report: opening a folder is not a preset
    // change.
    EXPECT_EQ (reports, 1);
    EXPECT_TRUE (browser->presetListWrapper.labels[0]->selected);
}

TEST_F (PresetBrowserListing, SelectionSyncFindsByPathFirstThenByName)
{
    // One browser serves the cases in turn, so a case starts from the selection the previous one
    // left.
    const auto browser = makeBrowser();
    const struct
    {
        juce::String name, path;
        int folder, row;
    } cases[] = {
        { "Lead", mixingLead.getFullPathName(), 1, 0 },           // the path wins over the first "Lead"
        { "Lead", mixing.getChildFile ("Gone.xml").getFullPathName(), 0, 1 }, // gone: the first "Lead"
        { "Mine", "", 2, 0 },
        { "lead", "", -1, -1 },                                    // names compare exactly
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + " " + c.path);
        setCurrent (c.name, c.path);
        browser->syncPresetSelection();
        EXPECT_EQ (browser->currentFolderIndex, c.folder);
        EXPECT_EQ (browser->selectedPresetIndex, c.row);
        // A preset that is not found gives folder index -1, yet the first folder row is marked,
        // since jmax (0, -1) is 0. In the last case the mark therefore moves from row 2 back to
        // row 0.
        for (auto* row : browser->folderLabels)
            EXPECT_EQ (row->selected, row->index == juce::jmax (0, c.folder));
        if (c.row >= 0)
            EXPECT_TRUE (browser->presetListWrapper.labels[c.row]->selected);
    }
}

TEST_F (PresetBrowserListing, SyncWithAnEmptyNameClearsEveryMarkButKeepsTheListedFolder)
{
    const auto browser = makeBrowser();
    click (*browser->folderLabels[1]);
    // An empty name differs from an unknown one: no folder row stays marked, while the rows of
    // "Mixing" remain listed.
    setCurrent ("", "");
    browser->syncPresetSelection();
    EXPECT_EQ (browser->currentFolderIndex, -1);
    EXPECT_EQ (browser->currentFolder, mixing);
    for (auto* row : browser->folderLabels)
        EXPECT_FALSE (row->selected);
    EXPECT_EQ (rowNames (*browser), juce::StringArray ("Lead"));
}

WINDOW_TEST (PresetBrowserListingWindow, MissingFileKeepsTheRowSelectedShowsItsNameAndClosesWithTheBrowser)
{
    PresetTestEnvironment environment;
    VorlaneAudioProcessor processor;
    const auto folder = environment.makeUserFolder();
    const auto file = folder.getChildFile ("Gone.XML");
    ASSERT_TRUE (PresetManagerOstrel::savePresetAsXML (processor.apvts, file, "", "Gone"));
    int reports = 0;
    {
        // The inner scope destroys the browser while its dialog is still open, which the checks
        // after it depend on.
        PresetManagerComponentOstrel browser (processor);
        browser.onPresetChanged = [&] { ++reports; };
        ASSERT_EQ (browser.presetListWrapper.labels.size(), 1);
        // Deleted after the listing, so the row still points at a file that is gone.
        file.deleteFile();
        auto& row = *browser.presetListWrapper.labels[0];
        row.mouseUp (MouseEventBuilder (row).at (5, 5).build());

        EXPECT_TRUE (row.selected);
        EXPECT_EQ (reports, 0);
        ASSERT_TRUE (DialogWindowInput::waitFor (
            [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 1; }));
        auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "File Not Found");
        auto* message = dynamic_cast<OstrelMessageDialog*> (dialog->getContentComponent());
        ASSERT_NE (message, nullptr);
        EXPECT_EQ (message->messagePane.getText().getText(), "Preset file 'Gone.XML' could not be found.");
        EXPECT_EQ (browser.numOpenDialogs(), 1);
    }
    // Checked before the message loop runs again, so the browser's destruction itself must have
    // ended the modal state.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    DialogWindowInput::run (100);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0);
}
