/*
 * Finds preset folders and files, reads and writes presets as XML, and checks the names they are
 * saved under. Saving copies the parameter state, turns it into XML without the excluded
 * parameters, writes it to a temporary file beside the target and renames that over it. Loading
 * goes the other way: the parsed file is reduced to a fresh state tree, the parameters that will
 * move are worked out, and the state is replaced while their change gestures are open. Renaming
 * edits the file's text and does not go through the parameter state. The factory root override is
 * the one piece of changeable state kept here, and each folder lookup reads it anew.
 */
#include "PresetManagerOstrel.h"

#include "presets/InstallLocation.h"
#include "presets/PresetAuthorAttribute.h"
#include "presets/UntrustedXmlFile.h"
#include "processor/PluginProcessor.h"
#include "processor/StateBlock.h"

#include <cstdio>
#include <optional>
#include <vector>

// Both directions depend on this list: a save strips these ids from the XML, and a load skips them
// in the file and carries their current values over. The ids are matched with exact case.
const juce::StringArray PresetManagerOstrel::kExcludedPresetParameters { "threshold", "output", "matchGainButton",
                                                                         "oneToOneButton" };

namespace
{
constexpr const char* productFolderName = "Brisolt";
constexpr const char* curatedFolderName = "Curated";
constexpr const char* freshStartName = "Fresh Start";
constexpr const char* pluginVersionText = "1.0.1";
constexpr int pluginVersionCode = 65537;
constexpr int presetWriteBufferBytes = 32768;
// Counted in UTF-8 bytes, not characters, and without the ".xml" added later: 200 plain ASCII
// letters fit, but only 100 letters that take two bytes each.
constexpr int maxPresetNameBytes = 200;

// Built on first use and handed out by reference, so the setter can assign through it. An empty
// File means that no override is set.
juce::File& factoryRootOverride()
{
    static juce::File root;
    return root;
}

juce::File installedFactoryRoot()
{
    return InstallLocation::factoryPresetsRootIn (InstallLocation::currentPrefix());
}

void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

juce::String trueOrFalse (bool value)
{
    return value ? "true" : "false";
}

juce::Array<juce::File> childFolders (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findDirectories, false);
}

// Lists the category folders one level deep, except that the product folder is replaced by its own
// children. With root/Brisolt/Bass and root/Drums the result is Bass and Drums, and Brisolt itself
// is not listed. Two paths that differ only in letter case count as one, and the first found
// stays.
juce::Array<juce::File> factoryCategories (const juce::File& root)
{
    juce::Array<juce::File> categories;
    auto addUnlessListed = [&categories] (const juce::File& folder) {
        for (const auto& listed : categories)
            if (listed.getFullPathName().equalsIgnoreCase (folder.getFullPathName()))
                return;
        categories.add (folder);
    };

    for (const auto& child : childFolders (root))
    {
        if (child.getFileName().equalsIgnoreCase (productFolderName))
            for (const auto& grandchild : childFolders (child))
                addUnlessListed (grandchild);
        else
            addUnlessListed (child);
    }
    return categories;
}

void appendFactoryCategories (juce::Array<juce::File>& folders)
{
    const auto root = getFactoryPresetsRootDirectory();
    log ("Checking factory presets directory: " + root.getFullPathName());
    log ("Factory presets directory exists: " + trueOrFalse (root.exists()));

    if (! root.isDirectory())
    {
        log ("Factory presets directory does not exist or is not a directory");
        return;
    }

    const auto categories = factoryCategories (root);
    log ("Found " + juce::String (categories.size()) + " factory preset categories");
    for (const auto& category : categories)
        log ("Factory category: " + category.getFullPathName());
    folders.addArray (categories);
}

// A user folder that does not exist is left out, not created, so a listing never changes the disk.
void appendUserFolder (juce::Array<juce::File>& folders)
{
    const auto userFolder = PresetManagerOstrel::getUserPresetsDirectory();
    log ("Checking user presets directory: " + userFolder.getFullPathName());
    log ("User presets directory exists: " + trueOrFalse (userFolder.exists()));

    if (userFolder.exists())
    {
        log ("Adding user presets folder: " + userFolder.getFullPathName());
        folders.add (userFolder);
    }
    else
    {
        log ("User presets directory does not exist");
    }
}

