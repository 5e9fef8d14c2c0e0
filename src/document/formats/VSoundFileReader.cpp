#include "document/formats/VSoundFileReader.h"

#include "document/formats/VAudioFormatLimits.h"
#include "document/formats/VChunkWalker.h"

#include <mutex>
#include <vector>

namespace
{
int subTypeForBits (int bitsPerSample)
{
    switch (bitsPerSample)
    {
        case 8:  return SF_FORMAT_PCM_S8;
        case 16: return SF_FORMAT_PCM_16;
        case 24: return SF_FORMAT_PCM_24;
        case 32: return SF_FORMAT_FLOAT;
        default: return 0;
    }
}

// Sub-types without an obvious width (mu-law, ADPCM, ...) are reported as 16 bits, the depth a
// save of such a file should default to.
unsigned int bitsForSubType (int subType)
{
    switch (subType)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:  return 8;
        case SF_FORMAT_PCM_16:  return 16;
        case SF_FORMAT_PCM_24:  return 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:  return 32;
        default:                return 16;
    }
}

// The bytes of one sample of a sub-type whose frames are whole bytes; 0 for the others (ADPCM, GSM).
int bytesForSubType (int subType)
{
    switch (subType)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:    return 1;
        case SF_FORMAT_PCM_16:  return 2;
        case SF_FORMAT_PCM_24:  return 3;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:   return 4;
        case SF_FORMAT_DOUBLE:  return 8;
        default:                return 0;
    }
}

// libsndfile 1.2.0 loops forever on a RIFF "LIST" chunk holding a sub-chunk whose length is a
// small negative number as a signed value (0xfffffff3 in a file found by fuzz_reader_wav), so
// such a file is not handed to it: every sub-chunk of a list must fit in the list and the file.
bool riffListsFit (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return true; // sf_open says so
    return VChunkWalker::walkFile (in, [&in] (const VChunkWalker::Chunk& chunk) {
        if (! chunk.is ("LIST"))
            return true;
        const auto end = juce::jmin (in.getTotalLength(), chunk.start + chunk.length);
        return VChunkWalker::walkList (in, chunk, [end] (const VChunkWalker::Chunk& entry) { return entry.endsBy (end); });
    });
}
} // namespace

VSoundFileReader::VSoundFileReader (const juce::String& path, VAudioFileInfo info)
    : VAudioFileReader (nullptr, "libsoundfile")
{
    usesFloatingPointData = true;

    const bool raw = info.codec == codecPCM && info.format == formatRawPCM;
    juce::int64 rawFrames = 0;

    if (raw)
    {
        const int subType = subTypeForBits (info.bitsPerSample);
        if (subType == 0 || ! VAudioFormatLimits::isValidSampleRate (info.sampleRate)
            || ! VAudioFormatLimits::isValidChannelCount (info.numChannels) || info.rawDataOffset < 0)
            return;

        const juce::int64 fileSize = juce::File (path).getSize();
        if (info.rawDataOffset >= fileSize)
            return;

        rawDataOffset = info.rawDataOffset;
        soundInfo.format = majorTypeRaw | subType;
        soundInfo.samplerate = info.sampleRate;
        soundInfo.channels = info.numChannels;
        rawFrames = (fileSize - rawDataOffset) / (juce::int64 (info.numChannels) * (info.bitsPerSample / 8));
    }

    if (! raw && ! riffListsFit (juce::File (path)))
        return;

    {
        // libsndfile writes a failed open's error into one buffer for the whole process: two
        // documents loading at once raced on it.
        static std::mutex openLock;
        const std::lock_guard<std::mutex> lock (openLock);
        soundFile = sf_open (path.toRawUTF8(), SFM_READ, &soundInfo);
    }
    if (soundFile == nullptr)
        return;

    if (raw && rawDataOffset > 0)
    {
        sf_count_t offset = rawDataOffset;
        if (sf_command (soundFile, SFC_SET_RAW_START_OFFSET, &offset, sizeof (offset)) != 0)
            return;
    }

    if (! VAudioFormatLimits::isValidSampleRate (soundInfo.samplerate)
        || ! VAudioFormatLimits::isValidChannelCount (soundInfo.channels) || soundInfo.frames < 0)
        return;

    sampleRate = soundInfo.samplerate;
    numChannels = (unsigned int) soundInfo.channels;
    bitsPerSample = bitsForSubType (soundInfo.format & SF_FORMAT_SUBMASK);
    if (raw)
    {
        lengthInSamples = rawFrames;
        lengthHeld = true;
    }
    else
    {
        // A stream that does not state its length (a FLAC whose header says 0 samples) reads as
        // SF_COUNT_MAX frames: it states none, and its estimate is 0.
        lengthInSamples = soundInfo.frames != SF_COUNT_MAX ? soundInfo.frames : 0;
        statedLength = soundInfo.frames != SF_COUNT_MAX ? soundInfo.frames : -1;
        const int frameBytes = bytesForSubType (soundInfo.format & SF_FORMAT_SUBMASK) * soundInfo.channels;
        juce::FileInputStream in { juce::File (path) };
        if (frameBytes > 0 && in.openedOk() && VChunkWalker::containerOf (in) != VChunkWalker::Container::other)
        {
            const auto data = VChunkWalker::sampleData (in, frameBytes);
            statedLength = data.stated;
            lengthUnset = data.lengthUnset;
        }
    }
    opened = true;
}

