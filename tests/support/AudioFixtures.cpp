/*
 * Makes audio files with JUCE's writer or ffmpeg, decodes them again and measures how closely the
 * result follows the source. The sine and the sweep depend only on frame, channel and rate, so a
 * test can compute an expected sample without keeping the source. matchingLag finds where a decode
 * lines up, and windowErrorShare then measures the error left at a given position. The byte-level
 * helpers parse WAV, FLAC and Ogg just far enough to reach a header field, a first frame or the
 * page sizes.
 */
#include "AudioFixtures.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace klangorn::test
{
bool runTool (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;

    // Drain the output before waiting: a child that fills the pipe blocks on its next write and
    // would not exit.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    if (process.getExitCode() != 0)
    {
        std::fprintf (stderr, "%s failed:\n%s\n", command.joinIntoString (" ").toRawUTF8(), output.toRawUTF8());
        return false;
    }
    return true;
}

float sineSample (juce::int64 frame, int channel, double sampleRate)
{
    // At 44100 Hz a period is exactly 100 frames, so shifts by 100 look alike; use the sweep to
    // find a lag.
    return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * (double) frame / sampleRate
                                    + 0.5 * channel);
}

float sweepSample (juce::int64 frame, int channel, double sampleRate)
{
    const double t = (double) frame / sampleRate;
    // The frequency is the derivative of the bracket, 200 + 1500 t, which is why the factor of t *
    // t is 750. After one second it is 1700 Hz.
    return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (200.0 * t + 750.0 * t * t) + 0.5 * channel);
}

int matchingLag (const juce::AudioBuffer<float>& source, const juce::AudioBuffer<float>& decoded, int maxLag)
{
    constexpr int window = 4096;
    // A source of 44100 frames is compared over 20002 to 24098; one shorter than the window is
    // used whole.
    const int from = juce::jmax (0, source.getNumSamples() / 2 - window / 2);
    const int to = juce::jmin (source.getNumSamples(), from + window);
    const int channels = juce::jmin (source.getNumChannels(), decoded.getNumChannels());
    int best = 0;
    // Lower than a real sum, so the first lag is always taken. Ties keep the earliest lag: an
    // empty or silent decode returns -maxLag, not 0.
    double bestSum = -1.0e300;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        // Plain correlation, largest where the waveforms line up. The loop bounds keep i + lag
        // inside the decoded buffer: at lag -10, i starts no lower than 10.
        double sum = 0.0;
        for (int c = 0; c < channels; ++c)
            for (int i = juce::jmax (from, -lag); i < juce::jmin (to, decoded.getNumSamples() - lag); ++i)
                sum += (double) source.getSample (c, i) * (double) decoded.getSample (c, i + lag);
        if (sum > bestSum)
        {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

VorbisStreamRates readVorbisStreamRates (const juce::File& file)
{
    VorbisStreamRates rates;
    OggVorbis_File vf;
    if (ov_fopen (file.getFullPathName().toRawUTF8(), &vf) != 0)
        return rates;
    if (const auto* info = ov_info (&vf, -1))
    {
        rates.nominal = info->bitrate_nominal;
        rates.upper = info->bitrate_upper;
        rates.lower = info->bitrate_lower;
    }
    // Ask for the duration before ov_clear, which closes the file and frees the decoder's state.
    const auto seconds = ov_time_total (&vf, -1);
    ov_clear (&vf);

    // The pages after the headers' (whose granule position is 0) over the stream's duration.
    // libvorbisfile's own figure leaves out the first pages of audio too.
    const auto bytes = contentsOf (file);
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    juce::int64 audioBytes = 0;
    for (size_t page = 0, size = 0; page + 27 <= bytes.getSize() && std::memcmp (data + page, "OggS", 4) == 0; page += size)
    {
        // A page is a 27-byte header, whose last byte counts the segments, then one length byte
        // per segment, then the data. Two segments of 255 and 10 bytes make 27 + 2 + 265 = 294.
        // The length bytes must lie inside the file before they are summed.
        size = 27 + data[page + 26];
        if (page + size > bytes.getSize())
            break;
        for (int s = 0; s < data[page + 26]; ++s)
            size += data[page + 27 + s];
        // Bytes 6 to 13 hold the granule position. A page cut short by the end of the file counts
        // only with the bytes that are there.
        if (juce::ByteOrder::littleEndianInt64 (data + page + 6) != 0)
            audioBytes += (juce::int64) juce::jmin (size, bytes.getSize() - page);
    }
    // 16000 audio bytes over 2 seconds give 64000 bit/s. A zero or negative duration, the latter
    // being libvorbisfile's error result, leaves actual at -1.
    if (seconds > 0)
        rates.actual = (long) std::lround ((double) audioBytes * 8.0 / seconds);
    return rates;
}

juce::AudioBuffer<float> decodeWithFfmpeg (const juce::File& file)
{
    // The name drops the extension, so a.ogg and a.mp3 in one folder share a decoded file and the
    // later decode overwrites the earlier.
    const auto wav = file.getSiblingFile (file.getFileNameWithoutExtension() + ".decoded.wav");
    if (! runTool ({ "ffmpeg", "-v", "error", "-y", "-i", file.getFullPathName(), "-c:a", "pcm_f32le", wav.getFullPathName() }))
        return {};
    juce::WavAudioFormat format;
    // The reader takes over the stream; the true argument has it deleted even when no reader can
    // be made.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true))
        return {};
    return buffer;
}

bool writeSineWav (const juce::File& file, double sampleRate, int numChannels, int bitsPerSample,
                   juce::int64 numFrames, const juce::StringPairArray& metadata)
{
    // FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels,
                                                                          bitsPerSample, metadata, 0));
    if (writer == nullptr)
        return false;
    // Once created, the writer owns the stream. Releasing it only after the null check keeps it
    // from leaking when creation fails.
    stream.release();

    juce::AudioBuffer<float> block (numChannels, 4096);
    for (juce::int64 p = 0; p < numFrames; p += block.getNumSamples())
    {
        // 10000 frames are written as 4096, 4096 and 1808. Passing p + i keeps the phase
        // continuous across blocks.
        const int n = (int) juce::jmin ((juce::int64) block.getNumSamples(), numFrames - p);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < n; ++i)
                block.setSample (c, i, sineSample (p + i, c, sampleRate));
        if (! writer->writeFromAudioSampleBuffer (block, 0, n))
            return false;
    }
    return true;
}

