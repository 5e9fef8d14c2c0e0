#include "document/formats/VAudioFileIO.h"

#include "document/formats/Mp3EncoderTables.h"
#include "document/formats/VAudioFormatLimits.h"
#include "document/formats/VAudioFormatManager.h"
#include "document/formats/VChunkWalker.h"
#include "document/formats/VFlacReader.h"
#include "document/formats/VFlacWriter.h"
#include "document/formats/VMP3Encoder.h"
#include "document/formats/VMpegAudioFrames.h"
#include "document/formats/VMpegAudioReader.h"
#include "document/formats/VPaddedChunkStream.h"
#include "document/formats/VSoundFileReader.h"
#include "document/formats/VTagFile.h"
#include "document/formats/VVorbisReader.h"
#include "document/formats/VVorbisWriter.h"
#include "document/formats/VWmaReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int outputBufferSize = 32768;

bool isExplicitRawImport (const VAudioFileInfo& info)
{
    return info.codec == codecPCM && info.format == formatRawPCM;
}

bool hasSaneHeader (const juce::AudioFormatReader& reader)
{
    return VAudioFormatLimits::isValidSampleRate (reader.sampleRate)
        && VAudioFormatLimits::isValidChannelCount ((int) reader.numChannels);
}

// JUCE's WAV and AIFF readers convert 8, 16, 24 and 32-bit samples only: other depths read as
// silence, and a frame wider than their read buffer (a damaged AIFF header claiming 65304 bits)
// makes them loop forever without reading. Such a file goes on to the readers after them.
bool juceReadsSampleDepth (const juce::AudioFormatReader& reader)
{
    const auto bits = reader.bitsPerSample;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Tries a JUCE format's reader on the stream; a declined reader, or one that accept() refuses,
// leaves the stream alive and rewound for the next attempt.
std::unique_ptr<juce::AudioFormatReader> tryFormat (juce::AudioFormat& format, std::unique_ptr<juce::InputStream>& stream,
                                                    bool (*accept) (const juce::AudioFormatReader&) = nullptr)
{
    stream->setPosition (0);
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.get(), false));
    if (reader != nullptr && accept != nullptr && ! accept (*reader))
    {
        reader->input = nullptr; // the stream stays ours
        reader.reset();
    }
    if (reader != nullptr)
        stream.release(); // the reader owns it now
    else
        stream->setPosition (0);
    return reader;
}

// JUCE's WAV reader allocates and reads each metadata chunk (such as "smpl") at the length its
// header claims, so a damaged length of gigabytes exhausts memory, and in the 32-bit build the
// failed allocation is then written to. Such a file does not go to that reader: every chunk but
// the sample data (which may be cut short) must fit in the file.
bool wavChunksFitInFile (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    return VChunkWalker::walkFile (stream, [total] (const VChunkWalker::Chunk& chunk) {
        return chunk.is ("data") || chunk.endsBy (total);
    });
}

// JUCE's AIFF reader trusts its chunk headers too: it allocates an "INST" chunk at its claimed
// length (in the 32-bit build the length plus one wraps to 0 and the file is then read into a
// few bytes), and loops over the note count of a "COMT" or "MARK" chunk (up to 65535 notes, each
// asking the file system for the file's size) whatever the chunk holds, so a few hundred bytes
// took seconds to open. Such a file does not go to that reader: every chunk inside the FORM
// but the sample data must fit in the file, and a note count must fit in its chunk (8 bytes or
// more per note).
bool aiffChunksFitInFile (juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    return VChunkWalker::walkFile (stream, [total, &stream] (const VChunkWalker::Chunk& chunk) {
        if (chunk.is ("SSND"))
            return true;
        if (! chunk.endsBy (total))
            return false;
        if (chunk.is ("COMT") || chunk.is ("MARK"))
        {
            const auto notes = (juce::int64) (juce::uint16) stream.readShortBigEndian();
            return 2 + 8 * notes <= chunk.length;
        }
        return true;
    });
}

