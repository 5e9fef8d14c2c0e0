#include "AudioFixtures.h"
#include "KlangornChildProcess.h"
#include "DocumentTestHelpers.h"
#include "FileSizeLimit.h"

#include "document/formats/VAudioFormatManager.h"
#include "document/formats/VMpegAudioFrames.h"
#include "document/actions/VSaveAction.h"
#include "platform/VMessageBox.h"

#include <csignal>
#include <functional>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace klangorn::test;

namespace
{
// Records message boxes instead of showing them.
struct RecordedBoxes
{
    RecordedBoxes()
    {
        VMessageBox::setHook ([this] (int, const juce::String& title, const juce::String& text)
                              {
                                  const juce::ScopedLock sl (lock);
                                  titles.add (title);
                                  texts.add (text);
                                  return true;
                              });
    }
    ~RecordedBoxes() { VMessageBox::setHook (nullptr); }
    juce::StringArray getTitles() const { const juce::ScopedLock sl (lock); return titles; }

    juce::CriticalSection lock;
    juce::StringArray titles, texts;
};

// A document loaded from a 16-bit WAV sine of the given length; a loud one (made by sox) peaks at
// 0.99 of full scale, where a truncating float to integer conversion shows.
struct SineDocument
{
    SineDocument (const juce::File& source, int channels, double rate, juce::int64 frames, bool loud = false)
    {
        ok = loud ? runTool ({ "sox", "-r", juce::String ((int) rate), "-c", juce::String (channels), "-n", "-b", "16", source.getFullPathName(),
                               "synth", juce::String (frames) + "s", "sine", "441", "gain", "-n", "-0.09" })
                  : writeSineWav (source, rate, channels, 16, frames);
        file = std::make_unique<VAudioFile> (source.getFullPathName());
        file->load();
        ok = ok && waitForActions (*file) && file->getStatus() == statusReady && file->getLength() == frames;
    }

    bool saveAs (const juce::File& target, const VAudioFileInfo& format)
    {
        file->saveAs (target.getFullPathName(), format, conversionQualityHigh, ditherOff);
        return waitForActions (*file);
    }

    bool ok = false;
    std::unique_ptr<VAudioFile> file;
};

/** How a written file is encoded, as its bytes tell it: format, codec and sample depth for PCM
    and FLAC, the rates of its frames for MP3, the nominal rate of its header for Ogg Vorbis. */
juce::String describeWritten (const juce::File& file)
{
    VAudioFileInfo info;
    VAudioFileTags tags;
    if (VAudioFormatManager().createReaderFor (file.getFullPathName(), info, tags) == nullptr)
        return "unreadable";
    juce::String text;
    text << "format " << info.format << " codec " << info.codec;
    const auto bytes = contentsOf (file);
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const auto size = (juce::int64) bytes.getSize();
    if (info.codec == codecMP3)
    {
        juce::MemoryInputStream stream (bytes, false);
        const auto first = VMpegAudioFrames::findFrames (stream);
        juce::Array<int> rates;
        for (auto position = first.position; first.isValid() && position + 4 <= size;)
        {
            const auto header = VMpegAudioFrames::Header::parse (data + position);
            if (! header.isValid())
                break;
            rates.addIfNotAlreadyThere (header.bitRate);
            position += header.length;
        }
        return text << (rates.size() == 1 ? ", constant " + juce::String (rates[0]) : ", variable");
    }
    if (info.codec == codecVorbis)
    {
        // The identification header: packet type 1, "vorbis", version, channels, rate, then the
        // maximum, nominal and minimum bit rates, little-endian.
        for (juce::int64 at = 0; at + 27 <= size; ++at)
            if (std::memcmp (data + at, "\x01vorbis", 7) == 0)
                return text << ", nominal " << (int) juce::ByteOrder::littleEndianInt (data + at + 20);
        return text << ", no header";
    }
    return text << ", " << info.bitsPerSample << " bits";
}

} // namespace

TEST (VSaveAction, WritesEveryFrameInBlocks)
{
    TempFolder temp;
    for (const juce::int64 frames : { (juce::int64) 264600, (juce::int64) 264601, (juce::int64) 1 })
    {
        SCOPED_TRACE (frames);
        SineDocument doc (temp["source.wav"], 2, 44100, frames);
        ASSERT_TRUE (doc.ok);
        const auto target = temp["saved.wav"];
        ASSERT_TRUE (doc.saveAs (target, VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16)));

        VAudioFileInfo info;
        VAudioFileTags tags;
        auto reader = VAudioFormatManager().createReaderFor (target.getFullPathName(), info, tags);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (info.lengthInSamples, frames);
        const auto saved = decodeWav (target), original = decodeWav (temp["source.wav"]);
        ASSERT_EQ (saved.getNumSamples(), original.getNumSamples());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < saved.getNumSamples(); ++i)
                ASSERT_EQ (saved.getSample (c, i), original.getSample (c, i)) << c << " " << i;

        // The document now lives at the saved path, in the saved format, unmodified.
        EXPECT_EQ (doc.file->getFilePath(), target.getFullPathName());
        EXPECT_EQ (doc.file->getInfo().format, formatWAV);
        EXPECT_FALSE (doc.file->isModified());
        EXPECT_EQ (doc.file->getStatus(), statusReady);
        // Nothing but the source and the target in the folder: the temporary file is gone.
        EXPECT_EQ (temp.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 2);
        EXPECT_EQ (temp.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0);
    }
}

TEST (VSaveAction, EmptyDocumentSavesAsAValidFileOfNoFrames)
{
    TempFolder temp;
    VAudioFile file ({});
    file.setInfo (VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16));
    file.load();
    ASSERT_TRUE (waitForActions (file));
    ASSERT_EQ (file.getLength(), 0);

    for (const auto& format : { VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16), VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 16),
                                VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 16, 128000) })
    {
        const auto target = temp["empty." + VAudioFormatManager().getFileExtension (format.format)];
        file.saveAs (target.getFullPathName(), format, conversionQualityHigh, ditherOff);
        ASSERT_TRUE (waitForActions (file));
        ASSERT_TRUE (target.existsAsFile()) << target.getFileName();
        if (format.codec != codecMP3) // an MP3 of no frames is no decodable stream
        {
            VAudioFileInfo info;
            VAudioFileTags tags;
            auto reader = VAudioFormatManager().createReaderFor (target.getFullPathName(), info, tags);
            ASSERT_NE (reader, nullptr) << target.getFileName();
            EXPECT_EQ (info.lengthInSamples, 0);
        }
    }
}