bool isReservedDeviceName (const juce::String& name)
{
    // Preset files travel between systems; these names address devices elsewhere.
    static const juce::StringArray devices { "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5",
                                             "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4",
                                             "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
    // Only the part before the first dot counts, trimmed and compared as a whole ignoring case:
    // "con.backup" becomes "con" and is refused, while "COM10" matches no entry and passes.
    return devices.contains (name.upToFirstOccurrenceOf (".", false, false).trim(), true);
}

// Characters other file systems refuse in a name, so a preset made here can be copied anywhere.
bool hasCharacterRefusedElsewhere (const juce::String& name)
{
    return name.containsAnyOf ("<>:\"|?*");
}

bool startsOrEndsWithDotOrSpace (const juce::String& name)
{
    const auto first = name[0];
    const auto last = name.getLastCharacter();
    return first == '.' || first == ' ' || last == '.' || last == ' ';
}

// Covers the codes below 0x20 and those from 0x7f to 0x9f, compared as decoded characters and not
// as bytes, so the trailing bytes of a multi-byte letter are not mistaken for controls.
bool hasControlCharacter (const juce::String& name)
{
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || (*p >= 0x7f && *p <= 0x9f))
            return true;
    return false;
}

// The value an entry gives its parameter, as the parameter will hold it; nothing for a text that
// is no finite number, which leaves the parameter to its default as a missing value does.
std::optional<float> usableValue (const juce::XmlElement& entry, const juce::RangedAudioParameter& parameter)
{
    const auto text = entry.getStringAttribute ("value");
    if (! entry.hasAttribute ("value") || ! StateBlock::isFiniteNumberText (text))
        return std::nullopt;
    // The trip through the 0 to 1 range brings the number to one the parameter can hold. For a
    // plain range of 0 to 10, a text of "25" becomes 1.0 and then 10.
    return parameter.convertFrom0to1 (parameter.convertTo0to1 ((float) text.getDoubleValue()));
}

juce::ValueTree parameterEntry (const juce::String& id, std::optional<float> value)
{
    juce::ValueTree entry ("PARAM");
    entry.setProperty ("id", id, nullptr);
    // An entry without a value is still added: it marks the id as taken, so a later duplicate in
    // the file cannot supply one.
    if (value.has_value())
        entry.setProperty ("value", *value, nullptr);
    return entry;
}

float currentValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

// What a preset gives the parameter state: its author and name, and one entry for each parameter it
// may move (the file's first, holding only its value). The parameters a load leaves alone keep
// entries of their current values, since a parameter without one would go to its default. Nothing
// else of the file reaches the state.
juce::ValueTree stateFromPreset (const juce::XmlElement& root, juce::AudioProcessorValueTreeState& parameters)
{
    // Takes the live state's type because that type becomes the root tag when the state is next
    // saved as XML.
    juce::ValueTree state (parameters.state.getType());
    // In the order a save writes them, so a loaded preset saved again keeps its bytes.
    for (const auto* name : { "Author", "PresetName", "presetName" })
        if (root.hasAttribute (name))
            state.setProperty (name, root.getStringAttribute (name), nullptr);

    const auto& leftAlone = PresetManagerOstrel::kExcludedPresetParameters;
    // Looks at direct children of the root only. Entries are dropped for an id with no parameter,
    // an excluded id, or an id already taken.
    for (auto* entry : root.getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = entry->getStringAttribute ("id");
        auto* parameter = parameters.getParameter (id);
        // Only parameters' entries get this far, so the search stays among a few children.
        if (parameter == nullptr || leftAlone.contains (id) || state.getChildWithProperty ("id", id).isValid())
            continue;
        state.appendChild (parameterEntry (id, usableValue (*entry, *parameter)), nullptr);
    }

    for (const auto& id : leftAlone)
        if (auto* parameter = parameters.getParameter (id))
            state.appendChild (parameterEntry (id, currentValue (*parameter)), nullptr);
    return state;
}

