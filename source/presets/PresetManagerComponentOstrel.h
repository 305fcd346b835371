#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "presets/CustomTextButton.h"
#include "presets/PresetFileActions.h"
#include "presets/PresetItemLabel.h"
#include "presets/PresetListWrapper.h"
#include "presets/PresetNameDialog.h"
#include "presets/ShowFolderLinkLabel.h"

class VorlaneAudioProcessor;

// The preset browser: folder rows, the preset list, the three action buttons and the folder link.
class PresetManagerComponentOstrel : public juce::Component, public juce::Button::Listener
{
public:
    explicit PresetManagerComponentOstrel (VorlaneAudioProcessor& processor);
    // Closes every dialog it opened that is still on screen.
    ~PresetManagerComponentOstrel() override;

    // True when the text holds a blocked term with no letter, digit or underscore right beside it.
    static bool containsBlockedWords (const juce::String& text);

    std::function<void()> onPresetChanged;
    VorlaneAudioProcessor& processor;
    juce::Array<juce::File> presetSubfolders;
    juce::OwnedArray<PresetItemLabel> folderLabels;
    juce::String selectedPresetFileName;
    juce::File currentFolder;
    int currentFolderIndex = -1;
    int selectedPresetIndex = -1;
    juce::String lastAuthor;
    CustomTextButton saveButton { "Save" };
    CustomTextButton renameButton { "Rename" };
    CustomTextButton deleteButton { "Delete" };
    ShowFolderLinkLabel showFolderLabel { "showFolderLabel", "Show Folder" };
    PresetListWrapper presetListWrapper;
    float scale = 1.0f;

    // Keeps a dialog this browser opened, so that it closes with the browser.
    void trackDialog (DialogWindowPointer dialog);
    int numOpenDialogs() const;

    // Appends a folder row: a child of the browser at its scale, marked when it is the current folder.
    void addFolderRow (std::unique_ptr<PresetItemLabel> row);

    // A folder row lists that folder; a preset row loads the file it was listed from.
    void onItemClicked (PresetItemLabel* item);
    // Rebuilds the folder rows and lists the current folder.
    void refreshPresetSubfolders();
    // Rebuilds the preset rows from the folder's files; the loaded preset's row is marked.
    void refreshPresetList (const juce::File& folder);
    // Marks the folder and row of the current preset, found by its path first, then by its name.
    void syncPresetSelection();

    void setScale (float newScale);
    void layoutComponents();

    // Where the three headings are drawn.
    struct Headings
    {
        juce::Rectangle<int> categories, presetName, creator;
    };
    Headings headingBounds() const;

    // A confirmation with the browser's scale; onResult gets true for the confirm button.
    void showCustomConfirmAttributed (const juce::String& title, const juce::AttributedString& message,
                                      const juce::String& confirmText, const juce::String& cancelText,
                                      std::function<void (bool)> onResult);

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    juce::Font linkFont() const;
    void showMessage (const PresetMessage& message);
    void markFolderRows();
    void onFolderClicked (const PresetItemLabel& row);
    void onPresetClicked (const PresetItemLabel& row);

    using NameDialogPointer = juce::Component::SafePointer<PresetNameDialog>;
    void openSaveDialog();
    bool submitSave (const juce::String& name, const juce::String& creator, NameDialogPointer nameDialog);
    // Writes the preset; once written, reports, lists the folder with the new row marked and reports again.
    bool savePresetFile (const juce::String& name, const juce::String& creator, const juce::File& folder,
                         const juce::File& file);
    void openRenameDialog();
    void submitRename (const juce::File& oldFile, const juce::String& name, const juce::String& creator,
                       NameDialogPointer nameDialog);
    void runRename (const juce::File& oldFile, const juce::File& target, const juce::String& name,
                    const juce::String& creator, NameDialogPointer nameDialog);
    void confirmDelete();
    void runDelete (const juce::File& file);
    // The selected preset row when its file is still there, else nullptr.
    PresetItemLabel* selectedPresentPreset() const;
    void report();
    void keepLastAuthor (const PresetFileActions::Outcome& outcome);

    PresetFileActions fileActions { processor };
    juce::Array<DialogWindowPointer> openDialogs;
};
