/*
 * Reports the pointer entering and leaving the label through onHoverChanged, which may be left
 * empty.
 */
#include "presets/ShowFolderLinkLabel.h"

ShowFolderLinkLabel::~ShowFolderLinkLabel() = default;

void ShowFolderLinkLabel::mouseEnter (const juce::MouseEvent&)
{
    if (onHoverChanged)
        onHoverChanged (true);
}

void ShowFolderLinkLabel::mouseExit (const juce::MouseEvent&)
{
    if (onHoverChanged)
        onHoverChanged (false);
}