double readExtended80 (juce::InputStream& stream)
{
    juce::uint8 b[10] = {};
    if (stream.read (b, 10) != 10 || (b[0] & 0x80) != 0)
        return 0.0;
    const int exponent = ((b[0] & 0x7f) << 8) | b[1];
    juce::uint64 mantissa = 0;
    for (int i = 2; i < 10; ++i)
        mantissa = (mantissa << 8) | b[i];
    return std::ldexp ((double) mantissa, exponent - 16383 - 63);
}

// The rate and channel count that a WAV, AIFF or FLAC header states must lie within the limits,
// whichever reader would take the file: a fallback reads such a header its own way (an AIFF
// stating rate 0 opened as a 1 Hz document after JUCE's reader had refused it), so such a file
// gets no reader at all.
bool statedHeaderWithinLimits (juce::InputStream& stream)
{
    const auto within = [] (double rate, int channels) {
        return VAudioFormatLimits::isValidSampleRate (rate) && VAudioFormatLimits::isValidChannelCount (channels);
    };

    char magic[4] = {};
    stream.setPosition (0);
    if (stream.read (magic, 4) == 4 && std::memcmp (magic, "fLaC", 4) == 0)
    {
        // The block header, then STREAMINFO: block and frame sizes (10 bytes), 20 bits of rate,
        // 3 bits of channel count less one.
        juce::uint8 info[17] = {};
        const bool read = stream.read (info, sizeof (info)) == (int) sizeof (info);
        stream.setPosition (0);
        if (! read || (info[0] & 0x7f) != 0)
            return true; // no STREAMINFO first: the readers decline it by themselves
        const auto rate = ((juce::uint32) info[14] << 12) | ((juce::uint32) info[15] << 4) | (juce::uint32) (info[16] >> 4);
        return within ((double) rate, ((info[16] >> 1) & 7) + 1);
    }

    return VChunkWalker::walkFile (stream, [&] (const VChunkWalker::Chunk& chunk) {
        if (chunk.is ("fmt "))
        {
            stream.skipNextBytes (2); // format tag
            const int channels = (juce::uint16) stream.readShort();
            return within ((double) (juce::uint32) stream.readInt(), channels);
        }
        if (chunk.is ("COMM"))
        {
            const int channels = (juce::uint16) stream.readShortBigEndian();
            stream.skipNextBytes (6); // frames and bits
            return within (readExtended80 (stream), channels);
        }
        return true;
    });
}

// JUCE's WAV or AIFF reader, read up to the last whole frame of the sample data the file holds.
// JUCE's readers take the header's claim for their length and read silence past the data: a
// writer streaming to a pipe leaves 0xFFFFFFFF in the sizes (a billion frames for a second of
// audio), a cut file claims what it lost. JUCE's AIFF reader also ends at the "COMM" count where
// other decoders read the whole "SSND" chunk, and reads the header as sound when the FORM ends
// before any "SSND" chunk. The frames held are counted from the chunks, so the length is exact.
// JUCE's readers seek to each block and carry nothing over from one block to the next.
class JucePcmFileReader final : public VAudioFileReader
{
public:
    explicit JucePcmFileReader (std::unique_ptr<juce::AudioFormatReader> framework)
        : VAudioFileReader (nullptr, framework->getFormatName()), inner (std::move (framework))
    {
        sampleRate = inner->sampleRate;
        bitsPerSample = inner->bitsPerSample;
        numChannels = inner->numChannels;
        usesFloatingPointData = inner->usesFloatingPointData;
        metadataValues = inner->metadataValues;

        auto& stream = *inner->input;
        const auto data = VChunkWalker::sampleData (stream, (int) (numChannels * bitsPerSample / 8));
        // A RIFF chunk's claim is also JUCE's (it reads from the chunk it found); an AIFF's is not.
        const bool riff = VChunkWalker::containerOf (stream) == VChunkWalker::Container::riff;
        inner->lengthInSamples = riff ? juce::jmin (inner->lengthInSamples, data.held) : data.held;
        lengthInSamples = inner->lengthInSamples;
        statedLength = data.stated;
        lengthUnset = data.lengthUnset;
        lengthHeld = true;
        blocksIndependent = true;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        const bool read = inner->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                              numSamples);
        framesLastDelivered = read ? (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples,
                                                         lengthInSamples - startSampleInFile)
                                   : 0;
        return read;
    }

private:
    std::unique_ptr<juce::AudioFormatReader> inner;
};

