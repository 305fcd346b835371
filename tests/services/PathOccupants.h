#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

#include <chrono>
#include <string>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "services/AnalyticsOstrel.h"

// What a user, another program or an attacker may leave where the plug-in expects one of its own
// files, and what the path looks like, so a test can tell whether anything there was touched.
namespace PathOccupants
{
constexpr size_t capBytes = 1 << 20;

// A user's settings file: an author and the analytics opt-in.
inline juce::String settingsFileText()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
           "  <VALUE name=\"presetLastAuthor\" val=\"Mira\"/>\n"
           "  <VALUE name=\"userHasOptedIn\" val=\"" + AnalyticsOstrel::xorEncryptDecrypt ("true") + "\"/>\n"
           "</PROPERTIES>\n";
}

// Two events not yet uploaded.
inline juce::String logFileText()
{
    return "{\"event\":\"gui_window_opened\",\"ordinal_number\":-1,\"timestamp\":\"2026-01-01T10:00:00.000Z\"}\r\n"
           "{\"event\":\"gui_window_closed\",\"ordinal_number\":-1,\"timestamp\":\"2026-01-01T10:05:00.000Z\"}\r\n";
}

inline void writeExactly (const juce::File& path, const juce::String& content)
{
    path.replaceWithData (content.toRawUTF8(), content.getNumBytesAsUTF8());
}

// A regular file that a writer extends in small steps, from readable content to well past the cap.
class GrowingFile
{
public:
    GrowingFile (const juce::File& fileToGrow, const juce::String& head)
        : file (fileToGrow), written (head.toStdString())
    {
        writeExactly (file, head);
        writer = std::thread ([this] { grow(); });
    }

    ~GrowingFile() { finish(); }

    // Waits until the file is past the cap; its content is then everything the writer put there.
    void finish()
    {
        if (writer.joinable())
            writer.join();
    }

