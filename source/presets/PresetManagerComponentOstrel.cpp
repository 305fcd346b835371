/*
 * Drives the preset browser: folder rows on the left, the preset list on the right, and buttons
 * that save, rename and delete. Clicks and dialog answers go to fileActions, which does the disk
 * and property work; the outcome it returns decides whether a message appears, the rows are
 * rebuilt and onPresetChanged is called. currentFolderIndex, currentFolder and selectedPresetIndex
 * are the shared selection state. Rebuilding deletes the old rows, so code that waits for a dialog
 * holds a copy of the file and a SafePointer to the browser, never a row.
 */
#include "PresetManagerComponentOstrel.h"

#include "presets/BlockedWordList.h"
#include "presets/BlockedWordMatcher.h"
#include "presets/PresetFonts.h"
#include "presets/PresetManagerOstrel.h"
#include "processor/PluginProcessor.h"
#include "widgets/WidgetConventions.h"

using Widgets::R;

namespace
{
juce::StringArray loadBlockedWords()
{
    juce::StringArray words;
    for (size_t i = 0; i < BlockedWordList::numEntries; ++i)
        words.add (juce::String::fromUTF8 (BlockedWordList::entries[i]));
    return words;
}

const juce::Colour linkColour (0xff5b5b5b);
const juce::Colour linkHoverColour (0xffa0a0a0);
} // namespace

bool PresetManagerComponentOstrel::containsBlockedWords (const juce::String& text)
{
    // Built on the first call and kept for the life of the process, so later calls pay for the
    // matching alone.
    static const juce::StringArray blockedWords = loadBlockedWords();
    return BlockedWordMatcher::containsAny (text, blockedWords);
}

PresetManagerComponentOstrel::PresetManagerComponentOstrel (VorlaneAudioProcessor& processorToUse)
    : processor (processorToUse)
{
    // Without settings the creator field of the first Save dialog starts from lastAuthor's initial
    // value; keepLastAuthor updates it later.
    if (auto* settings = processor.analytics.getSettings())
        lastAuthor = settings->getValue ("presetLastAuthor", "");

    for (auto* button : { &saveButton, &renameButton, &deleteButton })
    {
        button->scale = scale;
        button->repaint();
        addAndMakeVisible (button);
        if (button == &saveButton)
            saveButton.addListener (this);
    }
    renameButton.addListener (this);
    deleteButton.addListener (this);

    showFolderLabel.setFont (linkFont());
    showFolderLabel.setColour (juce::Label::textColourId, linkColour);
    showFolderLabel.onHoverChanged = [this] (bool hovered)
    { showFolderLabel.setColour (juce::Label::textColourId, hovered ? linkHoverColour : linkColour); };
    showFolderLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Brings the label's clicks to this component's own mouseUp, which tells them apart by
    // originalComponent.
    showFolderLabel.addMouseListener (this, false);
    addAndMakeVisible (showFolderLabel);

    addAndMakeVisible (presetListWrapper);
    // Fills the rows before the browser has been given its size; resized places everything again
    // once it has one.
    refreshPresetSubfolders();
    layoutComponents();
}

PresetManagerComponentOstrel::~PresetManagerComponentOstrel()
{
    // A dialog is a window of its own: left open, it would stay modal on screen running code of a
    // plug-in the host may be about to unload.
    for (auto& dialog : openDialogs)
        delete dialog.getComponent();
    openDialogs.clear();

    saveButton.removeListener (this);
    renameButton.removeListener (this);
    deleteButton.removeListener (this);
    showFolderLabel.removeMouseListener (this);
}

// Closed dialogs leave null pointers behind, and these are dropped at each launch, so the array
// does not grow over a long session. A null dialog, from a launch that gave no window, is not
// added.
void PresetManagerComponentOstrel::trackDialog (DialogWindowPointer dialog)
{
    openDialogs.removeIf ([] (const DialogWindowPointer& kept) { return kept == nullptr; });
    if (dialog != nullptr)
        openDialogs.add (dialog);
}