// JUCE's WAV reader walks a RIFF "INFO" list without skipping the pad byte after an entry of odd
// length (as ffmpeg and sox write them), so every entry after such one is lost or read as
// garbage. The entries are read again here and replace what JUCE made of the list.
bool isInfoKey (const juce::String& key)
{
    return key.length() == 4 && key.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
}

void readInfoEntries (juce::InputStream& stream, juce::StringPairArray& metadata)
{
    juce::StringPairArray entries;
    bool found = false;
    const auto total = stream.getTotalLength();
    VChunkWalker::walkFile (stream, [&] (const VChunkWalker::Chunk& chunk) {
        char type[4] = {};
        if (! chunk.is ("LIST") || stream.read (type, 4) != 4 || std::memcmp (type, "INFO", 4) != 0)
            return true;
        found = true;
        const auto end = juce::jmin (total, chunk.start + chunk.length);
        return VChunkWalker::walkList (stream, chunk, [&] (const VChunkWalker::Chunk& entry) {
            juce::MemoryBlock text;
            stream.readIntoMemoryBlock (text, (ssize_t) juce::jmin (entry.length, end - entry.start));
            const auto* bytes = static_cast<const char*> (text.getData());
            const auto size = (int) (std::find (bytes, bytes + text.getSize(), '\0') - bytes);
            const juce::String key (entry.id, 4);
            if (isInfoKey (key))
                entries.set (key, juce::String::createStringFromData (bytes, size));
            return true;
        });
    });
    if (! found)
        return;

    // getAllKeys() refers to the array that remove() shrinks: walk a copy.
    const auto keys = metadata.getAllKeys();
    for (const auto& key : keys)
        if (isInfoKey (key) && ! entries.containsKey (key))
            metadata.remove (juce::StringRef (key));
    metadata.addArray (entries);
}

// True when the metadata held any of the tag keys.
bool takeTags (const juce::StringPairArray& metadata, VAudioFileTags& tags)
{
    // A WAV's album is "IPRD", as other programs read it; files we wrote before carry it only in
    // "ISRC". A later key wins, so "IPRD" comes after "ISRC".
    struct Key { const char* name; juce::String VAudioFileTags::* tag; };
    static const Key keys[] = { { "INAM", &VAudioFileTags::title },     { "IART", &VAudioFileTags::artist },
                                { "ISRC", &VAudioFileTags::album },     { "IPRD", &VAudioFileTags::album },
                                { "title", &VAudioFileTags::title },
                                { "album", &VAudioFileTags::album },    { "artist", &VAudioFileTags::artist },
                                { "id3title", &VAudioFileTags::title }, { "id3artist", &VAudioFileTags::artist },
                                { "id3album", &VAudioFileTags::album } };

    const auto names = metadata.getAllKeys();
    bool found = false;
    for (const auto& key : keys)
    {
        const int index = names.indexOf (key.name); // case counts
        if (index >= 0)
        {
            tags.*key.tag = metadata.getAllValues()[index];
            found = true;
        }
    }
    return found;
}

using ReaderKind = VAudioFileIO::ReaderKind;

