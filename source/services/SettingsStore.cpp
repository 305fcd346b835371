#include "SettingsStore.h"

#include <mutex>

#include "services/UntrustedFile.h"

namespace
{
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

bool declaresDocumentType (const juce::String& text)
{
    return text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY");
}

juce::String valueOf (const juce::XmlElement& element)
{
    // A child element takes precedence over the attribute. It becomes one line of text without an
    // XML header, since values are plain strings in memory.
    if (auto* child = element.getFirstChildElement())
        return child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return element.getStringAttribute (valueAttribute);
}
} // namespace

std::shared_ptr<SettingsStore> SettingsStore::acquire()
{
    static std::mutex mutex;
    // Held weakly, so the store lives only as long as its users. When the last one lets go it is
    // destroyed, which saves it, and the next call reads the file again.
    static std::weak_ptr<SettingsStore> current;

    const std::lock_guard<std::mutex> lock (mutex);
    if (auto store = current.lock())
        return store;

    std::shared_ptr<SettingsStore> store (new SettingsStore (getDefaultFile()));
    current = store;
    return store;
}

juce::File SettingsStore::getConfigRoot()
{
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    // An unset, empty or relative value fails this test and leads to ~/.config.
    if (juce::File::isAbsolutePath (configHome))
        return juce::File (configHome);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
}

juce::File SettingsStore::getDefaultFile()
{
    return getConfigRoot().getChildFile ("Halcyra").getChildFile ("Brisolt").getChildFile ("Brisolt.settings");
}

SettingsStore::SettingsStore (const juce::File& settingsFile)
    : juce::PropertySet (false), file (settingsFile)
{
    reload();
}

SettingsStore::~SettingsStore()
{
    stopTimer();
    saveIfNeeded();
}

bool SettingsStore::reload()
{
    const juce::ScopedLock sl (getLock());
    const auto onDisk = readFile();
    // A refused file leaves both memory and lastSynced as they were.
    if (! onDisk)
        return false;

    // The merge compares with the old lastSynced, so it must come before that is replaced.
    // Assigning the array directly does not call propertyChanged(), so loading schedules no save.
    getAllProperties() = withLocalChangesOn (*onDisk);
    // Takes the file's values, not the merged ones: unsaved local changes must still show up as
    // differences at the next save.
    lastSynced = *onDisk;
    return true;
}

bool SettingsStore::save()
{
    const juce::ScopedLock sl (getLock());
    stopTimer();

    const auto onDisk = readFile();
    if (! onDisk)
        return false;

    const auto merged = withLocalChangesOn (*onDisk);
    if (! writeFile (merged))
    {
        juce::Logger::writeToLog ("Settings file could not be written: " + file.getFullPathName());
        return false;
    }

    getAllProperties() = merged;
    lastSynced = merged;
    needsWriting = false;
    return true;
}

bool SettingsStore::saveIfNeeded()
{
    const juce::ScopedLock sl (getLock());
    // save() takes the same lock again, which works because a JUCE CriticalSection is re-entrant.
    return ! needsWriting || save();
}

bool SettingsStore::needsToBeSaved() const
{
    const juce::ScopedLock sl (getLock());
    return needsWriting;
}

void SettingsStore::propertyChanged()
{
    const juce::ScopedLock sl (getLock());
    needsWriting = true;
    // Restarts the countdown at each change, so a burst of changes ends in one write, saveDelayMs
    // after the last.
    startTimer (saveDelayMs);
}

void SettingsStore::timerCallback()
{
    saveIfNeeded();
}

std::optional<juce::StringPairArray> SettingsStore::readFile() const
{
    juce::StringPairArray values (false);
    if (UntrustedFile::isAbsent (file))
        return values;

    const auto refuse = [this] (const juce::String& why) -> std::optional<juce::StringPairArray>
    {
        juce::Logger::writeToLog ("Settings file " + file.getFullPathName() + " " + why + "; it is left as it is");
        return std::nullopt;
    };

    const auto read = UntrustedFile::readText (file, (size_t) maxFileBytes);
    if (! read)
        return refuse ("is not a readable regular file of at most " + juce::String (maxFileBytes) + " bytes");

    const auto& text = *read;
    if (text.trim().isEmpty())
        return values;
    if (declaresDocumentType (text))
        return refuse ("declares a document type");

    const auto document = juce::parseXMLIfTagMatches (text, fileTag);
    if (document == nullptr)
        return refuse ("cannot be parsed");

    for (auto* element : document->getChildWithTagNameIterator (valueTag))
    {
        const auto name = element->getStringAttribute (nameAttribute);
        if (name.isNotEmpty())
            values.set (name, valueOf (*element));
    }
    return values;
}

bool SettingsStore::writeFile (const juce::StringPairArray& values) const
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    juce::XmlElement document (fileTag);
    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = document.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, values.getAllKeys()[i]);

        // Values that are XML are kept as elements, as the framework's own properties files do.
        if (auto child = juce::parseXML (values.getAllValues()[i]))
            element->addChildElement (child.release());
        else
            element->setAttribute (valueAttribute, values.getAllValues()[i]);
    }
    // JUCE writes a temporary file and then puts it in place of the target, so a failed write does
    // not leave half a file.
    return document.writeTo (file, {});
}

// Three-way merge; callers hold the lock. With lastSynced a=1 b=2, memory a=5 b=2 and the file a=1
// b=3 c=4, the result is a=5 b=3 c=4. If both sides changed a key, memory wins.
juce::StringPairArray SettingsStore::withLocalChangesOn (const juce::StringPairArray& onDisk)
{
    const auto& current = getAllProperties();
    auto merged = onDisk;

    for (int i = 0; i < current.size(); ++i)
    {
        const auto& key = current.getAllKeys()[i];
        const auto& value = current.getAllValues()[i];
        // The containsKey() test is needed for a new key with an empty value, as looking up a
        // missing key also gives an empty string.
        if (! lastSynced.containsKey (key) || lastSynced[key] != value)
            merged.set (key, value);
    }

    // A key once synced but now gone from memory was removed locally, so it is removed here even
    // if the file has since given it another value.
    for (const auto& key : lastSynced.getAllKeys())
        if (! current.containsKey (key))
            merged.remove (juce::StringRef (key));

    return merged;
}
