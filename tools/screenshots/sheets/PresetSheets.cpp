// The preset window's browser and the dialogs of the preset actions.
#include "ScreenshotSheets.h"

#include "presets/PresetManagerComponentOstrel.h"
#include "presets/PresetManagerOstrel.h"
#include "presets/PresetNameDialog.h"
#include "processor/PluginProcessor.h"

#include <cstdlib>

namespace
{
// The browser needs a processor and lists preset folders; its settings and folders are in a folder
// of the program's own, never the person's, so the sheet shows only the rows it adds.
struct SheetHome
{
    const juce::File folder = juce::File::createTempFile ("brisolt-sheet-home");
    ~SheetHome() { folder.deleteRecursively(); }
};

void useSheetHome()
{
    static const SheetHome home;
    home.folder.createDirectory();
    setenv ("XDG_CONFIG_HOME", home.folder.getFullPathName().toRawUTF8(), 1);
    setenv ("HOME", home.folder.getFullPathName().toRawUTF8(), 1);
    PresetManagerOstrel::setFactoryPresetsRootOverride (home.folder.getChildFile ("factory"));
}

// The browser with the processor it needs, both gone with the cell.
struct BrowserCell : juce::Component
{
    VorlaneAudioProcessor processor;
    PresetManagerComponentOstrel browser { processor };
};

// A selected folder and row, rows with and without a creator, a name that needs its ellipsis and
// enough rows for the scroll bar.
std::unique_ptr<juce::Component> filledBrowser (float scale)
{
    useSheetHome();
    auto cell = std::make_unique<BrowserCell>();
    auto* browser = &cell->browser;
    browser->currentFolderIndex = 1;
    const char* folders[] = { "Factory", "User", "Mastering" };
    for (int i = 0; i < 3; ++i)
        browser->addFolderRow (std::make_unique<PresetItemLabel> (folders[i], "", i, true));

    const char* names[] = { "Clean Ceiling", "Warm Master", "Loud and Proud",
                            "A preset name far too long to fit in its half of the row", "Broadcast -23",
                            "Podcast Voice", "Soft Knee", "Streaming -14", "Vinyl Pre", "Wide Open" };
    const char* authors[] = { "", "Ana", "", "Ravi Subramanian", "", "Lee", "", "Ana", "", "" };
    for (int i = 0; i < 10; ++i)
        browser->presetListWrapper.addRow (std::make_unique<PresetItemLabel> (names[i], authors[i], i, false));

    browser->setScale (scale);
    browser->setSize (juce::roundToInt (520.0f * scale), juce::roundToInt (340.0f * scale));
    browser->presetListWrapper.setSelectedPresetIndex (1);
    cell->setSize (browser->getWidth(), browser->getHeight());
    cell->addAndMakeVisible (*browser);
    return cell;
}

std::unique_ptr<juce::Component> messageDialog (float scale, bool withCancel)
{
    return std::make_unique<OstrelMessageDialog> (
        withCancel ? "A preset named \"Warm Master\" already exists. Do you want to replace it?" : "Preset Saved",
        "OK", withCancel ? "Cancel" : "", scale);
}

// A dialog's content on the dialog window's background, as the window shows it.
std::unique_ptr<juce::Component> onDialogBackground (std::unique_ptr<juce::Component> content)
{
    struct Backed : juce::Component
    {
        std::unique_ptr<juce::Component> content;
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1e1e1e)); }
    };
    auto backed = std::make_unique<Backed>();
    backed->setSize (content->getWidth(), content->getHeight());
    backed->addAndMakeVisible (*content);
    backed->content = std::move (content);
    return backed;
}
} // namespace

SCREENSHOT_SHEET (preset_window)
{
    SheetGrid grid ("Preset Manager");
    grid.addRow ("Browser", [] (float scale) { return filledBrowser (scale); });
    return grid.render();
}

SCREENSHOT_SHEET (preset_dialogs)
{
    SheetGrid grid ("Preset dialogs");
    grid.addRow ("Message, one button", [] (float scale) { return onDialogBackground (messageDialog (scale, false)); });
    grid.addRow ("Message, two buttons", [] (float scale) { return onDialogBackground (messageDialog (scale, true)); });
    grid.addRow ("Name dialog", [] (float scale)
                 { return onDialogBackground (std::make_unique<PresetNameDialog> ("Warm Master", "Ana", scale)); });
    return grid.render();
}