// How a save to the file's own path encodes the audio again, so that saves in a row keep its
// quality: a constant stream at its frames' rate (the information frame's own rate, which
// encoders choose to fit it, never counts); a varying one, or one whose information frame says it
// was encoded so, as its encoder's tag says (an average stream at its target, a variable one at its
// quality and lowest rate). Without that, at the quality that lands near its mean, with the offered
// rate at or below the mean as a floor: an average mode at the mean lands lower on simple audio,
// and each save lower again. The bit rate shown for a variable stream is the offered one nearest
// its mean.
void describeMpegEncoding (VAudioFileInfo& info, const VMpegAudioFrames::Header& header,
                           const VMpegAudioFrames::InformationFrame& information, VMpegAudioFrames::AudioBitRate rate)
{
    using Settings = VMpegAudioFrames::EncoderSettings;
    const VAudioFormatManager formats;
    const auto offered = formats.getPossibleBitRates (codecMP3, header.sampleRate);
    const auto& settings = information.settings;
    info.vbrQuality = 0;
    info.minimumBitRate = 0;

    if (! rate.varies && ! information.variable)
    {
        info.bitRateMode = VAudioFileInfo::constantBitRate;
        info.bitRate = rate.mean;
        return;
    }
    const auto nearestToMean = formats.getNearestBitRate (codecMP3, header.sampleRate, rate.mean);
    if (settings.method == Settings::average && settings.bitRate > 0)
    {
        info.bitRateMode = VAudioFileInfo::averageBitRate;
        info.bitRate = formats.getNearestBitRate (codecMP3, header.sampleRate, settings.bitRate);
        return;
    }
    info.bitRateMode = VAudioFileInfo::qualityBitRate;
    info.bitRate = nearestToMean;
    if (settings.method == Settings::variable && settings.quality >= 0)
    {
        info.vbrQuality = settings.quality;
        info.minimumBitRate = offered.contains (settings.bitRate) ? settings.bitRate : 0;
        return;
    }
    info.vbrQuality = Mp3EncoderTables::getVariableQualityForMeanRate (rate.mean, header.sampleRate, header.mono ? 1 : 2);
    for (auto offeredRate : offered)
        if (offeredRate <= rate.mean)
            info.minimumBitRate = juce::jmax (info.minimumBitRate, offeredRate);
}

// MPEG audio of every version and layer is decoded by the decoders ffmpeg runs, from the frames
// the file holds: a header's frame count is only a claim (a file cut short, a damaged count). An
// information frame's encoder delay is trimmed at the start as the reference decoders trim it;
// its padding at the end only when its count is the frames the file holds. The length it states
// is its count of frames trimmed the same way.
std::unique_ptr<VAudioFileReader> openMpegAudio (std::unique_ptr<juce::InputStream>& stream, VAudioFileInfo& info)
{
    const auto firstFrame = VMpegAudioFrames::findFrames (*stream);
    if (! firstFrame.isValid())
        return nullptr;
    auto frames = VMpegAudioFrames::audioFrames (*stream, firstFrame);
    if (frames.empty())
        return nullptr;

    const auto information = VMpegAudioFrames::readInformationFrame (*stream, firstFrame);
    const int samplesPerFrame = firstFrame.header.samplesPerFrame();
    const auto present = (juce::int64) frames.size();
    const auto skip = information.gapRead ? information.gap.startInDecoded() : 0;
    const auto trimmed = [&] (juce::int64 count) {
        return information.gapRead ? information.gap.audioLength (count, samplesPerFrame) : count * samplesPerFrame;
    };
    const auto length = information.gapRead && information.frames == present ? trimmed (present)
                                                                             : present * samplesPerFrame - skip;
    const auto stated = information.frames >= 0 ? trimmed (information.frames) : (juce::int64) -1;
    const auto rate = VMpegAudioFrames::audioBitRate (frames);

    auto reader = std::make_unique<VMpegAudioReader> (stream.get(), firstFrame.header, std::move (frames), skip, length,
                                                      stated);
    if (! reader->isOpen())
    {
        reader->input = nullptr; // the stream stays ours
        return nullptr;
    }
    stream.release(); // the reader owns it now
    // The stream says what it is, whatever the name: only layer III is written back.
    const bool layer3 = firstFrame.header.layer == 3;
    info.format = layer3 ? formatMP3 : formatMP2;
    info.codec = layer3 ? codecMP3 : codecMP2;
    describeMpegEncoding (info, firstFrame.header, information, rate);
    return reader;
}