// The parameters whose value the new state changes, taken before it is applied as the state's own
// adapters decide: by the plain value, a missing entry or value giving the default.
std::vector<juce::RangedAudioParameter*> parametersChangedBy (juce::AudioProcessorValueTreeState& parameters,
                                                              const juce::ValueTree& newState)
{
    std::vector<juce::RangedAudioParameter*> changed;
    for (auto* each : parameters.processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (each);
        if (parameter == nullptr)
            continue;
        const auto entry = newState.getChildWithProperty ("id", parameter->paramID);
        const auto target = entry.hasProperty ("value") ? (float) entry.getProperty ("value")
                                                        : parameter->convertFrom0to1 (parameter->getDefaultValue());
        // An exact comparison works here because the new values, the defaults and the current
        // values all come out of convertFrom0to1. The excluded parameters carry their current
        // values, so they compare equal and get no gesture.
        if (target != currentValue (*parameter))
            changed.push_back (parameter);
    }
    return changed;
}

// A preset load is a change the user makes, so the host hears each moved parameter in a gesture.
class ScopedPresetGestures
{
public:
    // Opens a gesture on each parameter given, and the destructor closes the same ones, so begin
    // and end stay paired however the scope is left. The list must be complete before the state is
    // replaced, since afterwards the old values are gone.
    explicit ScopedPresetGestures (std::vector<juce::RangedAudioParameter*> moving) : parameters (std::move (moving))
    {
        for (auto* parameter : parameters)
            parameter->beginChangeGesture();
    }
    ~ScopedPresetGestures()
    {
        for (auto* parameter : parameters)
            parameter->endChangeGesture();
    }

private:
    std::vector<juce::RangedAudioParameter*> parameters;
};

bool applyPreset (juce::AudioProcessorValueTreeState& parameters, const juce::XmlElement& root, const juce::File& file)
{
    const auto author = root.getStringAttribute ("Author");
    // Read before replaceState, because the tree built from the preset does not carry this
    // property and the old tree is about to be swapped out. It is written back below, so a load
    // leaves it as it was, or sets it to false when it was missing.
    const auto unitBaseAltActive = parameters.state.getProperty ("unitBaseAltActive", false);
    const auto newState = stateFromPreset (root, parameters);

    {
        // The inner scope ends the gestures straight after the replacement, before the remaining
        // properties are set.
        const ScopedPresetGestures gestures (parametersChangedBy (parameters, newState));
        parameters.replaceState (newState);
    }

    parameters.state.setProperty ("unitBaseAltActive", unitBaseAltActive, nullptr);
    // Set even when the file has no author, in which case it becomes an empty text and the
    // previous preset's author does not linger.
    parameters.state.setProperty ("Author", author, nullptr);
    parameters.state.setProperty ("presetFullPath", file.getFullPathName(), nullptr);
    return true;
}

std::unique_ptr<juce::XmlElement> presetXmlFromState (juce::AudioProcessorValueTreeState& parameters,
                                                      const juce::String& author, const juce::String& presetName)
{
    // Works on a copy, so the attributes changed and removed below never touch the running state.
    // Null is returned when there is no valid state to write.
    const auto state = parameters.copyState();
    if (! state.isValid())
        return nullptr;

    auto xml = state.createXml();
    if (xml == nullptr)
        return nullptr;

    // An attribute that already exists is overwritten where it stands and a new one goes at the
    // end, so the order of these calls decides the layout for a state that has none of them yet.
    xml->setAttribute ("Author", author);
    xml->setAttribute ("PresetName", presetName);
    xml->setAttribute ("presetName", presetName);
    xml->setAttribute ("pluginVersion", pluginVersionText);
    xml->setAttribute ("pluginVersionCode", pluginVersionCode);
    // These two describe the running session, not the sound: a load keeps the first from the
    // current state and sets the second from the file it reads.
    xml->removeAttribute ("unitBaseAltActive");
    xml->removeAttribute ("presetFullPath");
    PresetManagerOstrel::stripExcludedParametersFromPresetXml (*xml);
    return xml;
}

// A hidden name without the preset extension, so an interrupted save never lists as a preset.
juce::File temporarySiblingFor (const juce::File& target)
{
    const auto name = ".preset-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp";
    // Must lie in the target's own folder, since a rename cannot cross file systems.
    return target.getSiblingFile (name).getNonexistentSibling (false);
}

// A short write sets no error status on the stream, so the size on disk is checked as well.
bool writeDocument (const juce::MemoryBlock& document, const juce::File& destination)
{
    {
        // JUCE opens an existing file with the position at its end, so destination has to be a new
        // file. The block closes the stream before the size is read.
        juce::FileOutputStream stream (destination, presetWriteBufferBytes);
        if (stream.failedToOpen() || ! stream.write (document.getData(), document.getSize()))
            return false;
        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }
    return destination.getSize() == (juce::int64) document.getSize();
}

