/*
 * Writes the document's audio to another file, converting it first when the rate, channel count or
 * dither asks for it. run() completes the requested format, renders any conversion into a private
 * cache and leaves the writing to VSaveAction::run(). The overridden source methods answer from
 * that cache when it exists, otherwise from the document.
 */
#include "document/actions/VExportAction.h"

#include "document/VAudioFile.h"
#include "document/actions/VSampleTypeConvertAction.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

/** The document's audio converted into this cache only: run inside the export, never queued. */
class VExportAction::Conversion : public VSampleTypeConvertAction
{
public:
    using VSampleTypeConvertAction::VSampleTypeConvertAction;

    bool convert()
    {
        // Calling run() and not runJob() keeps the conversion from being handed to the document as
        // a finished edit.
        run();
        return ! hasFailed();
    }
};

VExportAction::VExportAction (VAudioFile* owner, const VAudioFileInfo& format, const juce::String& targetPath,
                              VConversionQuality conversionQuality, VDitherType ditherType)
    : VSaveAction (owner, format, targetPath), quality (conversionQuality), dither (ditherType)
{
    // This kind makes runJob() leave formatAfter alone, so the requested format survives until
    // run() reads it.
    type = actionExport;
    adoptsPath = false;
    setJobName (NEEDS_TRANS ("Export"));
}

VExportAction::~VExportAction() = default;

void VExportAction::run()
{
    // Read here, on the pool: the actions queued before this one may have changed the format.
    const auto documentInfo = file->getInfo();
    // A rate or channel count of zero or less means the document's own: 0 Hz and 1 channel for a
    // 48000 Hz stereo document becomes 48000 Hz mono.
    auto target = formatAfter;
    if (target.sampleRate <= 0)
        target.sampleRate = documentInfo.sampleRate;
    if (target.numChannels <= 0)
        target.numChannels = documentInfo.numChannels;
    formatAfter = target;

    // A different bit depth alone starts no conversion; without dither the audio goes straight to
    // the writer.
    if (target.sampleRate != documentInfo.sampleRate || target.numChannels != documentInfo.numChannels
        || dither != ditherOff)
    {
        conversion = std::make_unique<Conversion> (file, (double) target.sampleRate, target.numChannels,
                                                   target.bitsPerSample, (int) quality, (int) dither);
        if (! conversion->convert())
        {
            failWith (conversion->getFailureMessage());
            // The document adopts formatAfter when the action finishes, so the target format must
            // not remain there.
            formatAfter = documentInfo;
            return;
        }
        if (shouldExit())
        {
            formatAfter = documentInfo;
            return;
        }
        conversion->getOutputCache().openForReading();
    }

    VSaveAction::run();
    // Whatever was written, the document keeps its own format record.
    formatAfter = documentInfo;
}

VAudioFileInfo VExportAction::getSourceInfo() const
{
    // Format, length and samples all switch on the same test; mixing them would pair converted
    // frames with the document's rate or length.
    return conversion != nullptr ? conversion->getFormatAfter() : VSaveAction::getSourceInfo();
}

juce::int64 VExportAction::getSourceLength() const
{
    return conversion != nullptr ? conversion->getOutputCache().getNumFrames() : VSaveAction::getSourceLength();
}

bool VExportAction::readSource (juce::AudioBuffer<float>& block, juce::int64 position)
{
    if (conversion == nullptr)
        return VSaveAction::readSource (block, position);

    auto& cache = conversion->getOutputCache();
    // Near the end only the remaining frames are asked for; at or past it nothing is read and that
    // counts as success, while a short read is a failure.
    const int wanted = (int) juce::jmin ((juce::int64) block.getNumSamples(), cache.getNumFrames() - position);
    return wanted <= 0 || cache.readSamples (block, scratch, position, 0, wanted) == wanted;
}

bool VExportAction::placeFile (const juce::File& temporary, const juce::File& target)
{
    const auto from = temporary.getFullPathName(), to = target.getFullPathName();
    // renameat2 with RENAME_NOREPLACE refuses an existing target atomically; where the file
    // system lacks it, a hard link does the same (and the temporary name is removed after).
    if (::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors mean the call is unsupported; others, such as an existing target, are
    // final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link (from.toRawUTF8(), to.toRawUTF8()) != 0)
        return false;
    ::unlink (from.toRawUTF8());
    return true;
}

juce::String VExportAction::getPlaceFailureMessage (const juce::String& quotedName) const
{
    return TRANS ("The file NAME cannot be written: a file of that name exists, or the folder is not writable.").replace ("NAME", quotedName);
}