std::unique_ptr<VAudioFileReader> openWith (ReaderKind kind, const juce::String& path,
                                            std::unique_ptr<juce::InputStream>& stream, VAudioFileInfo& info)
{
    std::unique_ptr<VAudioFileReader> reader;
    switch (kind)
    {
        case ReaderKind::wav:
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> framework;
            if (wavChunksFitInFile (*stream))
                framework = tryFormat (wav, stream, juceReadsSampleDepth);
            if (framework != nullptr)
            {
                readInfoEntries (*framework->input, framework->metadataValues);
                VTagFile::addWavId3Keys (path, framework->metadataValues);
                reader = std::make_unique<JucePcmFileReader> (std::move (framework));
            }
            break;
        }
        case ReaderKind::aiff:
        {
            // A chunk of odd length without its pad byte (other decoders read past it) would put
            // every later chunk one byte off: the chunks are read as if it were there.
            stream = VPaddedChunkStream::withPadBytes (std::move (stream));
            juce::AiffAudioFormat aiff;
            if (aiffChunksFitInFile (*stream))
                if (auto framework = tryFormat (aiff, stream, juceReadsSampleDepth))
                    reader = std::make_unique<JucePcmFileReader> (std::move (framework));
            break;
        }
        case ReaderKind::ogg:
            if (auto vorbis = VVorbisReader::open (stream))
            {
                vorbis->describeBitRate (info);
                reader = std::move (vorbis);
            }
            break;
        case ReaderKind::flac:
        {
            auto flac = std::make_unique<VFlacReader> (path);
            if (flac->isOpen())
                reader = std::move (flac);
            break;
        }
        case ReaderKind::windowsMedia:
        {
            auto wma = std::make_unique<VWmaReader> (path);
            if (wma->isOpen())
                reader = std::move (wma);
            break;
        }
        case ReaderKind::mpegAudio:
            reader = openMpegAudio (stream, info);
            break;
        case ReaderKind::soundFile:
        {
            auto soundFile = std::make_unique<VSoundFileReader> (path, info);
            if (soundFile->opened)
            {
                info = soundFile->getAudioFileInfo();
                reader = std::move (soundFile);
            }
            break;
        }
    }
    return reader;
}
} // namespace

std::unique_ptr<VAudioFileReader> VAudioFileIO::createReader (const juce::String& path, VAudioFileInfo& info,
                                                             VAudioFileTags& tags)
{
    if (! juce::File::isAbsolutePath (path))
        return nullptr;

    const juce::File file (path);
    if (! file.existsAsFile())
        return nullptr;

    std::unique_ptr<juce::InputStream> stream (file.createInputStream());
    if (stream == nullptr)
        return nullptr;

    const bool rawImport = isExplicitRawImport (info);
    if (! rawImport && ! statedHeaderWithinLimits (*stream))
        return nullptr;

    // An explicit raw import tries nothing but libsndfile's raw mode. Otherwise the file's own
    // extension chooses: a dotted folder name never counts.
    static const std::vector<ReaderKind> rawReaders { ReaderKind::soundFile };
    const auto* readers = &rawReaders;
    if (! rawImport)
    {
        const auto& row = VAudioFormatManager::findFormatRow (file.getFileExtension());
        if (row.format != formatNone)
        {
            info.format = row.format;
            info.codec = row.codec;
        }
        readers = &row.readers;
    }

    std::unique_ptr<VAudioFileReader> reader;
    for (auto kind : *readers)
    {
        if (kind == ReaderKind::soundFile)
            stream.reset(); // libsndfile opens the path itself; it comes last in every row
        reader = openWith (kind, path, stream, info);
        if (reader != nullptr)
            break;
    }
    if (reader == nullptr)
        return nullptr;

    if (! hasSaneHeader (*reader))
        return nullptr;

    // The one bound of every reader's length: what the file states, up to what its bytes can
    // decode to. A load reads to the decoder's end whatever the length says.
    reader->lengthInSamples = VAudioFormatLimits::boundedLength (reader->lengthInSamples, info.codec, file.getSize());

    info.numChannels = (juce::int32) reader->numChannels;
    info.lengthInSamples = reader->lengthInSamples;
    info.bitsPerSample = (juce::int32) reader->bitsPerSample;
    info.sampleRate = (juce::int32) reader->sampleRate;

    // FLAC's Vorbis comment and AIFF's "ID3 " chunk reach no reader's metadata (an AIFF reader
    // may report markers and instrument data there): TagLib reads them, as the tags of a file
    // whose reader reports no metadata at all.
    const bool tagsFound = takeTags (reader->metadataValues, tags);
    const bool tagsOutsideMetadata = info.format == formatFLAC || info.format == formatAIFF;
    if (reader->metadataValues.size() == 0 || (! tagsFound && tagsOutsideMetadata))
        tags = VTagFile::readTags (path);

    return reader;
}