TEST (VSaveAction, EveryWritableFormatRoundTripsWithItsTags)
{
    TempFolder temp;
    SineDocument doc (temp["source.wav"], 2, 44100, 50000, true);
    ASSERT_TRUE (doc.ok);
    const VAudioFileTags tags { juce::String::fromUTF8 ("\xe6\xb5\x8b\xe8\xaf\x95"), "Artist", "Album" };
    doc.file->setTags (tags);
    const auto original = decodeWav (temp["source.wav"]);

    struct Case { const char* name; VAudioFileInfo format; bool exact; };
    const Case cases[] = {
        { "out16.wav", VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16), true },
        { "out24.wav", VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 24), true },
        { "out32.wav", VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 32), true },
        { "out8.wav", VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 8), false },
        { "out.aiff", VAudioFileInfo::make (codecPCM, formatAIFF, 44100, 2, 16), true },
        { "out.flac", VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 16), true },
        { "out24.flac", VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 24), true },
        { "out.ogg", VAudioFileInfo::make (codecVorbis, formatOgg, 44100, 2, 32, 128000), false },
        { "out.mp3", VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 32, 192000), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto target = temp[c.name];
        ASSERT_TRUE (doc.saveAs (target, c.format));
        ASSERT_EQ (doc.file->getFilePath(), target.getFullPathName());

        VAudioFileInfo info;
        VAudioFileTags readTags;
        auto reader = VAudioFormatManager().createReaderFor (target.getFullPathName(), info, readTags);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (info.format, c.format.format);
        EXPECT_EQ (info.codec, c.format.codec);
        EXPECT_EQ (info.numChannels, 2);
        EXPECT_EQ (readTags, tags);

        if (c.format.codec == codecMP3)
        {
            EXPECT_NEAR ((double) info.lengthInSamples, 50000.0, 2400.0);
            continue;
        }
        ASSERT_EQ (info.lengthInSamples, 50000);
        juce::AudioBuffer<float> back (2, 50000);
        ASSERT_TRUE (reader->read (&back, 0, 50000, 0, true, true));
        // Vorbis: a tenth of the 0.99 peak, the same share of the signal as before it was made loud.
        const float tolerance = c.exact ? 0.0f : (c.format.codec == codecVorbis ? 0.099f : 1.0f / 128.0f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 50000; ++i)
                ASSERT_NEAR (back.getSample (ch, i), original.getSample (ch, i), tolerance) << ch << " " << i;
    }
}

// An MP3 opens, here and in ffmpeg, as long as the document it was saved from and with the audio
// where it was: its information frame states the encoder's delay and padding. Save As writes it
// from a WAV, then Save writes the reopened MP3 again, as an edit of an MP3 is saved, with its tags
// (an ID3v2 tag before the information frame).
TEST (VSaveAction, Mp3OpensWithTheLengthAndStartItWasSavedWith)
{
    TempFolder temp;
    struct Case { const char* name; int sampleRate, channels, bitRate, bitRateMode; };
    const Case cases[] = {
        { "cbr-mono-44100", 44100, 1, 128000, 0 },
        { "cbr-stereo-44100", 44100, 2, 192000, 0 },
        { "cbr-mono-48000", 48000, 1, 96000, 0 },
        { "cbr-stereo-48000", 48000, 2, 320000, 0 },
        { "abr-mono-44100", 44100, 1, 96000, 1 },
        { "abr-stereo-44100", 44100, 2, 192000, 1 },
        { "abr-mono-48000", 48000, 1, 128000, 1 },
        { "abr-stereo-48000", 48000, 2, 256000, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int frames = c.sampleRate * 2 + 7; // no whole number of MP3 frames
        const auto source = temp[juce::String (c.name) + ".wav"];
        ASSERT_TRUE (writeWav (source, c.channels, c.sampleRate, 32, frames,
                               [&c] (int channel, int i) { return sweepSample (i, channel, c.sampleRate); }));
        const auto original = decodeWav (source);

        VAudioFile document (source.getFullPathName());
        document.load();
        ASSERT_TRUE (waitForActions (document));
        document.setTags ({ "Title", "Artist", "Album" });
        const auto target = temp[juce::String (c.name) + ".mp3"];
        document.saveAs (target.getFullPathName(), VAudioFileInfo::make (codecMP3, formatMP3, c.sampleRate, c.channels, 32, c.bitRate, c.bitRateMode),
                         conversionQualityHigh, ditherOff);
        ASSERT_TRUE (waitForActions (document));
        ASSERT_EQ (document.getFilePath(), target.getFullPathName());

        EXPECT_TRUE (opensAlignedWith (target, original)) << "saved as";

        VAudioFile reopened (target.getFullPathName());
        reopened.load();
        ASSERT_TRUE (waitForActions (reopened));
        ASSERT_TRUE (reopened.save (false));
        ASSERT_TRUE (waitForActions (reopened));
        ASSERT_EQ (reopened.getStatus(), statusReady);
        EXPECT_TRUE (opensAlignedWith (target, original)) << "saved";
    }
}

// An MP3 converted to another sample rate is saved in place at the rate nearest its own that the
// encoder offers at the new sample rate (MPEG-2's rates end at 160 kbit/s, MPEG-2.5's at 64), in
// its own mode: the document saved as an MP3, converted, then saved again. Undone, the audio at
// its own sample rate saves at its own bit rate again; redone, the converted audio at the one it
// was saved with.
TEST (VSaveAction, Mp3ConvertedToAnotherRateSavesInPlaceAtTheNearestOfferedRate)
{
    TempFolder temp;
    struct Case { const char* name; int sampleRate, bitRate, bitRateMode, convertedRate, savedRate; const char* written, * undone; };
    const Case cases[] = {
        { "abr-192", 44100, 192000, 1, 22050, 160000, "format 4 codec 2, variable", "format 4 codec 2, variable" },
        { "cbr-256", 48000, 256000, 0, 24000, 160000, "format 4 codec 2, constant 160000", "format 4 codec 2, constant 256000" },
        { "cbr-320", 44100, 320000, 0, 32000, 320000, "format 4 codec 2, constant 320000", "format 4 codec 2, constant 320000" },
        { "cbr-320-8000", 44100, 320000, 0, 8000, 64000, "format 4 codec 2, constant 64000", "format 4 codec 2, constant 320000" },
    };
    const auto rateOf = [] (const juce::File& written)
    {
        VAudioFileInfo info;
        VAudioFileTags tags;
        return VAudioFormatManager().createReaderFor (written.getFullPathName(), info, tags) != nullptr ? info.sampleRate : 0;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SineDocument source (temp[juce::String (c.name) + ".wav"], 2, c.sampleRate, c.sampleRate * 2);
        ASSERT_TRUE (source.ok);
        const auto target = temp[juce::String (c.name) + ".mp3"];
        ASSERT_TRUE (source.saveAs (target, VAudioFileInfo::make (codecMP3, formatMP3, c.sampleRate, 2, 0, c.bitRate, c.bitRateMode)));

        auto& document = *source.file;
        document.convertSampleType (c.convertedRate, 2, 32, conversionQualityHigh, ditherOff);
        ASSERT_TRUE (waitForActions (document, 60000));
        ASSERT_TRUE (document.save (false));
        ASSERT_TRUE (waitForActions (document, 60000));
        EXPECT_FALSE (document.isModified());
        EXPECT_EQ (document.getInfo().bitRate, c.savedRate);
        EXPECT_EQ (document.getInfo().bitRateMode, c.bitRateMode);
        EXPECT_EQ (describeWritten (target), c.written);
        EXPECT_EQ (rateOf (target), c.convertedRate);

        struct Step { const char* name; bool (VAudioFile::*move)(); int bitRate, sampleRate; const char* written; };
        for (const auto& step : { Step { "undone", &VAudioFile::undo, c.bitRate, c.sampleRate, c.undone },
                                  Step { "redone", &VAudioFile::redo, c.savedRate, c.convertedRate, c.written } })
        {
            SCOPED_TRACE (step.name);
            ASSERT_TRUE ((document.*step.move)());
            EXPECT_EQ (document.getInfo().bitRate, step.bitRate);
            ASSERT_TRUE (document.save (false));
            ASSERT_TRUE (waitForActions (document, 60000));
            EXPECT_EQ (describeWritten (target), step.written);
            EXPECT_EQ (rateOf (target), step.sampleRate);
        }
    }
}

// A save the format cannot write names the setting it cannot: an MP3 or FLAC converted to a
// sample type of which the format has no such thing, saved in place.
TEST (VSaveAction, UnwritableSettingIsNamed)
{
    TempFolder temp;
    struct Case { const char* name; VAudioFileInfo format; int convertedRate, convertedChannels, convertedBits; const char* named; };
    const Case cases[] = {
        { "rate.mp3", VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 0, 128000), 96000, 2, 32, "a sample rate of 96000 Hz" },
        { "channels.mp3", VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 0, 128000), 44100, 3, 32, "3 channels" },
        { "depth.flac", VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 16), 44100, 2, 32, "a depth of 32 bits" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SineDocument source (temp[juce::String (c.name) + ".wav"], 2, 44100, 44100);
        ASSERT_TRUE (source.ok);
        const auto target = temp[c.name];
        ASSERT_TRUE (source.saveAs (target, c.format));
        auto& document = *source.file;
        document.convertSampleType (c.convertedRate, c.convertedChannels, c.convertedBits, conversionQualityHigh, ditherOff);
        ASSERT_TRUE (waitForActions (document, 60000));

        RecordedBoxes boxes;
        ASSERT_TRUE (document.save (false));
        ASSERT_TRUE (waitForActions (document, 60000));
        EXPECT_TRUE (document.isModified());
        ASSERT_TRUE (pumpMessagesUntil ([&boxes] { return ! boxes.getTitles().isEmpty(); }));
        const juce::ScopedLock sl (boxes.lock);
        EXPECT_TRUE (boxes.texts[0].contains (juce::String ("cannot be written with ") + c.named + ".")) << boxes.texts[0];
    }
}