bool makeWithFfmpeg (const juce::File& file, double seconds, int sampleRate, int numChannels,
                     const juce::StringArray& codecArguments)
{
    juce::StringArray command { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                "sine=frequency=441:sample_rate=" + juce::String (sampleRate) + ":duration=" + juce::String (seconds),
                                "-ac", juce::String (numChannels) };
    // ffmpeg applies options to the file named after them, so the codec arguments go between the
    // input and the output name.
    command.addArray (codecArguments);
    command.add (file.getFullPathName());
    return runTool (command);
}

bool writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.deleteFile();
    // replaceWithData deletes the file when given no bytes, so an empty file is created
    // explicitly.
    if (bytes.isEmpty())
        return file.create().wasOk();
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::MemoryBlock randomBytes (size_t size, juce::int64 seed)
{
    juce::Random random (seed);
    juce::MemoryBlock block (size);
    for (size_t i = 0; i < size; ++i)
        block[i] = (char) random.nextInt (256);
    return block;
}
VAudioFileInfo rawImportRecord (int sampleRate, int numChannels, int bitsPerSample, juce::int64 rawDataOffset)
{
    auto info = VAudioFileInfo::make (codecPCM, formatRawPCM, sampleRate, numChannels, bitsPerSample);
    info.rawDataOffset = rawDataOffset;
    return info;
}
size_t findWavFormatChunk (const juce::MemoryBlock& wav)
{
    const auto* data = static_cast<const char*> (wav.getData());
    const char fmtId[] = "fmt ";
    // The length of 4 leaves out the literal's terminating null. A return of 0 can stand for "not
    // found" because a WAV image begins with its RIFF id.
    const auto* found = std::search (data, data + wav.getSize(), fmtId, fmtId + 4);
    return found == data + wav.getSize() ? 0 : (size_t) (found - data);
}

juce::MemoryBlock withWavFormatField (const juce::MemoryBlock& wav, size_t field, juce::uint32 value, int bytes)
{
    juce::MemoryBlock copy (wav);
    const auto offset = findWavFormatChunk (wav) + field;
    // Lowest byte first: 0x1234 over 2 bytes is stored as 34 12. The chunk's id and size take 8
    // bytes, so the channel count, for example, is field 10.
    for (int i = 0; i < bytes; ++i)
        copy[offset + (size_t) i] = (char) ((value >> (8 * i)) & 0xff);
    return copy;
}

double windowErrorShare (const juce::AudioBuffer<float>& actual, int actualStart, const juce::AudioBuffer<float>& model,
                         int modelStart, int frames, double floor)
{
    double worst = 0.0;
    // The caller must choose frames that lie inside both buffers, and actual needs at least the
    // model's channels.
    for (int c = 0; c < model.getNumChannels(); ++c)
    {
        double error = 0.0, energy = 0.0;
        for (int i = 0; i < frames; ++i)
        {
            const double m = model.getSample (c, modelStart + i);
            const double d = actual.getSample (c, actualStart + i) - m;
            error += d * d;
            energy += m * m;
        }
        // The strict comparison skips identical audio even with a floor of 0, so 0 / 0 is never
        // computed.
        if (error > floor)
            worst = juce::jmax (worst, energy > 0.0 ? error / energy : std::numeric_limits<double>::infinity());
    }
    return worst;
}

size_t findFlacFirstFrame (const juce::MemoryBlock& flac)
{
    const auto* b = static_cast<const juce::uint8*> (flac.getData());
    // Skips the 4-byte stream marker. Each metadata block then has a 4-byte header: the top bit
    // marks the last block and the other three bytes give a big-endian length. A single block of
    // 34 bytes puts the first frame at 4 + 4 + 34 = 42.
    size_t position = 4;
    for (bool last = false; ! last && position + 4 <= flac.getSize();)
    {
        last = (b[position] & 0x80) != 0;
        position += 4 + (((size_t) b[position + 1] << 16) | ((size_t) b[position + 2] << 8) | b[position + 3]);
    }
    return position;
}
} // namespace klangorn::test