namespace
{
enum class WriterKind { none, wav, aiff, ogg, flac, mp3 };

WriterKind writerKindFor (const VAudioFileInfo& info)
{
    switch (info.codec)
    {
        case codecPCM:
            if (info.format == formatWAV)  return WriterKind::wav;
            if (info.format == formatAIFF) return WriterKind::aiff;
            return WriterKind::none;
        // Each writer writes its own format only, so that no format is written under another's name.
        case codecVorbis: return info.format == formatOgg ? WriterKind::ogg : WriterKind::none;
        case codecFLAC:   return info.format == formatFLAC ? WriterKind::flac : WriterKind::none;
        case codecMP3:    return info.format == formatMP3 ? WriterKind::mp3 : WriterKind::none;
        default:          return WriterKind::none;
    }
}

std::unique_ptr<juce::AudioFormat> juceFormatFor (WriterKind kind)
{
    switch (kind)
    {
        case WriterKind::wav:  return std::make_unique<juce::WavAudioFormat>();
        case WriterKind::aiff: return std::make_unique<juce::AiffAudioFormat>();
        case WriterKind::flac: return std::make_unique<juce::FlacAudioFormat>();
        case WriterKind::none:
        case WriterKind::ogg:
        case WriterKind::mp3:
        default:               return nullptr;
    }
}

// The file stream behind a writer, noting every failed write or flush in a flag the caller keeps.
class WatchedFileStream : public juce::OutputStream
{
public:
    WatchedFileStream (std::unique_ptr<juce::FileOutputStream> fileStream, VAudioFileIO::WriteFailureFlag flag)
        : file (std::move (fileStream)), failure (std::move (flag)) {}

    ~WatchedFileStream() override { flush(); }

    void flush() override
    {
        file->flush();
        check (true);
    }

    bool setPosition (juce::int64 position) override { return check (file->setPosition (position)); }
    juce::int64 getPosition() override { return file->getPosition(); }
    bool write (const void* data, size_t numBytes) override { return check (file->write (data, numBytes)); }
    bool writeRepeatedByte (juce::uint8 byte, size_t numTimesToRepeat) override
    {
        return check (file->writeRepeatedByte (byte, numTimesToRepeat));
    }

private:
    bool check (bool ok)
    {
        ok = ok && file->getStatus().wasOk();
        if (! ok && failure != nullptr)
            failure->store (true);
        return ok;
    }

    std::unique_ptr<juce::FileOutputStream> file;
    VAudioFileIO::WriteFailureFlag failure;
};

// JUCE's writers take floats through writeFromFloatArrays, which scales them by 0x7fffffff and
// leaves the integer writer to drop the low bits, so every sample at or above half scale came
// out one step low. This writer declares floating-point data, so floats reach it untouched, and
// hands the integer writer each sample rounded to its depth and clipped to the depth's range.
class RoundingIntegerWriter : public juce::AudioFormatWriter
{
public:
    explicit RoundingIntegerWriter (std::unique_ptr<juce::AudioFormatWriter> integerWriter)
        : juce::AudioFormatWriter (nullptr, integerWriter->getFormatName(), integerWriter->getSampleRate(),
                                   (unsigned int) integerWriter->getNumChannels(), (unsigned int) integerWriter->getBitsPerSample()),
          inner (std::move (integerWriter))
    {
        usesFloatingPointData = true;
    }

    bool write (const int** samples, int numSamples) override
    {
        const auto channels = (size_t) numChannels;
        scratch.resize (channels * (size_t) juce::jmax (0, numSamples));
        pointers.assign (channels + 1, nullptr);

        const double scale = std::ldexp (1.0, (int) bitsPerSample - 1);
        const int shift = 32 - (int) bitsPerSample;
        bool sourceEnded = false;
        for (size_t c = 0; c < channels; ++c)
        {
            sourceEnded = sourceEnded || samples[c] == nullptr;
            const auto* in = sourceEnded ? nullptr : reinterpret_cast<const float*> (samples[c]);
            auto* out = scratch.data() + c * (size_t) numSamples;
            for (int i = 0; i < numSamples; ++i)
            {
                const double value = in != nullptr ? (double) in[i] * scale : 0.0;
                const double clipped = value != value ? 0.0 : juce::jlimit (-scale, scale - 1.0, value); // NaN is silence
                // Rounds half away from zero as lround does, without the library call: a scaled
                // float plus one half is exact in a double wherever the sum could reach an
                // integer, so truncating it gives the same result.
                const auto rounded = (juce::int64) (clipped + std::copysign (0.5, clipped));
                // The integer writers take full-scale 32-bit words and shift them down to their depth.
                out[i] = (int) (juce::uint32) ((juce::uint32) (juce::int32) rounded << shift);
            }
            pointers[c] = out;
        }
        return inner->write (pointers.data(), numSamples);
    }

