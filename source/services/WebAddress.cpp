#include "WebAddress.h"

#include <optional>

namespace
{
constexpr int maxAddressLength = 2048;

struct SplitAddress
{
    juce::String scheme, host, rest;
};

bool isAsciiLetterOrDigit (juce::juce_wchar c)
{
    return c < 0x80 && juce::CharacterFunctions::isLetterOrDigit (c);
}

bool isUrlCharacter (juce::juce_wchar c)
{
    return isAsciiLetterOrDigit (c) || juce::String ("-._~:/?#[]@!$&'()*+,;=%").containsChar (c);
}

bool isHostCharacter (juce::juce_wchar c)
{
    return isAsciiLetterOrDigit (c) || c == '.' || c == '-';
}

std::optional<SplitAddress> split (const juce::String& address)
{
    if (address.isEmpty() || address.length() > maxAddressLength)
        return std::nullopt;
    for (auto c : address)
        if (! isUrlCharacter (c))
            return std::nullopt;

    const int schemeEnd = address.indexOf ("://");
    if (schemeEnd <= 0)
        return std::nullopt;

    SplitAddress parts;
    parts.scheme = address.substring (0, schemeEnd).toLowerCase();
    const auto afterScheme = address.substring (schemeEnd + 3);
    const int authorityEnd = afterScheme.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? afterScheme : afterScheme.substring (0, authorityEnd);
    parts.rest = authorityEnd < 0 ? juce::String() : afterScheme.substring (authorityEnd);

    const int colon = authority.indexOfChar (':');
    parts.host = colon < 0 ? authority : authority.substring (0, colon);
    const auto port = colon < 0 ? juce::String() : authority.substring (colon + 1);

    for (auto c : parts.host)
        if (! isHostCharacter (c))
            return std::nullopt;
    if (parts.host.isEmpty() || parts.host.startsWithChar ('-') || parts.host.startsWithChar ('.'))
        return std::nullopt;
    if (colon >= 0 && (port.isEmpty() || port.length() > 5 || ! port.containsOnly ("0123456789")))
        return std::nullopt;
    return parts;
}

bool isThisMachine (const juce::String& host)
{
    return host == "127.0.0.1" || host.equalsIgnoreCase ("localhost");
}
} // namespace

bool WebAddress::isWellFormedHttps (const juce::String& address)
{
    const auto parts = split (address);
    return parts && parts->scheme == "https";
}

bool WebAddress::isAllowedServiceBase (const juce::String& baseAddress)
{
    const auto parts = split (baseAddress);
    if (! parts || parts->rest.containsAnyOf ("?#"))
        return false;
    return parts->scheme == "https" || (parts->scheme == "http" && isThisMachine (parts->host));
}

bool WebAddress::openInBrowser (const juce::String& address)
{
    if (! isWellFormedHttps (address))
        return false;

    juce::ChildProcess browser;
    return browser.start (juce::StringArray { "xdg-open", address }, 0);
}