    juce::MemoryBlock content() const { return juce::MemoryBlock (written.data(), written.size()); }

private:
    void grow()
    {
        const std::string chunk (16384, ' ');
        juce::FileOutputStream out (file);
        while (written.size() < 2 * capBytes)
        {
            out.write (chunk.data(), chunk.size());
            out.flush();
            written += chunk;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    const juce::File file;
    std::string written;
    std::thread writer;
};

struct Occupant
{
    const char* name;
    // Puts it at the path, given a regular file's readable content.
    std::function<std::unique_ptr<GrowingFile> (const juce::File& path, const juce::String& content)> place;
    // Whether the plug-in may read it as a file of its own.
    bool readable;
};

inline void makeLink (const juce::File& path, const char* target)
{
    ::symlink (target, path.getFullPathName().toRawUTF8());
}

// The readable content with trailing blanks that take it past the cap.
inline juce::String paddedPastTheCap (const juce::String& content)
{
    return content + juce::String::repeatedString (" ", (int) capBytes) + "\n";
}

// Every row but the last is refused, "mode 000" unless the process may read any file (root may).
// A growing file is refused once past the cap; read before that, it holds content cut short.
inline std::vector<Occupant> table()
{
    using Placed = std::unique_ptr<GrowingFile>;
    return {
        { "FIFO",
          [] (const juce::File& p, const juce::String&) {
              ::mkfifo (p.getFullPathName().toRawUTF8(), 0600);
              return Placed();
          },
          false },
        { "link to /dev/zero", [] (const juce::File& p, const juce::String&) { makeLink (p, "/dev/zero"); return Placed(); }, false },
        { "link to /dev/urandom", [] (const juce::File& p, const juce::String&) { makeLink (p, "/dev/urandom"); return Placed(); }, false },
        { "dangling link", [] (const juce::File& p, const juce::String&) { makeLink (p, "nowhere/at/all"); return Placed(); }, false },
        { "folder",
          [] (const juce::File& p, const juce::String&) {
              p.createDirectory();
              p.getChildFile ("inside").replaceWithText ("kept");
              return Placed();
          },
          false },
        { "file over the cap",
          [] (const juce::File& p, const juce::String& c) {
              writeExactly (p, paddedPastTheCap (c));
              return Placed();
          },
          false },
        // Without its closing tag: no moment of its growth holds a whole settings document.
        { "file that grows while read",
          [] (const juce::File& p, const juce::String& c) {
              return std::make_unique<GrowingFile> (p, c.upToLastOccurrenceOf ("</", false, false));
          },
          false },
        { "mode 000",
          [] (const juce::File& p, const juce::String& c) {
              writeExactly (p, c);
              ::chmod (p.getFullPathName().toRawUTF8(), 0);
              return Placed();
          },
          false },
        { "normal file", [] (const juce::File& p, const juce::String& c) { writeExactly (p, c); return Placed(); }, true },
    };
}

// Root reads a file of mode 000 all the same: such a file is then an ordinary one.
inline bool isReadableByThisProcess (const juce::File& path)
{
    return ::access (path.getFullPathName().toRawUTF8(), R_OK) == 0;
}

// Whether the plug-in should take what sits at the path as its own file.
inline bool expectedReadable (const Occupant& occupant, const juce::File& path)
{
    return occupant.readable || (juce::String (occupant.name) == "mode 000" && isReadableByThisProcess (path));
}

// What sits at the path, without opening anything there but a regular file's own content.
inline juce::String describe (const juce::File& path)
{
    struct stat info {};
    if (::lstat (path.getFullPathName().toRawUTF8(), &info) != 0)
        return "nothing";
    const auto mode = juce::String::toHexString ((int) (info.st_mode & 07777));
    if (S_ISLNK (info.st_mode))
    {
        char target[4096] {};
        const auto length = ::readlink (path.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
        return "link to " + juce::String::fromUTF8 (target, (int) juce::jmax ((ssize_t) 0, length));
    }
    if (S_ISFIFO (info.st_mode))
        return "FIFO " + mode;
    if (S_ISDIR (info.st_mode))
        return "folder " + mode + " holding " + juce::String (path.getNumberOfChildFiles (juce::File::findFilesAndDirectories));
    juce::MemoryBlock content;
    path.loadFileAsData (content);
    return "file " + mode + " of " + juce::String ((juce::int64) content.getSize()) + " bytes, SHA-256 "
           + juce::SHA256 (content).toHexString();
}
// One row placed at a path, remembering what the path held. Where the row is a file, it is filled
// with a user's log or settings, after the path's name.
class PlacedOccupant
{
public:
    PlacedOccupant (const Occupant& row, const juce::File& where)
        : path (where),
          growing (row.place (where, where.getFileName() == "analytics.txt" ? logFileText() : settingsFileText())),
          readable (expectedReadable (row, where)),
          before (growing != nullptr ? juce::String() : describe (where))
    {
    }

    bool isReadable() const { return readable; }
    bool isGrowing() const { return growing != nullptr; }

    void finishGrowing()
    {
        if (growing != nullptr)
            growing->finish();
    }

    // The path as it was placed, for a row the plug-in must not take as its own; a growing file
    // holding what its writer wrote, or at least as much when the plug-in may append to it while
    // it is under the cap.
    void expectLeftAlone (bool mayTakeLinesWhileGrowing = false)
    {
        finishGrowing();
        if (growing != nullptr)
        {
            juce::MemoryBlock content;
            path.loadFileAsData (content);
            if (mayTakeLinesWhileGrowing)
                EXPECT_GE (content.getSize(), growing->content().getSize());
            else
                EXPECT_TRUE (content == growing->content());
        }
        else if (! readable)
            EXPECT_EQ (describe (path), before);
    }

private:
    const juce::File path;
    std::unique_ptr<GrowingFile> growing;
    const bool readable;
    const juce::String before;
};
} // namespace PathOccupants