// An opened Ogg Vorbis file is saved in place at the nominal rate its header states, and in its
// mode: constant where its limits equal that rate, otherwise around it. Ours and another
// encoder's, each of a mode.
TEST (VSaveAction, OpenedOggSavedInPlaceKeepsItsNominalRateAndMode)
{
    TempFolder temp;
    const auto ours = [&temp] (int rate, int channels, int bitRate, int mode)
    {
        return [=, &temp] (const juce::File& target)
        {
            SineDocument source (temp[target.getFileNameWithoutExtension() + ".wav"], channels, rate, rate * 2);
            return source.ok
                && source.saveAs (target, VAudioFileInfo::make (codecVorbis, formatOgg, rate, channels, 32, bitRate, mode));
        };
    };
    const auto ffmpeg = [] (int rate, int channels, juce::StringArray arguments)
    {
        arguments.insert (0, "libvorbis");
        arguments.insert (0, "-c:a");
        return [=] (const juce::File& target) { return makeWithFfmpeg (target, 2.0, rate, channels, arguments); };
    };
    struct Case { const char* name; std::function<bool (const juce::File&)> make; bool constant; };
    const Case cases[] = {
        { "ours-constant", ours (44100, 2, 128000, 0), true },
        { "ours-average", ours (22050, 1, 48000, 2), false },
        { "ours-variable", ours (48000, 1, 96000, 1), false },
        { "ffmpeg-quality", ffmpeg (44100, 2, { "-q:a", "3" }), false },
        { "ffmpeg-constant", ffmpeg (44100, 1, { "-b:a", "160k", "-minrate", "160k", "-maxrate", "160k" }), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto target = temp[juce::String (c.name) + ".ogg"];
        ASSERT_TRUE (c.make (target));
        const auto before = readVorbisStreamRates (target);
        ASSERT_GT (before.nominal, 0);
        ASSERT_EQ (before.upper == before.nominal && before.lower == before.nominal, c.constant) << "the source's mode";

        VAudioFile document (target.getFullPathName());
        document.load();
        ASSERT_TRUE (waitForActions (document));
        ASSERT_TRUE (document.save (false));
        ASSERT_TRUE (waitForActions (document));
        ASSERT_EQ (document.getStatus(), statusReady);

        const auto after = readVorbisStreamRates (target);
        if (c.constant)
        {
            EXPECT_EQ (after.nominal, before.nominal);
            EXPECT_EQ (after.upper, before.nominal);
            EXPECT_EQ (after.lower, before.nominal);
        }
        else
        {
            EXPECT_NEAR (after.nominal, before.nominal, before.nominal / 50);
            EXPECT_LE (after.upper, 0);
            EXPECT_LE (after.lower, 0);
        }
    }
}

// What describes the file on disk (format, codec, bit depth, bit rate and its mode) stays what the
// last save wrote through undo and redo: Save after either writes the settings of the Save As
// before it, not those of the entry the history stands on. The depth is the exception across a
// conversion (of its own, or the one a Save As runs for a rate or a dither): the audio it
// replaced keeps the depth it had, and the converted audio the depth it was saved with. Each row
// is a source, a conversion, a Save As (or a Save to the source itself) and an edit, each where
// the row has one; then undo, Save, redo, Save.
TEST (VSaveAction, UndoAndRedoKeepTheSettingsTheFileWasWrittenWith)
{
    TempFolder temp;
    const auto pcm16 = "format 2 codec 1, 16 bits", pcm24 = "format 2 codec 1, 24 bits";
    const auto wav = [] (int rate, int bits) { return VAudioFileInfo::make (codecPCM, formatWAV, rate, 2, bits); };

    struct Case
    {
        const char* name;
        int sourceRate, sourceBits;
        int convertedRate, convertedBits;   // a conversion before the save; 0: none
        VAudioFileInfo format;              // the Save As; all zero: a Save to the source
        VDitherType dither;
        bool edit;                          // after the save: the undo takes it back
        const char* written;                // by the first save and by the one after the redo
        const char* undone;                 // by the save after the undo
    };
    // The 8-bit source is a depth that no Save As writes.
    const Case cases[] = {
        { "16.wav", 44100, 8, 0, 0, wav (44100, 16), ditherOff, true, pcm16, pcm16 },
        { "24.wav", 44100, 8, 0, 0, wav (44100, 24), ditherOff, true, pcm24, pcm24 },
        { "32f.wav", 44100, 8, 0, 0, wav (44100, 32), ditherOff, true, "format 2 codec 1, 32 bits", "format 2 codec 1, 32 bits" },
        { "24.aiff", 44100, 8, 0, 0, VAudioFileInfo::make (codecPCM, formatAIFF, 44100, 2, 24), ditherOff, true,
          "format 3 codec 1, 24 bits", "format 3 codec 1, 24 bits" },
        { "16.flac", 44100, 8, 0, 0, VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 16), ditherOff, true,
          "format 7 codec 4, 16 bits", "format 7 codec 4, 16 bits" },
        { "24.flac", 44100, 8, 0, 0, VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 24), ditherOff, true,
          "format 7 codec 4, 24 bits", "format 7 codec 4, 24 bits" },
        { "256k.ogg", 44100, 8, 0, 0, VAudioFileInfo::make (codecVorbis, formatOgg, 44100, 2, 32, 256000), ditherOff, true,
          "format 6 codec 6, nominal 256000", "format 6 codec 6, nominal 256000" },
        { "cbr.mp3", 44100, 8, 0, 0, VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 16, 96000), ditherOff, true,
          "format 4 codec 2, constant 96000", "format 4 codec 2, constant 96000" },
        { "abr.mp3", 44100, 8, 0, 0, VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 16, 192000, 1), ditherOff, true,
          "format 4 codec 2, variable", "format 4 codec 2, variable" },
        // Conversions: undone, the audio is back at its own rate and depth.
        { "depth.wav", 44100, 24, 44100, 16, {}, ditherOff, false, pcm16, pcm24 },
        { "rate-depth.wav", 48000, 24, 44100, 16, {}, ditherOff, false, pcm16, pcm24 },
        { "rate.wav", 48000, 24, 44100, 24, wav (44100, 16), ditherOff, false, pcm16, pcm24 },
        { "depth-edit.wav", 44100, 24, 44100, 16, {}, ditherOff, true, pcm16, pcm16 },
        { "depth.flac", 44100, 24, 44100, 16, VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 16), ditherOff, false,
          "format 7 codec 4, 16 bits", "format 7 codec 4, 24 bits" },
        { "depth.mp3", 44100, 24, 44100, 16, VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 16, 128000), ditherOff, false,
          "format 4 codec 2, constant 128000", "format 4 codec 2, constant 128000" },
        { "dither.wav", 44100, 24, 0, 0, wav (44100, 16), ditherTriangle, false, pcm16, pcm24 },
        { "save-as-rate.wav", 48000, 24, 0, 0, wav (44100, 16), ditherOff, false, pcm16, pcm24 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto source = temp[juce::String ("source-") + c.name + ".wav"];
        ASSERT_TRUE (writeSineWav (source, c.sourceRate, 2, c.sourceBits, 30000));
        VAudioFile file (source.getFullPathName());
        file.load();
        ASSERT_TRUE (waitForActions (file));
        const auto save = [&] { return file.save (false) && waitForActions (file) && ! file.isModified(); };
        const auto rateOf = [] (const juce::File& written)
        {
            VAudioFileInfo info;
            VAudioFileTags tags;
            return VAudioFormatManager().createReaderFor (written.getFullPathName(), info, tags) != nullptr ? info.sampleRate : 0;
        };

        if (c.convertedRate > 0)
        {
            file.convertSampleType (c.convertedRate, 2, c.convertedBits, conversionQualityHigh, ditherOff);
            ASSERT_TRUE (waitForActions (file));
            ASSERT_EQ (file.getInfo().sampleRate, c.convertedRate);
        }
        const bool savesAs = c.format.format != formatNone;
        const auto target = savesAs ? temp[c.name] : source;
        if (savesAs)
        {
            file.saveAs (target.getFullPathName(), c.format, conversionQualityHigh, c.dither);
            ASSERT_TRUE (waitForActions (file));
            ASSERT_EQ (file.getFilePath(), target.getFullPathName());
        }
        else
        {
            ASSERT_TRUE (save());
        }
        ASSERT_EQ (describeWritten (target), juce::String (c.written)) << "first save";
        const auto savedRate = rateOf (target);

        if (c.edit)
        {
            file.removeRange ({ 1000, 2000 });
            ASSERT_TRUE (waitForActions (file));
        }
        ASSERT_TRUE (file.undo());
        ASSERT_TRUE (save());
        EXPECT_EQ (describeWritten (target), juce::String (c.undone)) << "Save after an undo";
        EXPECT_EQ (rateOf (target), c.edit ? savedRate : c.sourceRate) << "Save after an undo";
        ASSERT_TRUE (file.redo());
        ASSERT_TRUE (save());
        EXPECT_EQ (describeWritten (target), juce::String (c.written)) << "Save after a redo";
        EXPECT_EQ (rateOf (target), savedRate) << "Save after a redo";
    }
}