int PresetManagerComponentOstrel::numOpenDialogs() const
{
    // Counts the live pointers instead of taking the array's size, since a dialog closed after the
    // last trackDialog call still has its null entry.
    int open = 0;
    for (const auto& dialog : openDialogs)
        open += dialog != nullptr ? 1 : 0;
    return open;
}

void PresetManagerComponentOstrel::addFolderRow (std::unique_ptr<PresetItemLabel> row)
{
    row->setScale (scale);
    row->selected = row->index == currentFolderIndex;
    addAndMakeVisible (*row);
    folderLabels.add (row.release());
}

void PresetManagerComponentOstrel::showMessage (const PresetMessage& message)
{
    trackDialog (launchOstrelStyledMessageDialog (this, scale, message.title, message.text, "OK"));
}

void PresetManagerComponentOstrel::markFolderRows()
{
    for (auto* row : folderLabels)
    {
        row->selected = row->index == currentFolderIndex;
        row->repaint();
    }
}

// Rereads the folders and builds new folder rows, keeping the selection by position. An index of
// -1 picks folder 0; an index past the end, such as 4 with three folders left, leaves the preset
// list and currentFolder as they were; a valid index reloads that folder. Without folders the
// method stops after the layout.
void PresetManagerComponentOstrel::refreshPresetSubfolders()
{
    presetSubfolders = PresetManagerOstrel::getPresetSubfolders();
    folderLabels.clear();
    for (int i = 0; i < presetSubfolders.size(); ++i)
    {
        addFolderRow (std::make_unique<PresetItemLabel> (presetSubfolders[i].getFileName(), "", i, true,
                                                         presetSubfolders[i]));
        folderLabels.getLast()->repaint();
    }

    if (presetSubfolders.isEmpty())
    {
        layoutComponents();
        return;
    }
    if (currentFolderIndex == -1)
    {
        currentFolderIndex = 0;
        currentFolder = presetSubfolders[0];
        // addFolderRow marked the rows while the index was still -1, so the first row has to be
        // marked here by hand.
        folderLabels[0]->selected = true;
    }
    else if (! juce::isPositiveAndBelow (currentFolderIndex, presetSubfolders.size()))
    {
        layoutComponents();
        return;
    }
    else
    {
        currentFolder = presetSubfolders[currentFolderIndex];
    }
    presetListWrapper.setVisible (true);
    layoutComponents();
    refreshPresetList (currentFolder);
}

namespace
{
// The one source of row order: refreshPresetList numbers its rows by it and syncPresetSelection
// searches by it, so a position found in the search is also the row's index in the list.
juce::Array<juce::File> presetsInDisplayOrder (const juce::File& folder)
{
    auto files = PresetManagerOstrel::getPresetFiles (folder);
    PresetManagerOstrel::sortPresetFilesForDisplay (files, folder);
    return files;
}
} // namespace

// Replaces the rows with the folder's present files. The loaded preset's row wins the selection
// when presetFullPath matches a file exactly; otherwise selectedPresetIndex keeps its old value as
// long as it fits. Callers that move to another folder or remove a file must therefore reset the
// index themselves.
void PresetManagerComponentOstrel::refreshPresetList (const juce::File& folder)
{
    auto& list = presetListWrapper;
    // Rows leave the content component before the array deletes them, so it holds no child that is
    // being destroyed.
    for (auto* row : list.labels)
        list.contentComponent.removeChildComponent (row);
    list.labels.clear();
    list.repaint();
    list.layoutLabels();
    list.setVisible (true);

    const auto files = presetsInDisplayOrder (folder);
    const auto loadedPath = processor.apvts.state.getProperty ("presetFullPath", "").toString();
    for (int i = 0; i < files.size(); ++i)
    {
        list.addRow (std::make_unique<PresetItemLabel> (files[i].getFileNameWithoutExtension(),
                                                        PresetManagerOstrel::getPresetAuthor (files[i]), i, false,
                                                        files[i]));
        if (loadedPath.isNotEmpty() && loadedPath == files[i].getFullPathName())
            selectedPresetIndex = i;
    }
    // A folder that shrank from six presets to five drops a kept index of 5 to -1, so nothing
    // reaches past the last row.
    if (selectedPresetIndex >= list.labels.size())
        selectedPresetIndex = -1;

    list.setSelectedPresetIndex (selectedPresetIndex);
    list.setVisible (true);
    repaint();
    list.layoutLabels();
    layoutComponents();
}

