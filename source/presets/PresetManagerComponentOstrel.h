#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "presets/CustomTextButton.h"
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

    // A row's click; loading and folder changes come with the preset actions.
    virtual void onItemClicked (PresetItemLabel* item);

    void setScale (float newScale);
    void layoutComponents();

    // Where the three headings are drawn.
    struct Headings
    {
        juce::Rectangle<int> categories, presetName, creator;
    };
    Headings headingBounds() const;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

private:
    juce::Font linkFont() const;

    juce::Array<DialogWindowPointer> openDialogs;
};