VSoundFileReader::~VSoundFileReader()
{
    if (soundFile != nullptr)
        sf_close (soundFile);
}

bool VSoundFileReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                    juce::int64 startSampleInFile, int numSamples)
{
    framesLastDelivered = 0;
    const bool raw = (soundInfo.format & ~0xffff) == majorTypeRaw;
    if (! opened || numSamples <= 0 || startSampleInFile < 0 || (raw && startSampleInFile >= lengthInSamples))
        return false;

    // The raw length ends at the last whole frame after the offset; never read beyond it.
    const auto count = raw ? (int) juce::jmin ((juce::int64) numSamples, lengthInSamples - startSampleInFile) : numSamples;
    if (sf_seek (soundFile, startSampleInFile, SEEK_SET) < 0)
        return false;

    const int channels = (int) numChannels;
    std::vector<float> buffer ((size_t) count * (size_t) channels, 0.0f);
    const auto frames = (int) juce::jmax ((sf_count_t) 0, sf_readf_float (soundFile, buffer.data(), count));
    framesLastDelivered = frames;

    for (int c = 0; c < juce::jmin (numDestChannels, channels); ++c)
    {
        if (destChannels[c] == nullptr)
            continue;

        auto* dest = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer;
        for (int i = 0; i < frames; ++i)
            dest[i] = buffer[(size_t) i * (size_t) channels + (size_t) c];
    }

    return frames > 0;
}

VAudioFileInfo VSoundFileReader::getAudioFileInfo() const
{
    VAudioFileInfo info;
    info.bitsPerSample = (juce::int32) bitsPerSample;
    info.numChannels = (juce::int32) numChannels;
    info.sampleRate = (juce::int32) sampleRate;
    info.lengthInSamples = lengthInSamples;

    const int majorType = soundInfo.format & ~0xffff;
    info.codec = codecOfFile();
    if (majorType == majorTypeRaw)
        info.format = formatRawPCM;
    else if (majorType == majorTypeWav)
        info.format = formatWAV;
    else if (majorType == SF_FORMAT_FLAC)
        info.format = formatFLAC;
    return info;
}

int VSoundFileReader::codecOfFile() const
{
    const int majorType = soundInfo.format & ~0xffff;
    if (majorType == majorTypeRaw || majorType == majorTypeWav)
        return codecPCM;
    if (majorType == SF_FORMAT_FLAC)
        return codecFLAC;
    return codecNone;
}