// Makes the browser show the preset that the processor's state names. It looks for presetFullPath
// first and falls back to presetName, which may match in several folders; the first folder in
// order then wins. An empty name clears the marks and searches nothing.
void PresetManagerComponentOstrel::syncPresetSelection()
{
    const auto& state = processor.apvts.state;
    const auto name = state.getProperty ("presetName", "Fresh Start").toString();
    const auto path = state.getProperty ("presetFullPath", "").toString();
    // With the index at -1, refreshPresetSubfolders opens the first folder, which is what stays on
    // show when the search below finds nothing.
    currentFolderIndex = -1;
    selectedPresetIndex = -1;

    if (name.isEmpty())
    {
        markFolderRows();
        presetListWrapper.setSelectedPresetIndex (-1);
        repaint();
        return;
    }

    refreshPresetSubfolders();

    // Gives the folder's index and the file's index within it: { 1, 3 } is row 3 of the second
    // folder, and { -1, -1 } means no match. It reads each folder from disk until one matches.
    const auto find = [this] (const std::function<bool (const juce::File&)>& matches) -> std::pair<int, int>
    {
        for (int i = 0; i < presetSubfolders.size(); ++i)
        {
            const auto files = presetsInDisplayOrder (presetSubfolders[i]);
            for (int j = 0; j < files.size(); ++j)
                if (matches (files[j]))
                    return { i, j };
        }
        return { -1, -1 };
    };

    auto found = std::pair<int, int> { -1, -1 };
    if (path.isNotEmpty())
        found = find ([&path] (const juce::File& file) { return file.getFullPathName() == path; });
    // Reached without a path too, and when the path names a file that is in none of the folders.
    // The name is compared without its extension and with its case.
    if (found.first < 0)
        found = find ([&name] (const juce::File& file) { return file.getFileNameWithoutExtension() == name; });

    currentFolderIndex = found.first;
    selectedPresetIndex = found.second;
    if (found.first < 0)
        return;

    currentFolder = presetSubfolders[currentFolderIndex];
    markFolderRows();
    refreshPresetList (currentFolder);
    // refreshPresetList marks the row before it lays the new rows out; marking it again scrolls by
    // their final positions.
    presetListWrapper.setSelectedPresetIndex (selectedPresetIndex);
    repaint();
}

void PresetManagerComponentOstrel::onItemClicked (PresetItemLabel* item)
{
    if (item == nullptr)
        return;
    if (item->isFolder)
        onFolderClicked (*item);
    else
        onPresetClicked (*item);
    repaint();
}

void PresetManagerComponentOstrel::onFolderClicked (const PresetItemLabel& row)
{
    if (! juce::isPositiveAndBelow (row.index, presetSubfolders.size()))
        return;
    currentFolderIndex = row.index;
    // Cleared before the refresh, or the old folder's row number would carry over and mark an
    // unrelated preset here. The refresh still marks the loaded preset if this folder holds it.
    selectedPresetIndex = -1;
    currentFolder = presetSubfolders[currentFolderIndex];
    markFolderRows();
    presetListWrapper.setVisible (true);
    refreshPresetList (currentFolder);
}

// The row is marked before the load and stays marked if the load fails, so Rename and Delete can
// still act on a file that exists but cannot be read as a preset.
void PresetManagerComponentOstrel::onPresetClicked (const PresetItemLabel& row)
{
    selectedPresetIndex = row.index;
    selectedPresetFileName = row.file.getFileName();
    presetListWrapper.setSelectedPresetIndex (selectedPresetIndex);

    // The row's own file: a name rebuilt with ".xml" would miss "A.XML" and any other case.
    const auto outcome = fileActions.loadPreset (row.file);
    if (outcome.message)
        showMessage (*outcome.message);
    if (outcome.done && onPresetChanged)
        onPresetChanged();
}

void PresetManagerComponentOstrel::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        openSaveDialog();
    else if (button == &renameButton)
        openRenameDialog();
    else if (button == &deleteButton)
        confirmDelete();
}

