/*
 * Decides whether an address may be used and hands accepted addresses, or existing folders, to the
 * desktop's opener. Both address checks go through split, which either cuts an address into
 * scheme, host and rest or refuses it outright, so they only have to compare parts. Once a check
 * has succeeded, launchDetached starts xdg-open and reports whether the program really started.
 */
#include "WebAddress.h"

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr int maxAddressLength = 2048;

struct SplitAddress
{
    juce::String scheme, host, rest;
};

bool isAsciiLetterOrDigit (juce::juce_wchar c)
{
    // The range test is needed because isLetterOrDigit alone would also accept letters outside
    // ASCII, such as accented ones.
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

// Runs the program as a grandchild that init adopts, so no zombie is left in
// the host however long the program runs. A pipe closed by exec tells
// whether the program started.
bool launchDetached (const juce::StringArray& command)
{
    // The argument list is built before fork, because allocating memory in a child forked from a
    // process with several threads can deadlock. argv points into words, so words must not change
    // afterwards.
    std::vector<std::string> words;
    for (const auto& word : command)
        words.push_back (word.toStdString());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    int execFailure[2];
    if (pipe2 (execFailure, O_CLOEXEC) != 0)
        return false;

    const auto child = fork();
    if (child == 0)
    {
        const auto grandchild = fork();
        if (grandchild == 0)
        {
            setsid();
            execvp (argv[0], argv.data());
            const int error = errno;
            [[maybe_unused]] const auto written = write (execFailure[1], &error, sizeof (error));
            _exit (127);
        }
        _exit (grandchild > 0 ? 0 : 1);
    }
    // The parent's write end must be closed before the read below, or the pipe would never report
    // its end.
    close (execFailure[1]);
    if (child < 0)
    {
        close (execFailure[0]);
        return false;
    }

    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR) {}
    int error = 0;
    ssize_t got;
    while ((got = read (execFailure[0], &error, sizeof (error))) < 0 && errno == EINTR) {}
    close (execFailure[0]);
    // Reading 0 bytes means exec closed the pipe; an error number arriving means exec failed. The
    // pipe also ends empty when the second fork fails, so the child's exit status must be 0 too.
    return got == 0 && WIFEXITED (status) && WEXITSTATUS (status) == 0;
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

    // For "a.b:8443" the host is "a.b" and the port "8443", which is checked but not returned.
    // User names and bracketed IPv6 hosts are refused below, since '@' and '[' are neither host
    // characters nor digits.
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

    return launchDetached ({ "xdg-open", address });
}

bool WebAddress::openFolder (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

    return launchDetached ({ "xdg-open", folder.getFullPathName() });
}
