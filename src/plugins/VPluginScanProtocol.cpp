#include "plugins/VPluginScanProtocol.h"

#include "document/VSettingKeys.h"
#include "platform/VPlatform.h"

int VPluginScanProtocol::getFileResponseTimeoutMs()
{
    return VPlatform::getPositiveEnvironmentValue (fileResponseTimeoutVariable, fileResponseTimeoutMs);
}

std::function<bool (const juce::String& file)> VPluginScanProtocol::getTimedOutFilesSignal()
{
    const auto path = juce::SystemStats::getEnvironmentVariable (timedOutFilesVariable, {});
    if (! juce::File::isAbsolutePath (path))
        return {};
    return [list = juce::File (path)] (const juce::String& file)
    { return list.existsAsFile() && juce::StringArray::fromLines (list.loadFileAsString()).contains (file); };
}

juce::StringPairArray VPluginScanProtocol::readExclusionReasons (juce::PropertiesFile& properties)
{
    juce::StringPairArray reasons (false);
    if (auto xml = properties.getXmlValue (VSettingKeys::pluginExclusionReasons))
        for (auto* entry : xml->getChildWithTagNameIterator ("FILE"))
            reasons.set (entry->getStringAttribute ("path"), entry->getStringAttribute ("reason"));
    return reasons;
}

void VPluginScanProtocol::writeExclusionReasons (juce::PropertiesFile& properties, const juce::StringPairArray& reasons)
{
    juce::XmlElement xml ("EXCLUSIONS");
    for (int i = 0; i < reasons.size(); ++i)
    {
        auto* entry = xml.createNewChildElement ("FILE");
        entry->setAttribute ("path", reasons.getAllKeys()[i]);
        entry->setAttribute ("reason", reasons.getAllValues()[i]);
    }
    properties.setValue (VSettingKeys::pluginExclusionReasons, &xml);
}

void VPluginScanProtocol::removeFromCrashList (const juce::File& crashList, const juce::String& file)
{
    if (! crashList.existsAsFile())
        return;
    juce::StringArray lines;
    crashList.readLines (lines);
    lines.removeEmptyStrings();
    if (lines.contains (file))
    {
        lines.removeString (file);
        crashList.replaceWithText (lines.joinIntoString ("\n"), true, true);
    }
}

namespace
{
constexpr int maxTreeDepth = 16;
constexpr int initialMessageCapacity = 256;

bool skipString (juce::MemoryInputStream& stream, bool mayBeEmpty)
{
    bool sawText = false;
    while (! stream.isExhausted())
    {
        if (stream.readByte() == 0)
            return mayBeEmpty || sawText;
        sawText = true;
    }
    return false;
}

bool readCount (juce::MemoryInputStream& stream, int& count)
{
    if (stream.isExhausted())
        return false;
    count = stream.readCompressedInt();
    // Every entry takes at least one byte, so a count beyond the bytes left is a lie.
    return count >= 0 && (juce::int64) count <= stream.getNumBytesRemaining();
}

/** Walks one tree as ValueTree::readFromStream would, checking every count against the bytes left.
    Property values must be scalars or text: nested arrays are never sent. */
bool isWellFormedTree (juce::MemoryInputStream& stream, int depth)
{
    if (depth > maxTreeDepth || ! skipString (stream, false))
        return false;

    int numProperties = 0;
    if (! readCount (stream, numProperties))
        return false;

    for (int i = 0; i < numProperties; ++i)
    {
        int size = 0;
        if (! skipString (stream, false) || ! readCount (stream, size))
            return false;
        if (size > 0)
        {
            const auto marker = (juce::uint8) stream.readByte();
            if (marker < 1 || marker > 6)
                return false;
            stream.skipNextBytes (size - 1);
        }
    }

    int numChildren = 0;
    if (! readCount (stream, numChildren))
        return false;

    for (int i = 0; i < numChildren; ++i)
        if (! isWellFormedTree (stream, depth + 1))
            return false;

    return true;
}
} // namespace

namespace VPluginScanProtocol
{
juce::ValueTree makeMessage (const char* type, const char* status)
{
    juce::ValueTree message (type);
    message.setProperty (Property::status, status, nullptr);
    return message;
}

void writeList (juce::ValueTree& message, const char* countKey, const char* prefix, const juce::StringArray& items,
                bool countAsText)
{
    if (countAsText)
        message.setProperty (countKey, juce::String (items.size()), nullptr);
    else
        message.setProperty (countKey, items.size(), nullptr);

    for (int i = 0; i < items.size(); ++i)
        message.setProperty (prefix + juce::String (i), items[i], nullptr);
}

juce::StringArray readList (const juce::ValueTree& message, const char* countKey, const char* prefix, int limit)
{
    juce::StringArray items;
    const auto claimed = (juce::int64) message.getProperty (countKey, 0);
    const auto count = (int) juce::jlimit<juce::int64> (0, limit, claimed);

    for (int i = 0; i < count; ++i)
    {
        const juce::Identifier key (prefix + juce::String (i));
        if (! message.hasProperty (key))
            break;
        items.add (message.getProperty (key).toString());
    }
    return items;
}
} // namespace VPluginScanProtocol

juce::MemoryBlock encodeScanMessage (const juce::ValueTree& message)
{
    juce::MemoryOutputStream stream (initialMessageCapacity);
    message.writeToStream (stream);
    return stream.getMemoryBlock();
}

juce::ValueTree decodeScanMessage (const juce::MemoryBlock& bytes)
{
    if (bytes.isEmpty())
        return {};

    juce::MemoryInputStream check (bytes, false);
    if (! isWellFormedTree (check, 0) || ! check.isExhausted())
        return {};

    return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
}
