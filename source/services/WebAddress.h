#pragma once

#include <juce_core/juce_core.h>

// Checks on addresses that come from the settings or from the network, and
// the one way the program opens an address or a folder on the desktop.
namespace WebAddress
{
// "https://", a host of letters, digits, dots and hyphens with an optional
// port, and nothing but URL characters after it.
bool isWellFormedHttps (const juce::String& address);

// A base address the web service may be reached at: https://, or plain
// http:// to this machine, where the tests run their stand-in service.
// A query or fragment is refused, so a path can be appended.
bool isAllowedServiceBase (const juce::String& baseAddress);

// Opens a well-formed https:// address in the browser. No shell is involved:
// xdg-open gets the address as its one argument. False when refused.
bool openInBrowser (const juce::String& address);

// Shows an existing folder in the file browser the same way: xdg-open gets
// the folder's absolute path as its one argument. False when the folder is
// missing or the program could not be started.
bool openFolder (const juce::File& folder);
} // namespace WebAddress
