/*
 * Reads an audio file block by block into the action's output cache, adding peaks along the way.
 * createReader() opens the file and stores its header values in the document; run() then checks
 * the format, takes formatAfter from that stored info and copies the samples. The status moves
 * from new to loading, or to load failed when the reader, the format or the cache cannot be had.
 */
#include "document/VLoadAction.h"

#include "document/VAudioFile.h"

namespace
{
struct KnownFormat
{
    const char* name;
    VFileFormatType format;
    VCodecType codec;
};

constexpr KnownFormat knownFormats[] = {
    { "WAV file", formatWAV, codecPCM },
    { "AIFF file", formatAIFF, codecPCM },
    { "FLAC file", formatFLAC, codecFLAC },
    { "Ogg-Vorbis file", formatOgg, codecVorbis },
    { "MP3 file", formatMP3, codecMP3 },
};
} // namespace

VLoadAction::VLoadAction (VAudioFile* owner)
    : VAction (owner, "Load")
{
    type = actionLoad;
    wholeFile = true;
}

// Returns null for a file that no registered format can open, and the document's info is then left
// untouched.
std::unique_ptr<juce::AudioFormatReader> VLoadAction::createReader()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (file->getFilePath())));
    if (reader == nullptr)
        return nullptr;

    auto info = file->getInfo();
    // When no name matches, the format and codec already in the info stay as they were.
    for (const auto& known : knownFormats)
    {
        if (reader->getFormatName() == known.name)
        {
            info.format = known.format;
            info.codec = known.codec;
        }
    }
    // Rates and counts beyond int are damaged headers; keep them recognisably out of range.
    info.sampleRate = reader->sampleRate > 0.0 && reader->sampleRate < 2.0e9 ? (int) reader->sampleRate : 0;
    // The reader's count is unsigned, so a plain cast could turn a huge value negative; 0xffffffff
    // becomes 0x7fffffff instead.
    info.numChannels = (int) juce::jmin (reader->numChannels, (unsigned int) 0x7fffffff);
    info.bitsPerSample = (int) reader->bitsPerSample;
    info.lengthInSamples = juce::jmax ((juce::int64) 0, reader->lengthInSamples);
    file->setInfo (info);
    return reader;
}

void VLoadAction::run()
{
    // A document that is no longer new, or has no usable path, is left alone without an error.
    if (file->getStatus() != statusNew || ! file->hasUsablePath())
        return;

    auto reader = createReader();
    const auto name = juce::File (file->getFilePath()).getFileName();
    if (reader == nullptr)
    {
        file->setStatus (statusLoadFailed);
        fail ("The file " + name.quoted() + " cannot be read.");
        return;
    }

    // Trusting a damaged header would size blocks from absurd values on this thread.
    if (! VAudioFile::isUsableFormat (reader->sampleRate, (int) juce::jmin (reader->numChannels, 1000u)))
    {
        file->setStatus (statusLoadFailed);
        fail ("The file " + name.quoted() + " has an unsupported sample rate or channel count.");
        return;
    }

    // This has to follow createReader(), which puts the header's values into the document's info.
    formatAfter = file->getInfo();
    const auto length = juce::jmax ((juce::int64) 0, reader->lengthInSamples);
    const int channels = (int) reader->numChannels;
    const int blockSize = getBlockSize (reader->sampleRate);
    const int numBlocks = getNumBlocks (length, blockSize);

    if (! openOutputCache (channels, formatAfter.sampleRate))
    {
        file->setStatus (statusLoadFailed);
        return;
    }

    file->setStatus (statusLoading);
    juce::AudioBuffer<float> block;
    for (int i = 0; i < numBlocks; ++i)
    {
        const auto position = (juce::int64) i * blockSize;
        // The last block takes what is left: with a length of 100 and blocks of 30, block 3 starts
        // at 90 and holds 10 frames.
        const int n = (int) juce::jmin ((juce::int64) blockSize, length - position);
        if (n > 0)
        {
            block.setSize (channels, n, false, false, true);
            block.clear();
            // A reader that delivers fewer frames than it announced leaves silence.
            reader->read (&block, 0, n, position, true, true);
            outputCache.writeSamples (block);
            outputCache.addPeaks (block);
        }
        reportBlockProgress (i, numBlocks);
        // A stop leaves the loop after a complete block, so the cache is still closed below.
        if (shouldExit())
            break;
    }
    outputCache.close();
}