// An edit queued while a Save As waits takes the format the save wrote, not the one the document
// had when the edit was queued.
TEST (VSaveAction, EditQueuedBehindASaveKeepsTheWrittenSettings)
{
    TempFolder temp;
    const auto source = temp["source.wav"];
    ASSERT_TRUE (writeSineWav (source, 44100, 2, 8, 30000));
    VAudioFile file (source.getFullPathName());
    file.load();
    ASSERT_TRUE (waitForActions (file));

    // The pool thread waits in a first edit until the save and the edit behind it are queued.
    juce::WaitableEvent queued;
    auto* gate = new TestInsertAction (&file, 0, 10, 0.25f);
    gate->beforeEachBlock = [&queued] { queued.wait(); };
    file.addAction (std::unique_ptr<VAction> (gate));
    const auto target = temp["24.wav"];
    file.saveAs (target.getFullPathName(), VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 24), conversionQualityHigh, ditherOff);
    file.removeRange ({ 1000, 2000 });
    queued.signal();
    ASSERT_TRUE (waitForActions (file));

    EXPECT_EQ (file.getInfo().bitsPerSample, 24);
    ASSERT_TRUE (file.save (false) && waitForActions (file));
    EXPECT_EQ (describeWritten (target), juce::String ("format 2 codec 1, 24 bits"));
}