// The target is not touched until the whole document is on disk under the temporary name. If
// writing or moving fails, the temporary file is removed and the target keeps its old content.
bool replaceFileAtomically (const juce::MemoryBlock& document, const juce::File& target)
{
    const auto temporary = temporarySiblingFor (target);
    if (writeDocument (document, temporary) && PresetManagerOstrel::movePresetFile (temporary, target))
        return true;
    temporary.deleteFile();
    return false;
}

juce::MemoryBlock documentOf (const juce::XmlElement& xml)
{
    juce::MemoryOutputStream document;
    xml.writeTo (document, juce::XmlElement::TextFormat());
    return document.getMemoryBlock();
}

// A file that cannot be opened or holds fewer than three bytes counts as having no mark.
bool startsWithByteOrderMark (const juce::File& file)
{
    juce::FileInputStream stream (file);
    char head[3] {};
    return stream.openedOk() && stream.read (head, 3) == 3 && juce::CharPointer_UTF8::isByteOrderMark (head);
}

// The preset's bytes with its author changed, the byte order mark kept when it had one.
std::optional<juce::MemoryBlock> documentWithAuthor (const juce::File& file, const juce::String& author)
{
    const auto text = UntrustedXmlFile::readText (file);
    if (! text)
        return std::nullopt;
    // Edits the text itself instead of writing the XML out anew, which would change spacing and
    // layout elsewhere in the file.
    const auto edited = PresetAuthorAttribute::withAuthor (*text, author);
    if (! edited)
        return std::nullopt;

    juce::MemoryOutputStream document;
    if (startsWithByteOrderMark (file))
        document.write ("\xef\xbb\xbf", 3);
    document << *edited;
    return document.getMemoryBlock();
}
} // namespace

juce::File getFactoryPresetsRootDirectory()
{
    auto& root = factoryRootOverride();
    // The install location is asked for again on each call without an override, so clearing the
    // override takes effect at once.
    return root == juce::File() ? installedFactoryRoot() : root;
}

void PresetManagerOstrel::setFactoryPresetsRootOverride (const juce::File& root)
{
    factoryRootOverride() = root;
}

juce::File PresetManagerOstrel::getUserPresetsDirectory()
{
    // Only builds the path; nothing here creates the folder.
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("[Halcyra]").getChildFile ("Presets").getChildFile ("Brisolt").getChildFile ("User");
}

juce::Array<juce::File> PresetManagerOstrel::getPresetSubfolders()
{
    juce::Array<juce::File> folders;
    appendFactoryCategories (folders);
    appendUserFolder (folders);
    log ("Total subfolders found: " + juce::String (folders.size()));

    // The sort is stable and the factory folders were added first, so a factory category with the
    // same name as the user folder stays ahead of it.
    std::stable_sort (folders.begin(), folders.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileName().compareIgnoreCase (b.getFileName()) < 0;
    });
    return folders;
}

juce::Array<juce::File> PresetManagerOstrel::getPresetFiles (const juce::File& folder)
{
    // A path that is no folder gives an empty list. The order is that of the file system;
    // sortPresetFilesForDisplay is a separate step.
    juce::Array<juce::File> presets;
    if (! folder.isDirectory())
        return presets;

    // The file system's wildcard matching is case-sensitive here; the extension test must not be.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        if (file.getFileName().matchesWildcard ("*.xml", true))
            presets.add (file);
    return presets;
}

void PresetManagerOstrel::sortPresetFilesForDisplay (juce::Array<juce::File>& files, const juce::File& folder)
{
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileNameWithoutExtension().compareIgnoreCase (b.getFileNameWithoutExtension()) < 0;
    });

    if (! folder.getFileName().equalsIgnoreCase (curatedFolderName))
        return;

    // In the curated folder the first file with this name moves to the top, after the sort so that
    // the rest stay in order: A, Fresh Start, Z becomes Fresh Start, A, Z. The loop ends there,
    // since move has shifted the items it walks over.
    for (int i = 0; i < files.size(); ++i)
    {
        if (files[i].getFileNameWithoutExtension().equalsIgnoreCase (freshStartName))
        {
            files.move (i, 0);
            return;
        }
    }
}

