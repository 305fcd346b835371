#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The browser's "Show Folder" link; its owner gives it a hover colour through onHoverChanged.
class ShowFolderLinkLabel : public juce::Label
{
public:
    using juce::Label::Label;
    ~ShowFolderLinkLabel() override;

    std::function<void (bool hovered)> onHoverChanged;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
};