TEST (VSaveAction, WritesUnderTheExtensionOfItsFormat)
{
    TempFolder temp;
    SineDocument doc (temp["source.wav"], 2, 44100, 50000);
    ASSERT_TRUE (doc.ok);

    struct Case { const char* given; VAudioFileInfo format; const char* written; };
    const Case cases[] = {
        { "mp3dec.wav", VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 16, 192000), "mp3dec.mp3" },
        { "take", VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 16), "take.flac" },
        { "take.v2", VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16), "take.v2.wav" },
        { "Out.AIF", VAudioFileInfo::make (codecPCM, formatAIFF, 44100, 2, 16), "Out.AIF" },
        { "back.mp3", VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16), "back.wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.given);
        ASSERT_TRUE (doc.saveAs (temp[c.given], c.format));
        const auto written = temp[c.written];
        EXPECT_TRUE (written.existsAsFile());
        if (juce::String (c.given) != c.written)
            EXPECT_FALSE (temp[c.given].exists());
        EXPECT_EQ (doc.file->getFilePath(), written.getFullPathName());

        VAudioFileInfo info;
        VAudioFileTags tags;
        auto reader = VAudioFormatManager().createReaderFor (written.getFullPathName(), info, tags);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (info.codec, c.format.codec);
        EXPECT_EQ (info.format, c.format.format);
        if (c.format.codec == codecPCM)
            EXPECT_TRUE (runTool ({ "sox", written.getFullPathName(), "-n", "stat" })) << "sox cannot read it";
    }

    // An export (the batch's way of writing) goes the same way.
    doc.file->exportTo (temp["exported.flac"].getFullPathName(), VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16),
                        conversionQualityHigh, ditherOff);
    ASSERT_TRUE (waitForActions (*doc.file));
    EXPECT_FALSE (temp["exported.flac"].exists());
    EXPECT_EQ (decodeWav (temp["exported.wav"]).getNumSamples(), 50000);
}

TEST (VSaveAction, RefusedOrFailedSavesLeaveTheTargetAndTheDocumentAsTheyWere)
{
    RecordedBoxes boxes;
    TempFolder temp;
    SineDocument doc (temp["source.wav"], 2, 44100, 200000);
    ASSERT_TRUE (doc.ok);
    TestInsertAction* insert = new TestInsertAction (doc.file.get(), 0, 1000, 0.25f);
    doc.file->addAction (std::unique_ptr<VAction> (insert));
    ASSERT_TRUE (waitForActions (*doc.file));
    ASSERT_TRUE (doc.file->isModified());

    const auto target = temp["target.wav"];
    ASSERT_TRUE (writeSineWav (target, 22050, 1, 16, 777));
    const auto before = contentsOf (target);
    const auto pathBefore = doc.file->getFilePath();
    const auto infoBefore = doc.file->getInfo();

    const auto expectUntouched = [&] (const char* what, const juce::File& written)
    {
        EXPECT_EQ (contentsOf (written), before) << what;
        EXPECT_TRUE (doc.file->isModified()) << what;
        EXPECT_EQ (doc.file->getFilePath(), pathBefore) << what;
        EXPECT_EQ (doc.file->getInfo(), infoBefore) << what;
        EXPECT_EQ (temp.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0) << what;
    };

    struct Case { const char* name; VAudioFileInfo format; };
    for (const auto& c : { Case { "ALAC", VAudioFileInfo::make (codecALAC, formatM4A, 44100, 2, 16) },
                           Case { "PCM into raw", VAudioFileInfo::make (codecPCM, formatRawPCM, 44100, 2, 16) },
                           Case { "32-bit AIFF", VAudioFileInfo::make (codecPCM, formatAIFF, 44100, 2, 32) },
                           Case { "MP3 at an odd bit rate", VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 16, 100000) } })
    {
        // An existing file under the name the format is written to.
        const juce::File written (VAudioFormatManager().getPathToWrite (target.getFullPathName(), c.format.format));
        ASSERT_TRUE (written == target || target.copyFileTo (written)) << c.name;
        const int boxesBefore = boxes.getTitles().size();
        ASSERT_TRUE (doc.saveAs (target, c.format));
        expectUntouched (c.name, written);
        pumpMessages (20);
        EXPECT_GT (boxes.getTitles().size(), boxesBefore) << c.name;
        EXPECT_TRUE (boxes.getTitles().contains ("Error")) << c.name;
    }

    // The disk fills up mid-way: files may not grow past 64 KB for a while.
    {
        bool finished = false;
        {
            const FileSizeLimit diskFull (65536);
            ASSERT_TRUE (diskFull.isActive());
            finished = doc.saveAs (target, VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16));
        }
        ASSERT_TRUE (finished);
        expectUntouched ("disk full", target);
    }

    // A folder that does not exist.
    doc.file->saveAs (temp["missing"].getChildFile ("x.wav").getFullPathName(), VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16), conversionQualityHigh, ditherOff);
    ASSERT_TRUE (waitForActions (*doc.file));
    expectUntouched ("missing folder", target);
    EXPECT_FALSE (temp["missing"].exists());
}