bool PresetManagerOstrel::savePresetAsXML (juce::AudioProcessorValueTreeState& parameters, const juce::File& file,
                                           const juce::String& author, const juce::String& presetName)
{
    // Checked before anything is written. The name goes into the XML only; where the preset lands
    // is decided by file alone.
    if (! isValidPresetName (presetName) || file.isDirectory())
        return false;

    const auto xml = presetXmlFromState (parameters, author, presetName);
    return xml != nullptr && replaceFileAtomically (documentOf (*xml), file);
}

bool PresetManagerOstrel::renamePresetFile (const juce::File& source, const juce::File& target, const juce::String& author)
{
    // Prepared in memory first, so a source that cannot be read or edited ends the rename before
    // the disk is touched.
    const auto document = documentWithAuthor (source, author);
    if (! document)
        return false;
    juce::MemoryBlock current;
    // When the author edit changes no byte, a plain move is enough, and with the same target there
    // is nothing left to do.
    if (source.loadFileAsData (current) && *document == current)
        return target == source || movePresetFile (source, target);
    if (! replaceFileAtomically (*document, target))
        return false;
    // The source goes only after the new file is in place. When target and source are the same
    // path, that path now holds the new document and must not be deleted.
    return target == source || source.deleteFile();
}

bool PresetManagerOstrel::loadPresetFromXML (juce::AudioProcessorValueTreeState& parameters, const juce::File& file,
                                             VorlaneAudioProcessor& processor)
{
    bool applied = false;
    // A file that does not parse leaves the parameters and the state's properties, including the
    // path of the loaded preset, as they were.
    if (auto root = UntrustedXmlFile::parse (file))
        applied = applyPreset (parameters, *root, file);

    processor.resetReadouts();
    return applied;
}

// Gives an empty text both for a file that cannot be parsed and for one without an author, so
// callers cannot tell the two apart. The whole file is parsed on each call.
juce::String PresetManagerOstrel::getPresetAuthor (const juce::File& file)
{
    if (auto root = UntrustedXmlFile::parse (file))
        return root->getStringAttribute ("Author");
    return {};
}

void PresetManagerOstrel::stripExcludedParametersFromPresetXml (juce::XmlElement& element)
{
    // Runs backwards because removing a child shifts the later ones down: with four children,
    // removing number 2 turns number 3 into 2, which has already been visited. Children that stay
    // are searched in turn, so nested entries are found as well.
    for (int i = element.getNumChildElements(); --i >= 0;)
    {
        auto* child = element.getChildElement (i);
        if (child->getTagName().equalsIgnoreCase ("PARAM")
            && kExcludedPresetParameters.contains (child->getStringAttribute ("id"), false))
            element.removeChildElement (child, true);
        else
            stripExcludedParametersFromPresetXml (*child);
    }
}

bool PresetManagerOstrel::isValidPresetName (const juce::String& name)
{
    // The emptiness test comes first, so the checks on the first and last character have one to
    // look at. Two dots are refused anywhere in the name: "Bass v1.2" passes, "Bass..2" does not.
    return name.isNotEmpty() && name.getNumBytesAsUTF8() <= maxPresetNameBytes && ! name.containsAnyOf ("/\\")
           && ! name.contains ("..") && ! startsOrEndsWithDotOrSpace (name) && ! hasCharacterRefusedElsewhere (name)
           && ! hasControlCharacter (name) && ! isReservedDeviceName (name);
}

juce::File PresetManagerOstrel::getPresetFileInFolder (const juce::File& folder, const juce::String& presetName)
{
    if (! isValidPresetName (presetName))
        return {};
    // The extension is always added, so a typed "Kick.xml" leads to "Kick.xml.xml".
    const auto file = folder.getChildFile (presetName + ".xml");
    // Outside Windows, JUCE reads a name that starts with a tilde as an absolute path, and
    // isValidPresetName lets such a name through. Comparing the parent folder catches a result
    // that has left the folder.
    return file.getParentDirectory() == folder ? file : juce::File();
}

bool PresetManagerOstrel::movePresetFile (const juce::File& source, const juce::File& target)
{
    // Fails when the two paths lie on different file systems, as there is no fallback to copying.
    return std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}