    bool flush() override { return inner->flush(); }

private:
    std::unique_ptr<juce::AudioFormatWriter> inner;
    std::vector<int> scratch;
    std::vector<const int*> pointers;
};

juce::StringPairArray tagKeysFor (WriterKind kind, const VAudioFileTags& tags)
{
    juce::StringPairArray metadata;
    if (kind == WriterKind::wav || kind == WriterKind::aiff)
    {
        metadata.set ("INAM", tags.title);
        metadata.set ("IART", tags.artist);
        metadata.set ("IPRD", tags.album);
        // "ISRC" too, where our earlier versions read the album from.
        metadata.set ("ISRC", tags.album);
        // JUCE would also turn "ISRC" into an axml recording-code chunk (and assert on its
        // length); here it is the album in the INFO chunk only.
        metadata.set (juce::WavAudioFormat::internationalStandardRecordingCode, {});
    }
    return metadata;
}
} // namespace

bool VAudioFileIO::canWrite (const VAudioFileInfo& info)
{
    const auto kind = writerKindFor (info);
    if (kind == WriterKind::none || ! VAudioFormatLimits::isValidSampleRate (info.sampleRate)
        || ! VAudioFormatLimits::isValidChannelCount (info.numChannels))
        return false;

    if (kind == WriterKind::mp3)
        return VMP3Encoder (new juce::MemoryOutputStream(), info).isValid();

    if (kind == WriterKind::ogg)
        return VVorbisWriter::canEncode (info);
    return juceFormatFor (kind)->getPossibleBitDepths().contains (info.bitsPerSample);
}

std::unique_ptr<juce::AudioFormatWriter> VAudioFileIO::createWriter (const juce::String& path, const VAudioFileInfo& info,
                                                                     const VAudioFileTags& tags, WriteFailureFlag failure)
{
    if (! juce::File::isAbsolutePath (path) || ! canWrite (info))
        return nullptr;

    auto fileStream = std::make_unique<juce::FileOutputStream> (juce::File (path), outputBufferSize);
    if (! fileStream->openedOk() || ! fileStream->setPosition (0) || fileStream->truncate().failed())
        return nullptr;
    auto stream = std::make_unique<WatchedFileStream> (std::move (fileStream), std::move (failure));

    const auto kind = writerKindFor (info);
    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (kind == WriterKind::mp3)
    {
        auto encoder = std::make_unique<VMP3Encoder> (stream.release(), info);
        if (encoder->isValid())
            writer = std::move (encoder);
        return writer;
    }

    if (kind == WriterKind::ogg)
    {
        auto vorbis = std::make_unique<VVorbisWriter> (stream.get(), info, tags);
        if (! vorbis->isOpen())
            return nullptr;
        stream.release(); // the writer owns it now
        return vorbis;
    }

    if (kind == WriterKind::flac)
    {
        auto flac = std::make_unique<VFlacWriter> (stream.get(), (double) info.sampleRate, (unsigned int) info.numChannels,
                                                   (unsigned int) info.bitsPerSample);
        if (! flac->isOpen())
            return nullptr;
        writer = std::move (flac);
    }
    else
    {
        auto format = juceFormatFor (kind);
        writer.reset (format->createWriterFor (stream.get(), (double) info.sampleRate, (unsigned int) info.numChannels,
                                               info.bitsPerSample, tagKeysFor (kind, tags), 0));
        if (writer == nullptr)
            return nullptr;
    }
    stream.release(); // the writer owns it now
    const bool pcmOrFlac = kind == WriterKind::wav || kind == WriterKind::aiff || kind == WriterKind::flac;
    if (pcmOrFlac && ! writer->isFloatingPoint())
        writer = std::make_unique<RoundingIntegerWriter> (std::move (writer));
    return writer;
}