// Save writes a document back under its own name only in the format that name promises and only
// when that format is written: MP2, Windows Media and raw data are only read, and MPEG audio whose
// layer differs from its name's (layer III in an ".mp2", MP3 frames in a ".pcm") would be written
// as another format under that name; audio of no format of ours (Ogg Opus) has no writer at all.
// The file stays byte for byte, and the box says why and where to go instead.
TEST (VSaveAction, SaveNeverWritesAnotherFormatUnderTheDocumentsName)
{
    RecordedBoxes boxes;
    TempFolder temp;
    struct Case { const char* name; std::function<bool (const juce::File&)> make; VAudioFileInfo given; int format; const char* reason; };
    const Case cases[] = {
        { "song.mp2", [] (auto& f) { return makeWithFfmpeg (f, 1.0, 44100, 2, { "-c:a", "mp2", "-b:a", "192k" }); }, {}, formatMP2,
          "files of its format (.mp2) are read but not written" },
        { "song.wma", [] (auto& f) { return makeWithFfmpeg (f, 1.0, 44100, 2, { "-c:a", "wmav2" }); }, {}, formatWMA,
          "files of its format (.wma) are read but not written" },
        { "data.pcm", [] (auto& f) { return writeSineWav (f, 44100, 2, 16, 20000); }, rawImportRecord (44100, 2, 16, 44), formatRawPCM,
          "files of its format (.pcm) are read but not written" },
        { "layer3.mp2", [] (auto& f) { return makeWithFfmpeg (f, 1.0, 44100, 2, { "-f", "mp3", "-c:a", "libmp3lame" }); }, {}, formatMP3,
          "its extension names another format than its audio's (.mp3)" },
        { "mpeg.pcm", [] (auto& f) { return makeWithFfmpeg (f, 1.0, 44100, 2, { "-f", "mp3", "-c:a", "libmp3lame" }); }, {}, formatMP3,
          "its extension names another format than its audio's (.mp3)" },
        // Ogg Opus, which only libsndfile reads: under a name of a written format and under its own.
        { "opus.ogg", [] (auto& f) { return makeWithFfmpeg (f, 1.0, 48000, 2, { "-f", "ogg", "-c:a", "libopus" }); }, {}, formatNone,
          "its audio is in a format that is read but not written" },
        { "voice.opus", [] (auto& f) { return makeWithFfmpeg (f, 1.0, 48000, 2, { "-c:a", "libopus" }); }, {}, formatNone,
          "its audio is in a format that is read but not written" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = temp[c.name];
        ASSERT_TRUE (c.make (path));
        VAudioFile file (path.getFullPathName());
        file.setInfo (c.given);
        file.load();
        ASSERT_TRUE (waitForActions (file));
        ASSERT_EQ (file.getStatus(), statusReady);
        ASSERT_EQ (file.getInfo().format, c.format);
        file.removeRange ({ 1000, 2000 });
        ASSERT_TRUE (waitForActions (file));
        ASSERT_TRUE (file.isModified());

        const auto before = contentsOf (path);
        const auto infoBefore = file.getInfo();
        const int boxesBefore = boxes.getTitles().size();
        ASSERT_TRUE (file.save (false));
        ASSERT_TRUE (waitForActions (file));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return boxes.getTitles().size() > boxesBefore; }));

        EXPECT_EQ (contentsOf (path), before);
        EXPECT_TRUE (file.isModified());
        EXPECT_EQ (file.getInfo(), infoBefore);
        EXPECT_EQ (file.getFilePath(), path.getFullPathName());
        EXPECT_EQ (temp.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0);
        const juce::ScopedLock sl (boxes.lock);
        EXPECT_EQ (boxes.titles[boxesBefore], "Error");
        EXPECT_EQ (boxes.texts[boxesBefore], "The file \"" + juce::String (c.name) + "\" cannot be saved: " + c.reason
                                                 + (! juce::String (c.reason).startsWith ("its extension") ? ". Use File > Export... to save the audio in another format."
                                                                                                 : ". Use File > Export... to save it under another name."));
    }
}

TEST (VSaveAction, StoppedSaveKeepsTheTarget)
{
    TempFolder temp;
    SineDocument doc (temp["source.wav"], 2, 44100, 44100 * 60);
    ASSERT_TRUE (doc.ok);
    const auto target = temp["source.flac"];
    ASSERT_TRUE (doc.saveAs (target, VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 16)));
    const auto before = contentsOf (target);

    // A save over the document's own file, stopped as soon as it runs.
    doc.file->saveAs ({}, VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 24), conversionQualityHigh, ditherOff);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return doc.file->getStatus() == statusBusy; }));
    doc.file->cancelAllActions();
    ASSERT_TRUE (waitForActions (*doc.file));
    EXPECT_EQ (contentsOf (target), before);
    EXPECT_EQ (doc.file->getInfo().format, formatFLAC);
    EXPECT_EQ (doc.file->getInfo().bitsPerSample, 16);
    EXPECT_EQ (temp.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0);
}

// The child half of the kill test: saves the document over its own file again and again until it
// is killed. Runs only when the parent starts it.
TEST (VSaveActionKill, Child)
{
    const auto* path = std::getenv ("KLANGORN_SAVE_KILL_TARGET");
    if (path == nullptr)
        GTEST_SKIP() << "runs as the child of TargetSurvivesSigkill";

    VAudioFile file (juce::String::fromUTF8 (path));
    file.load();
    ASSERT_TRUE (waitForActions (file));
    std::printf ("loaded\n");
    std::fflush (stdout);
    for (;;)
    {
        file.save (false);
        waitForActionsQuietly (file, 60000);
    }
}

TEST (VSaveActionKill, TargetSurvivesSigkill)
{
    TempFolder temp;
    const auto target = temp["target.wav"];
    const juce::int64 frames = 44100 * 20;
    ASSERT_TRUE (writeSineWav (target, 44100, 2, 16, frames));
    const auto original = contentsOf (target);
    const auto originalAudio = decodeWav (target);

    auto childCommand = klangorn::test::commandForThisExecutable();
    childCommand.add ("--gtest_filter=VSaveActionKill.Child");
    juce::Random random (1234);
    int completeSaves = 0;
    for (int round = 0; round < 12; ++round)
    {
        // The child's private home goes into our temporary folder: a killed child cannot remove it.
        const auto childTemp = temp["child"];
        childTemp.createDirectory();
        const juce::String previousTmp (std::getenv ("TMPDIR") != nullptr ? std::getenv ("TMPDIR") : "");
        setenv ("KLANGORN_SAVE_KILL_TARGET", target.getFullPathName().toRawUTF8(), 1);
        setenv ("TMPDIR", childTemp.getFullPathName().toRawUTF8(), 1);
        juce::ChildProcess child;
        const bool started = child.start (childCommand);
        unsetenv ("KLANGORN_SAVE_KILL_TARGET");
        if (previousTmp.isEmpty())
            unsetenv ("TMPDIR");
        else
            setenv ("TMPDIR", previousTmp.toRawUTF8(), 1);
        ASSERT_TRUE (started);

        // Kill at a random moment after the document has loaded: mid-write, mid-rename or between saves.
        char line[64] = {};
        child.readProcessOutput (line, sizeof (line) - 1);
        juce::Thread::sleep (random.nextInt (400));
        ASSERT_TRUE (child.kill()); // SIGKILL
        child.waitForProcessToFinish (10000);

        // The target is the original or a complete save of the same audio, never anything else.
        const auto now = contentsOf (target);
        if (now != original)
        {
            VAudioFileInfo info;
            VAudioFileTags tags;
            auto reader = VAudioFormatManager().createReaderFor (target.getFullPathName(), info, tags);
            ASSERT_NE (reader, nullptr) << "round " << round;
            ASSERT_EQ (info.lengthInSamples, frames) << "round " << round;
            const auto saved = decodeWav (target);
            ASSERT_EQ (saved.getNumSamples(), originalAudio.getNumSamples());
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < (int) frames; ++i)
                    ASSERT_EQ (saved.getSample (c, i), originalAudio.getSample (c, i)) << "round " << round << " frame " << i;
            ++completeSaves;
        }
        // Stale hidden temporary files of the killed saves may remain; the target is what counts.
        for (const auto& stale : temp.getFile().findChildFiles (juce::File::findFiles, false, ".*"))
            stale.deleteFile();
    }
    // The kills are to hit both sides: some after a complete save (the content differs by its
    // header: JUCE writes a fresh one), so the check above ran.
    std::printf ("%d of 12 kills came after a complete save\n", completeSaves);
}

