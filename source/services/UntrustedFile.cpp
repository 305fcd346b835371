#include "UntrustedFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class FileDescriptor
{
public:
    // O_NONBLOCK: opening a FIFO must not wait for the other end.
    FileDescriptor (const juce::File& file, int flags)
        : fd (::open (file.getFullPathName().toRawUTF8(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644)),
          openError (fd < 0 ? errno : 0)
    {
    }

    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool wasAlreadyThere() const noexcept { return openError == EEXIST; }

    // The size of a regular file, nothing for anything else.
    std::optional<size_t> regularFileSize() const
    {
        struct stat info {};
        if (fd < 0 || ::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
            return {};
        return (size_t) info.st_size;
    }

    // Reads up to maxBytes + 1 bytes, so a file that grew since its size was taken is still caught.
    std::optional<juce::MemoryBlock> readAtMost (size_t maxBytes) const
    {
        juce::MemoryBlock data (maxBytes + 1);
        size_t total = 0;
        while (total < data.getSize())
        {
            const auto got = ::read (fd, static_cast<char*> (data.getData()) + total, data.getSize() - total);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return {};
            if (got == 0)
                break;
            total += (size_t) got;
        }
        if (total > maxBytes)
            return {};
        data.setSize (total);
        return data;
    }

    bool writeAll (const juce::MemoryBlock& bytes) const
    {
        size_t written = 0;
        while (written < bytes.getSize())
        {
            const auto put = ::write (fd, static_cast<const char*> (bytes.getData()) + written, bytes.getSize() - written);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return false;
            written += (size_t) put;
        }
        return true;
    }

private:
    const int fd, openError;

    JUCE_DECLARE_NON_COPYABLE (FileDescriptor)
};

bool appendWithinCap (const FileDescriptor& descriptor, const juce::MemoryBlock& bytes, size_t maxBytes)
{
    const auto size = descriptor.regularFileSize();
    return size && *size + bytes.getSize() <= maxBytes && descriptor.writeAll (bytes);
}
} // namespace

bool UntrustedFile::isAbsent (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 && errno == ENOENT;
}

std::optional<juce::MemoryBlock> UntrustedFile::read (const juce::File& file, size_t maxBytes)
{
    const FileDescriptor descriptor (file, O_RDONLY);
    const auto size = descriptor.regularFileSize();
    if (! size || *size > maxBytes)
        return {};
    return descriptor.readAtMost (maxBytes);
}

std::optional<juce::String> UntrustedFile::readText (const juce::File& file, size_t maxBytes)
{
    const auto bytes = read (file, maxBytes);
    if (! bytes)
        return {};
    juce::MemoryInputStream stream (*bytes, false);
    return stream.readEntireStreamAsString();
}

bool UntrustedFile::append (const juce::File& file, const juce::MemoryBlock& bytes, size_t maxBytes)
{
    // O_EXCL creates the file only where nothing is: through a dangling link, O_CREAT alone would
    // make the file the link names.
    const FileDescriptor created (file, O_WRONLY | O_APPEND | O_CREAT | O_EXCL);
    if (! created.wasAlreadyThere())
        return appendWithinCap (created, bytes, maxBytes);
    return appendWithinCap (FileDescriptor (file, O_WRONLY | O_APPEND), bytes, maxBytes);
}
