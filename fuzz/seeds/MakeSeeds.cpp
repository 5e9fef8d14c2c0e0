// Writes the fuzz targets' seed files with Klangorn's own writers: short tagged files of each
// writable format, the raw-import parameter prefix before PCM data, and the tag target's
// kind byte before each tagged file.
//   klangorn_fuzz_seeds OUTPUT_FOLDER   (makes OUTPUT_FOLDER/<target>/...)
#include "document/formats/VAudioFormatManager.h"

#include <cmath>
#include <cstdio>

namespace
{
// A sine at half of full scale, which leaves headroom against clipping. Channel c runs at c + 1
// times the base frequency, so channels differ and a swap would show; at 44.1 kHz the first is
// about 351 Hz.
juce::AudioBuffer<float> makeSignal (int channels, int frames)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, 0.5f * std::sin (0.05f * (float) (i * (c + 1))));
    return buffer;
}

// Writes one tagged seed and returns true when a non-empty file results. An existing file of that
// name is deleted first, so a second run starts afresh.
bool writeFile (const VAudioFormatManager& manager, const juce::File& file, VAudioFileInfo info, int frames)
{
    const VAudioFileTags tags { "Seed title", "Seed artist", "Seed album" };
    file.deleteFile();
    {
        // The writer is destroyed at the end of this block, before the tags are added and the size
        // is checked.
        auto writer = manager.createWriterFor (file.getFullPathName(), info, tags);
        if (writer == nullptr)
            return false;
        const auto signal = makeSignal (info.numChannels, frames);
        if (! writer->writeFromAudioSampleBuffer (signal, 0, frames))
            return false;
    }
    // Some formats do not get their tags from the writer and are tagged in the finished file.
    if (manager.needsTagLibTags (info.format))
        manager.writeTags (file.getFullPathName(), tags);
    return file.getSize() > 0;
}

// Writes the prefix followed by the source's bytes to the target; false when the source cannot be
// read or the target cannot be written.
bool prefixed (const juce::File& source, const juce::File& target, const juce::MemoryBlock& prefix)
{
    juce::MemoryBlock data (prefix);
    juce::MemoryBlock body;
    if (! source.loadFileAsData (body))
        return false;
    data.append (body.getData(), body.getSize());
    return target.replaceWithData (data.getData(), data.getSize());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    VAudioFormatManager manager;

    struct Seed
    {
        // Names the fuzz target, and with it the subfolder the seed goes into.
        const char* target;
        const char* name;
        VAudioFileInfo info;
        int frames;
    };
    // The compressed formats get more frames because they code audio in blocks: an MP3 frame at
    // 44.1 kHz holds 1152 samples, so 4000 samples span more than three.
    const Seed seeds[] = {
        { "reader_wav", "pcm16-stereo.wav", VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16), 600 },
        { "reader_wav", "pcm24-mono.wav", VAudioFileInfo::make (codecPCM, formatWAV, 48000, 1, 24), 600 },
        { "reader_wav", "float32-stereo.wav", VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 32), 300 },
        { "reader_aiff", "pcm16-stereo.aiff", VAudioFileInfo::make (codecPCM, formatAIFF, 44100, 2, 16), 600 },
        { "reader_aiff", "pcm24-mono.aiff", VAudioFileInfo::make (codecPCM, formatAIFF, 48000, 1, 24), 600 },
        { "reader_flac", "16-stereo.flac", VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 16), 2000 },
        { "reader_flac", "24-mono.flac", VAudioFileInfo::make (codecFLAC, formatFLAC, 48000, 1, 24), 2000 },
        { "reader_ogg", "stereo.ogg", VAudioFileInfo::make (codecVorbis, formatOgg, 44100, 2, 16, 128000), 4000 },
        { "reader_mp3", "stereo-128.mp3", VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 16, 128000), 4000 },
        { "reader_mp3", "mono-64.mp3", VAudioFileInfo::make (codecMP3, formatMP3, 22050, 1, 16, 64000), 4000 },
    };

    int failures = 0;
    juce::Array<juce::File> tagged;
    for (const auto& seed : seeds)
    {
        const auto folder = out.getChildFile (seed.target);
        folder.createDirectory();
        const auto file = folder.getChildFile (seed.name);
        // Only seeds that were written join the list used for the tag target below; a failure is
        // counted and the loop goes on.
        if (writeFile (manager, file, seed.info, seed.frames))
            tagged.add (file);
        else
        {
            std::fprintf (stderr, "cannot write seed %s\n", file.getFullPathName().toRawUTF8());
            ++failures;
        }
    }

    // Raw import: channel count, sample type and data offset bytes (see reader_raw.cpp), then data
    // written as WAV so the offset skips its header.
    const auto rawFolder = out.getChildFile ("reader_raw");
    rawFolder.createDirectory();
    // Written by the loop above, so this part has to come after it.
    const auto wav = out.getChildFile ("reader_wav").getChildFile ("pcm16-stereo.wav");
    // As reader_raw.cpp reads them: 2 channels of 16 bits from byte 44, the size of a plain WAV
    // header; 1 channel of 24 bits from byte 0, so the header is taken as audio; 4 channels of 32
    // bits from byte 7, an odd offset.
    const unsigned char rawPrefixes[][4] = { { 1, 1, 44, 0 }, { 0, 2, 0, 0 }, { 3, 3, 7, 0 } };
    int n = 0;
    for (const auto& p : rawPrefixes)
        if (! prefixed (wav, rawFolder.getChildFile ("raw" + juce::String (n++) + ".bin"), juce::MemoryBlock (p, 4)))
            ++failures;

    // Tags: the kind byte indexes mp3, wav, aiff, flac, ogg, wma, m4a (see tags.cpp).
    const auto tagFolder = out.getChildFile ("tags");
    tagFolder.createDirectory();
    for (const auto& file : tagged)
    {
        const juce::StringArray kinds { "mp3", "wav", "aiff", "flac", "ogg", "wma", "m4a" };
        // The extension without its dot gives the index, so a .flac file gets 3. The order of the
        // list must match the tag target's, and every seed's extension must be in it.
        const auto kind = (unsigned char) kinds.indexOf (file.getFileExtension().substring (1));
        if (! prefixed (file, tagFolder.getChildFile (file.getFileName()), juce::MemoryBlock (&kind, 1)))
            ++failures;
    }
    // A single failed seed makes the exit code 1, though the others are still written.
    return failures == 0 ? 0 : 1;
}