TEST (VSaveAction, ReadOnlyFolderLeavesTheTarget)
{
    RecordedBoxes boxes;
    TempFolder temp;
    SineDocument doc (temp["source.wav"], 1, 44100, 10000);
    ASSERT_TRUE (doc.ok);
    const auto folder = temp["locked"];
    ASSERT_TRUE (folder.createDirectory());
    const auto target = folder.getChildFile ("target.wav");
    ASSERT_TRUE (writeSineWav (target, 22050, 2, 16, 300));
    const auto before = contentsOf (target);

    // An immutable folder takes no new entries, even from root (who ignores the mode bits).
    ASSERT_TRUE (runTool ({ "chattr", "+i", folder.getFullPathName() }));
    const bool finished = doc.saveAs (target, VAudioFileInfo::make (codecPCM, formatWAV, 44100, 1, 16));
    runTool ({ "chattr", "-i", folder.getFullPathName() });
    ASSERT_TRUE (finished);

    EXPECT_EQ (contentsOf (target), before);
    EXPECT_EQ (doc.file->getFilePath(), temp["source.wav"].getFullPathName());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    pumpMessages (20);
    EXPECT_TRUE (boxes.getTitles().contains ("Error"));
}

TEST (VSaveAction, DocumentOverloadsOfTheFormatManager)
{
    TempFolder temp;
    const auto path = temp["song.mp3"];
    ASSERT_TRUE (makeWithFfmpeg (path, 0.5, 44100, 1, { "-c:a", "libmp3lame", "-metadata", "title=abc" }));
    VAudioFile file (path.getFullPathName());
    const VAudioFormatManager formats;

    auto reader = formats.createReaderFor (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (file.getInfo().format, formatMP3);
    EXPECT_EQ (file.getTags().title, "abc");

    // loadTags replaces all three, also by empty texts.
    file.setTags ({ "x", "y", "z" });
    formats.loadTags (file);
    EXPECT_EQ (file.getTags(), (VAudioFileTags { "abc", "", "" }));
    formats.writeTags (path.getFullPathName(), {});
    formats.loadTags (file);
    EXPECT_EQ (file.getTags(), VAudioFileTags {});

    // An empty path writes to the document's own file, with its tags.
    VAudioFile wavDocument (temp["own.wav"].getFullPathName());
    wavDocument.setTags ({ "own title", "", "" });
    auto writer = formats.createWriterFor (wavDocument, VAudioFileInfo::make (codecPCM, formatWAV, 44100, 1, 16), {});
    ASSERT_NE (writer, nullptr);
    writer.reset();
    VAudioFileInfo info;
    VAudioFileTags tags;
    ASSERT_NE (formats.createReaderFor (temp["own.wav"].getFullPathName(), info, tags), nullptr);
    EXPECT_EQ (tags.title, "own title");
    EXPECT_EQ (info.lengthInSamples, 0);
}

TEST (VSaveAction, ReplacedFileKeepsItsPermissions)
{
    TempFolder temp;
    SineDocument doc (temp["source.wav"], 1, 44100, 1000);
    ASSERT_TRUE (doc.ok);
    const auto target = temp["shared.wav"];
    ASSERT_TRUE (writeSineWav (target, 44100, 1, 16, 10));
    ASSERT_EQ (chmod (target.getFullPathName().toRawUTF8(), 0640), 0);

    ASSERT_TRUE (doc.saveAs (target, VAudioFileInfo::make (codecPCM, formatWAV, 44100, 1, 24)));
    struct stat status {};
    ASSERT_EQ (stat (target.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ (status.st_mode & 07777, 0640u);
    EXPECT_EQ (decodeWav (target).getNumSamples(), 1000);
}

namespace
{
/** The program's Chinese texts while it lives. */
struct ScopedChineseTexts
{
    ScopedChineseTexts()
    {
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
            juce::File (KLANGORN_SOURCE_DIR).getSiblingFile ("resources").getChildFile ("localizedString_cn.txt"), false));
    }
    ~ScopedChineseTexts() { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};

/** A save whose finished temporary file cannot take the target's place (the rename fails). */
struct UnplacedSave : VSaveAction
{
    using VSaveAction::VSaveAction;
    bool placeFile (const juce::File&, const juce::File&) override { return false; }
};

juce::String linkText (const juce::File& link)
{
    char text[4096];
    const auto length = ::readlink (link.getFullPathName().toRawUTF8(), text, sizeof (text));
    return length > 0 ? juce::String::fromUTF8 (text, (int) length) : juce::String();
}

bool makeLink (const juce::File& link, const juce::String& text)
{
    return link.getParentDirectory().createDirectory() && ::symlink (text.toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
}
} // namespace

// The two failures of placing a written file come in the user's language with the file named.
TEST (VSaveAction, PlacingFailuresAreTranslatedWithTheFileNamed)
{
    TempFolder temp;
    SineDocument doc (temp["source.wav"], 1, 44100, 1000);
    ASSERT_TRUE (doc.ok);
    ASSERT_TRUE (writeSineWav (temp["taken.wav"], 44100, 1, 16, 10));
    const auto format = VAudioFileInfo::make (codecPCM, formatWAV, 44100, 1, 16);
    juce::StringArray messages;
    doc.file->setErrorHandler ([&messages] (const juce::String&, const juce::String& message) { messages.add (message); });

    const ScopedChineseTexts chinese;
    const struct { const char* what; std::function<void()> start; const char* says; } cases[] = {
        { "save", [&] { doc.file->addAction (std::make_unique<UnplacedSave> (doc.file.get(), format, temp["saved.wav"].getFullPathName())); },
          "无法替换文件 \"saved.wav\"。请检查文件夹是否可写。" },
        { "export", [&] { doc.file->exportTo (temp["taken.wav"].getFullPathName(), format, conversionQualityHigh, ditherOff); },
          "无法写入文件 \"taken.wav\"：已有同名文件，或文件夹不可写。" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        messages.clear();
        c.start();
        // The failure is told before the action stops counting as pending.
        ASSERT_TRUE (waitForActions (*doc.file));
        ASSERT_EQ (messages.size(), 1);
        EXPECT_EQ (messages[0], juce::String::fromUTF8 (c.says));
    }
}

// A save through symbolic links writes the file they lead to, in place, and keeps every link:
// an absolute or a relative link, a chain of them, a link whose file does not exist yet; the
// document keeps the name it was saved under, the replaced file its permissions.
TEST (VSaveAction, SaveThroughLinksWritesTheFileTheyLeadToAndKeepsTheLinks)
{
    struct Link { const char* path; const char* text; };
    const struct
    {
        const char* name;
        std::vector<Link> links;    // "@" in a text stands for the test folder
        const char* written;        // the file the links lead to
        bool writtenExists;
        const char* savedAs;        // empty: the document opened through the first link is saved in place
    } cases[] = {
        { "in place through a relative link", { { "link.wav", "real/take.wav" } }, "real/take.wav", true, "" },
        { "Save As onto an absolute link", { { "link.wav", "@/real/take.wav" } }, "real/take.wav", true, "link.wav" },
        { "a chain of relative links", { { "a.wav", "sub/b.wav" }, { "sub/b.wav", "../real/take.wav" } }, "real/take.wav", true, "a.wav" },
        { "a dangling link", { { "link.wav", "real/new.wav" } }, "real/new.wav", false, "link.wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder temp;
        const auto written = temp[c.written];
        const bool inPlace = juce::String (c.savedAs).isEmpty();
        ASSERT_TRUE (written.getParentDirectory().createDirectory());
        if (c.writtenExists)
        {
            ASSERT_TRUE (writeSineWav (written, 44100, 1, 16, inPlace ? 5000 : 10));
            ASSERT_EQ (chmod (written.getFullPathName().toRawUTF8(), 0640), 0);
        }
        for (const auto& link : c.links)
            ASSERT_TRUE (makeLink (temp[link.path], juce::String (link.text).replace ("@", temp.getFile().getFullPathName())));

        const auto firstLink = temp[c.links.front().path];
        juce::File savedAs;
        std::unique_ptr<SineDocument> source;
        std::unique_ptr<VAudioFile> opened;
        VAudioFile* document = nullptr;
        juce::int64 expectedFrames = 0;
        if (inPlace)
        {
            // Opened through the link, shortened, saved to its own path.
            opened = std::make_unique<VAudioFile> (firstLink.getFullPathName());
            opened->load();
            ASSERT_TRUE (waitForActions (*opened));
            opened->removeRange ({ 0, 1000 });
            ASSERT_TRUE (waitForActions (*opened));
            ASSERT_TRUE (opened->save (false));
            ASSERT_TRUE (waitForActions (*opened));
            document = opened.get();
            savedAs = firstLink;
            expectedFrames = 4000;
        }
        else
        {
            source = std::make_unique<SineDocument> (temp["source.wav"], 1, 44100, 3000);
            ASSERT_TRUE (source->ok);
            savedAs = temp[c.savedAs];
            ASSERT_TRUE (source->saveAs (savedAs, VAudioFileInfo::make (codecPCM, formatWAV, 44100, 1, 24)));
            document = source->file.get();
            expectedFrames = 3000;
        }

        EXPECT_EQ (decodeWav (written).getNumSamples(), expectedFrames);
        EXPECT_FALSE (document->isModified());
        EXPECT_EQ (document->getFilePath(), savedAs.getFullPathName());
        for (const auto& link : c.links)
            EXPECT_EQ (linkText (temp[link.path]), juce::String (link.text).replace ("@", temp.getFile().getFullPathName())) << link.path;
        if (c.writtenExists)
        {
            struct stat status {};
            ASSERT_EQ (stat (written.getFullPathName().toRawUTF8(), &status), 0);
            EXPECT_EQ (status.st_mode & 07777, 0640u);
        }
        // No temporary file left beside the links or the file.
        for (const auto& folder : { temp.getFile(), written.getParentDirectory() })
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0) << folder.getFullPathName();
    }
}

// A link to a file that cannot be written, or a loop of links, is refused with a message that
// says so; the links and the file stay as they were.
TEST (VSaveAction, SaveThroughALinkToAReadOnlyFileOrALoopIsRefused)
{
    TempFolder temp;
    SineDocument doc (temp["source.wav"], 1, 44100, 1000);
    ASSERT_TRUE (doc.ok);
    juce::StringArray messages;
    doc.file->setErrorHandler ([&messages] (const juce::String&, const juce::String& message) { messages.add (message); });
    const auto refusal = [&] (const char* savedAs)
    {
        messages.clear();
        const bool finished = doc.saveAs (temp[savedAs], VAudioFileInfo::make (codecPCM, formatWAV, 44100, 1, 16));
        EXPECT_EQ (doc.file->getFilePath(), temp["source.wav"].getFullPathName()) << savedAs;
        return finished && messages.size() == 1 ? messages[0] : "finished " + juce::String ((int) finished) + ", " + messages.joinIntoString (" | ");
    };

    ASSERT_TRUE (makeLink (temp["loop-a.wav"], "loop-b.wav"));
    ASSERT_TRUE (makeLink (temp["loop-b.wav"], "loop-a.wav"));
    EXPECT_EQ (refusal ("loop-a.wav"), "The file \"loop-a.wav\" cannot be saved: the path names no file.");
    EXPECT_EQ (linkText (temp["loop-a.wav"]), "loop-b.wav");

    const auto locked = temp["locked/take.wav"];
    ASSERT_TRUE (locked.getParentDirectory().createDirectory());
    ASSERT_TRUE (writeSineWav (locked, 44100, 1, 16, 10));
    const auto before = contentsOf (locked);
    // Root writes a file whatever its mode: only an immutable one is read-only to it.
    ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0444), 0);
    struct Immutable
    {
        explicit Immutable (const juce::File& f) : file (f), set (::geteuid() == 0 && runTool ({ "chattr", "+i", f.getFullPathName() })) {}
        ~Immutable() { if (set) runTool ({ "chattr", "-i", file.getFullPathName() }); }
        juce::File file;
        bool set;
    } immutable (locked);
    if (::geteuid() == 0 && ! immutable.set)
        GTEST_SKIP() << "chattr +i is not possible here";
    std::unique_ptr<char, decltype (&std::free)> physical (::realpath (locked.getFullPathName().toRawUTF8(), nullptr), &std::free);
    ASSERT_NE (physical, nullptr);
    ASSERT_TRUE (makeLink (temp["link.wav"], "locked/take.wav"));

    EXPECT_EQ (refusal ("link.wav"), "The file \"link.wav\" links to \"" + juce::String::fromUTF8 (physical.get()) + "\", which is read-only.");
    EXPECT_EQ (contentsOf (locked), before);
    EXPECT_EQ (linkText (temp["link.wav"]), "locked/take.wav");
    EXPECT_EQ (locked.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}