void PresetManagerComponentOstrel::mouseUp (const juce::MouseEvent& event)
{
    // The browser's own clicks arrive in this method as well, and they must not open the folder.
    if (event.originalComponent != &showFolderLabel)
        return;
    if (const auto message = fileActions.showUserFolder())
        showMessage (*message);
}

namespace
{
// Joins the parts into one centred, word-wrapped text, with the parts flagged true in semibold.
// For a preset named Warm Pad the delete question sets those two words apart from the regular text
// around them.
juce::AttributedString calloutText (std::initializer_list<std::pair<juce::String, bool>> parts, float scale)
{
    juce::Font regular, semibold;
    getPresetCalloutDialogFonts (scale, regular, semibold);
    juce::AttributedString text;
    for (const auto& [part, bold] : parts)
        text.append (part, bold ? semibold : regular, juce::Colour (0xffffffff));
    text.setJustification (juce::Justification::centred);
    text.setWordWrap (juce::AttributedString::byWord);
    return text;
}

juce::AttributedString deletePresetConfirmAttributed (const juce::String& name, float scale)
{
    return calloutText ({ { "Are you sure you want to delete ", false }, { name, true },
                          { "? This cannot be undone.", false } },
                        scale);
}

// Save uses the long wording with its blank line, Rename the short one.
juce::AttributedString presetNameConflictAttributed (const juce::String& name, float scale, bool shortWording)
{
    return calloutText ({ { "A preset named ", false }, { name, true },
                          { shortWording ? " already exists. Replace it?"
                                         : " already exists.\n\nWould you like to replace it?",
                            false } },
                        scale);
}

// Closes the window around the name dialog by ending its modal state. The pointer is null when the
// user has closed the dialog in the meantime, and then nothing is left to do.
void closeNameDialog (juce::Component::SafePointer<PresetNameDialog> nameDialog)
{
    if (nameDialog != nullptr)
        if (auto* window = nameDialog->findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState (1);
}
} // namespace

void PresetManagerComponentOstrel::showCustomConfirmAttributed (const juce::String& title,
                                                                const juce::AttributedString& message,
                                                                const juce::String& confirmText,
                                                                const juce::String& cancelText,
                                                                std::function<void (bool)> onResult)
{
    auto* dialog = new OstrelMessageDialog (message, confirmText, cancelText, scale);
    // Set before the launch, so the callback is in place by the time a button can be pressed.
    dialog->onResult = std::move (onResult);
    trackDialog (launchOstrelMessageContent (this, scale, title, dialog));
}

void PresetManagerComponentOstrel::report()
{
    if (onPresetChanged)
        onPresetChanged();
}

// Runs before callers look at done, because a failed step has a message to show too. A creator
// left unset keeps the previous lastAuthor.
void PresetManagerComponentOstrel::keepLastAuthor (const PresetFileActions::Outcome& outcome)
{
    if (outcome.lastAuthor)
        lastAuthor = *outcome.lastAuthor;
    if (outcome.message)
        showMessage (*outcome.message);
}

// Offers the current preset's name, trimmed, and the last creator used. A name of nothing but
// spaces becomes Untitled.
void PresetManagerComponentOstrel::openSaveDialog()
{
    auto name = processor.apvts.state.getProperty ("presetName", "Fresh Start").toString().trim();
    if (name.isEmpty())
        name = "Untitled";
    auto* dialog = new PresetNameDialog (name, lastAuthor, scale);
    const juce::Component::SafePointer<PresetManagerComponentOstrel> browser (this);
    const NameDialogPointer nameDialog (dialog);
    // The result tells the name dialog whether to close. If the browser is gone it is true, since
    // nobody is left to handle the submit.
    dialog->onSubmit = [browser, nameDialog] (const juce::String& typedName, const juce::String& creator)
    { return browser == nullptr || browser->submitSave (typedName, creator, nameDialog); };
    trackDialog (launchPresetNameDialog (this, scale, "Save", dialog));
}

// Returns true when the name dialog may close. A refused name returns false and leaves it open for
// another try; a free target is saved at once; a taken one raises the replace question and returns
// false, so the name dialog waits behind it.
bool PresetManagerComponentOstrel::submitSave (const juce::String& name, const juce::String& creator,
                                               NameDialogPointer nameDialog)
{
    const auto target = fileActions.chooseSaveTarget (name, creator);
    if (target.message)
        showMessage (*target.message);
    if (target.next == PresetFileActions::Target::Next::refuse)
        return false;
    if (target.next == PresetFileActions::Target::Next::proceed)
        return savePresetFile (name, creator, target.folder, target.file);

    const juce::Component::SafePointer<PresetManagerComponentOstrel> browser (this);
    // The answer may come after both the browser and the name dialog are gone, so the callback
    // holds safe pointers to them and its own copies of the names and files. Cancel, like a failed
    // write, leaves the name dialog open with what was typed.
    showCustomConfirmAttributed ("Preset Already Exists", presetNameConflictAttributed (name, scale, false), "Replace",
                                 "Cancel",
                                 [browser, name, creator, folder = target.folder, file = target.file,
                                  nameDialog] (bool replace)
                                 {
                                     if (! replace || browser == nullptr)
                                         return;
                                     if (! browser->savePresetFile (name, creator, folder, file))
                                         return;
                                     browser->refreshPresetSubfolders();
                                     browser->syncPresetSelection();
                                     browser->report();
                                     // submitSave has already returned false for this submit, so
                                     // the dialog has to be closed from here.
                                     closeNameDialog (nameDialog);
                                 });
    return false;
}

// Writes the file, then rebuilds the rows and selects the saved preset. It reports twice: first
// with presetFullPath already set but presetName still the previous one, then again after
// nameCurrentPreset. A failed write returns before anything in the browser changes, apart from the
// message and a creator the outcome may carry.
bool PresetManagerComponentOstrel::savePresetFile (const juce::String& name, const juce::String& creator,
                                                   const juce::File& folder, const juce::File& file)
{
    const auto outcome = fileActions.savePresetFile (name, creator, file);
    keepLastAuthor (outcome);
    if (! outcome.done)
        return false;
    report();

    refreshPresetSubfolders();
    // The user folder is looked up by name because the list was just reread: it may be new, and
    // its position may have pushed the kept index onto another folder.
    const auto folderName = folder.getFileName();
    for (int i = 0; i < presetSubfolders.size(); ++i)
        if (presetSubfolders[i].getFileName() == folderName)
        {
            currentFolderIndex = i;
            currentFolder = presetSubfolders[i];
            markFolderRows();
            break;
        }
    refreshPresetList (currentFolder);
    // The row is found by its file, since the sort decides where a new preset lands. If no row
    // matches, nothing stays selected.
    selectedPresetIndex = -1;
    for (auto* row : presetListWrapper.labels)
        if (row->file == file)
        {
            selectedPresetIndex = row->index;
            break;
        }
    presetListWrapper.setSelectedPresetIndex (selectedPresetIndex);
    repaint();

    fileActions.nameCurrentPreset (name);
    report();
    return true;
}

// Gives the selected row if its file still exists on disk, else null, so Rename and Delete do
// nothing for a missing selection or for a file removed outside the plug-in. The pointer is good
// until the next refreshPresetList, which deletes the rows.
PresetItemLabel* PresetManagerComponentOstrel::selectedPresentPreset() const
{
    if (selectedPresetIndex < 0 || ! currentFolder.isDirectory()
        || selectedPresetIndex >= presetListWrapper.labels.size())
        return nullptr;
    auto* row = presetListWrapper.labels[selectedPresetIndex];
    return row->file.existsAsFile() ? row : nullptr;
}

void PresetManagerComponentOstrel::openRenameDialog()
{
    const auto* row = selectedPresentPreset();
    if (row == nullptr)
        return;
    // Copied because the row may be deleted by a refresh while the dialog is open.
    const auto oldFile = row->file;
    auto* dialog = new PresetNameDialog (row->name, PresetManagerOstrel::getPresetAuthor (oldFile), scale);
    const juce::Component::SafePointer<PresetManagerComponentOstrel> browser (this);
    const NameDialogPointer nameDialog (dialog);
    dialog->onSubmit = [browser, nameDialog, oldFile] (const juce::String& name, const juce::String& creator)
    {
        if (browser == nullptr)
            return true;
        browser->submitRename (oldFile, name, creator, nameDialog);
        // Keeps the dialog open whatever the result; runRename closes it itself once the file has
        // moved.
        return false;
    };
    trackDialog (launchPresetNameDialog (this, scale, "Rename Preset", dialog));
}

// Follows the same three ways as submitSave, but returns nothing: a refusal or a Cancel simply
// leaves the name dialog up, and both the direct way and the confirmed one end in runRename.
void PresetManagerComponentOstrel::submitRename (const juce::File& oldFile, const juce::String& name,
                                                 const juce::String& creator, NameDialogPointer nameDialog)
{
    const auto target = fileActions.chooseRenameTarget (oldFile, name, creator);
    if (target.message)
        showMessage (*target.message);
    if (target.next == PresetFileActions::Target::Next::refuse)
        return;
    if (target.next == PresetFileActions::Target::Next::proceed)
    {
        runRename (oldFile, target.file, name, creator, nameDialog);
        return;
    }

    const juce::Component::SafePointer<PresetManagerComponentOstrel> browser (this);
    showCustomConfirmAttributed ("Replace Existing Preset", presetNameConflictAttributed (name, scale, true),
                                 "Replace", "Cancel",
                                 [browser, oldFile, file = target.file, name, creator, nameDialog] (bool replace)
                                 {
                                     if (replace && browser != nullptr)
                                         browser->runRename (oldFile, file, name, creator, nameDialog);
                                 });
}

// Moves the file and brings the browser in line with it. syncPresetSelection goes by the loaded
// preset, so after renaming a different one the selection returns to the loaded preset and its
// folder, not to the renamed row.
void PresetManagerComponentOstrel::runRename (const juce::File& oldFile, const juce::File& target,
                                              const juce::String& name, const juce::String& creator,
                                              NameDialogPointer nameDialog)
{
    const auto outcome = fileActions.renamePreset (oldFile, target, name, creator);
    keepLastAuthor (outcome);
    if (! outcome.done)
        return;
    if (currentFolder.isDirectory())
        refreshPresetList (currentFolder);
    syncPresetSelection();
    presetListWrapper.repaint();
    report();
    closeNameDialog (nameDialog);
}

void PresetManagerComponentOstrel::confirmDelete()
{
    const auto* row = selectedPresentPreset();
    if (row == nullptr)
        return;
    const juce::Component::SafePointer<PresetManagerComponentOstrel> browser (this);
    // The question shows the row's name, but the callback carries the file, so a list rebuilt in
    // the meantime cannot turn the deletion towards another preset.
    showCustomConfirmAttributed ("Delete Preset", deletePresetConfirmAttributed (row->name, scale), "Delete", "Cancel",
                                 [browser, file = row->file] (bool confirmed)
                                 {
                                     if (confirmed && browser != nullptr)
                                         browser->runDelete (file);
                                 });
}

void PresetManagerComponentOstrel::runDelete (const juce::File& file)
{
    const auto outcome = fileActions.deletePreset (file);
    keepLastAuthor (outcome);
    if (! outcome.done)
        return;
    refreshPresetList (currentFolder);
    // refreshPresetList keeps an index that still fits: after deleting row 2 of five, index 2
    // would mark the former row 3, and a second Delete would be aimed at it. Clearing it makes the
    // user choose again.
    selectedPresetIndex = -1;
    presetListWrapper.setSelectedPresetIndex (-1);
    report();
}

juce::Font PresetManagerComponentOstrel::linkFont() const
{
    return PresetFonts::dialogFont (12.0f * scale);
}

// Passes a clamped scale on to every part, so a request for 3.0 gives 2.0. A change of 0.0001 or
// less returns early and spares a full layout.
void PresetManagerComponentOstrel::setScale (float newScale)
{
    const auto s = PresetFonts::clampScale (newScale);
    if (std::abs (scale - s) <= 0.0001f)
        return;
    // Has to be stored before the calls below, since linkFont and layoutComponents read the member
    // and not the argument.
    scale = s;
    for (auto* button : { &saveButton, &renameButton, &deleteButton })
    {
        button->scale = s;
        button->repaint();
    }
    showFolderLabel.setFont (linkFont());
    for (auto* row : folderLabels)
        row->setScale (s);
    presetListWrapper.setScale (s);
    resized();
    repaint();
}

// Places the buttons from the right edge inwards and lets the list start at the left edge of the
// Delete button, so that list and button row line up. headingBounds works out the same left edge
// by its own sum, three button widths and margins from the right; change both together.
void PresetManagerComponentOstrel::layoutComponents()
{
    const auto m = R (10.0f, scale);
    const auto bh = R (30.0f, scale);
    const auto bw = R (120.0f, scale);
    const auto top = R (40.0f, scale);
    const auto folderWidth = R (112.0f, scale);
    const auto rowHeight = R (36.0f, scale);

    for (int i = 0; i < folderLabels.size(); ++i)
        folderLabels[i]->setBounds (m, top + i * rowHeight, folderWidth, rowHeight);

    const auto buttonTop = getHeight() - bh - m;
    const auto saveX = getWidth() - (m + bw);
    const auto renameX = saveX - (m + bw);
    const auto deleteX = renameX - (m + bw);
    saveButton.setBounds (saveX, buttonTop, bw, bh);
    renameButton.setBounds (renameX, buttonTop, bw, bh);
    deleteButton.setBounds (deleteX, buttonTop, bw, bh);

    showFolderLabel.setBounds (m, buttonTop, folderWidth, bh);
    if (showFolderLabel.getJustificationType() != juce::Justification::centred)
    {
        showFolderLabel.setJustificationType (juce::Justification::centred);
        showFolderLabel.repaint();
    }

    // The list fills the space between the headings and the buttons, less a fixed gap of 10, but
    // keeps a minimum height in a low window, where it can then reach down over the buttons' area.
    presetListWrapper.setBounds (deleteX, top, getWidth() - deleteX - m,
                                 juce::jmax (buttonTop - top - 10, R (200.0f, scale)));
}

void PresetManagerComponentOstrel::resized()
{
    layoutComponents();
    if (! presetListWrapper.labels.isEmpty())
    {
        presetListWrapper.setVisible (true);
        presetListWrapper.layoutLabels();
    }
}

// The creator heading spans the whole list and overlaps the preset name's area; the two texts stay
// apart because paint draws one from the left and the other from the right.
PresetManagerComponentOstrel::Headings PresetManagerComponentOstrel::headingBounds() const
{
    const auto m = R (10.0f, scale);
    const auto folderWidth = R (112.0f, scale);
    const auto inset = R (12.0f, scale);
    const auto textInset = R (16.0f, scale);
    const auto top = R (10.0f, scale);
    const auto height = R (24.0f, scale);
    const auto listLeft = getWidth() - 3 * (R (120.0f, scale) + m);
    return { { m + inset, top, folderWidth - inset, height },
             { listLeft + textInset, top, R (200.0f, scale), height },
             { listLeft, top, getWidth() - listLeft - m - textInset, height } };
}

void PresetManagerComponentOstrel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1e1e));
    g.setColour (juce::Colour (0xffffffff));
    const auto headings = headingBounds();
    g.setFont (PresetFonts::dialogFont (16.0f * scale));
    g.drawText ("Categories:", headings.categories, juce::Justification::topLeft, true);
    g.setFont (PresetFonts::dialogFont (14.0f * scale));
    g.drawText ("Preset Name:", headings.presetName, juce::Justification::topLeft, true);
    g.drawText ("Creator:", headings.creator, juce::Justification::topRight, true);
}

void PresetManagerComponentOstrel::paintOverChildren (juce::Graphics& g)
{
    // A faint shade over the rows and buttons as well, from fully transparent at the left edge to
    // black at 18/255, about 7 percent, at the right.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x00ffffff), 0.0f, 0.0f, juce::Colour (0x12000000),
                                             (float) getWidth(), 0.0f, false));
    g.fillAll();
}
