// Files written by other programs (sox, ffmpeg, flac, lame), read as a user opens them and judged
// by what ffprobe and ffmpeg make of the same file.
#include "AudioFixtures.h"
#include "KlangornTestSupport.h"

#include "document/VAudioFile.h"
#include "document/actions/VSaveAction.h"
#include "document/formats/VAudioFileIO.h"
#include "document/formats/VAudioFormatManager.h"
#include "document/formats/VMpegAudioFrames.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace klangorn::test;

namespace
{
juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }

bool shell (const juce::String& command) { return runTool ({ "sh", "-c", command }); }

juce::String toolOutput (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return {};
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return output;
}

struct PeerView
{
    int sampleRate = 0, channels = 0;
    juce::int64 frames = 0;
    std::vector<float> samples; // interleaved, as ffmpeg decodes the file
    VAudioFileTags tags;
};

/** What ffprobe reports of the first audio stream and what ffmpeg decodes from it. */
PeerView peerView (const juce::File& file, const juce::File& scratch)
{
    PeerView view;
    const auto probe = juce::StringArray::fromLines (toolOutput ({ "ffprobe", "-v", "error", "-select_streams", "a:0",
                                                                   "-show_entries", "stream=sample_rate,channels:format_tags=title,artist,album:stream_tags=title,artist,album",
                                                                   "-of", "default=noprint_wrappers=1", file.getFullPathName() }));
    for (const auto& line : probe)
    {
        const auto key = line.upToFirstOccurrenceOf ("=", false, false).fromLastOccurrenceOf (":", false, false).toLowerCase();
        const auto value = line.fromFirstOccurrenceOf ("=", false, false);
        if (key == "sample_rate") view.sampleRate = value.getIntValue();
        if (key == "channels")    view.channels = value.getIntValue();
        if (key == "title")       view.tags.title = value;
        if (key == "artist")      view.tags.artist = value;
        if (key == "album")       view.tags.album = value;
    }

    if (view.channels > 0 && runTool ({ "ffmpeg", "-v", "error", "-y", "-i", file.getFullPathName(), "-map", "0:a:0",
                                        "-f", "f32le", "-acodec", "pcm_f32le", scratch.getFullPathName() }))
    {
        juce::MemoryBlock raw;
        scratch.loadFileAsData (raw);
        view.samples.resize (raw.getSize() / sizeof (float));
        std::memcpy (view.samples.data(), raw.getData(), view.samples.size() * sizeof (float));
        view.frames = (juce::int64) view.samples.size() / view.channels;
    }
    return view;
}

/** The best normalised correlation of channel 0 over the shared length, at a lag of up to maxLag
    frames (a lossy decoder's output may start some frames later than another's). */
double alignedCorrelation (const juce::AudioBuffer<float>& ours, const PeerView& peer, int maxLag)
{
    const auto peerSample = [&peer] (juce::int64 frame) { return (double) peer.samples[(size_t) (frame * peer.channels)]; };
    const auto correlationAt = [&] (int lag, juce::int64 from, juce::int64 count) {
        double sum = 0, ourEnergy = 0, peerEnergy = 0;
        for (auto i = from; i < from + count; ++i)
        {
            const auto j = i + lag;
            if (i < 0 || j < 0 || i >= ours.getNumSamples() || j >= peer.frames)
                continue;
            const double a = ours.getSample (0, (int) i), b = peerSample (j);
            sum += a * b;
            ourEnergy += a * a;
            peerEnergy += b * b;
        }
        return ourEnergy > 0 && peerEnergy > 0 ? sum / std::sqrt (ourEnergy * peerEnergy) : 0.0;
    };

    // The lag from a window near the start, then the correlation over everything.
    int bestLag = 0;
    double best = -2;
    for (int lag = -maxLag; lag <= 64; ++lag)
        if (const auto c = correlationAt (lag, maxLag, 4096); c > best)
            best = c, bestLag = lag;
    return correlationAt (bestLag, 0, juce::jmax ((juce::int64) ours.getNumSamples(), peer.frames));
}

/** sox arguments for a test signal: a different sweep on each channel, at 0.9 of full scale. */
juce::String sweepSignal (int sampleRate, int channels, double seconds)
{
    const int top = juce::jmin (4000, sampleRate * 2 / 5);
    juce::String synth = "synth " + juce::String (seconds);
    for (int c = 0; c < channels; ++c)
        synth << " sine " << (100 + 70 * c) << "-" << (top - 150 * c);
    return "-r " + juce::String (sampleRate) + " -c " + juce::String (channels) + " -n -b 24 -e signed-integer %SOURCE% "
         + synth + " gain -n -0.9";
}

/** Makes the file by the command from a signal (sox arguments as sweepSignal gives them) written
    beside it; %SOURCE% in the command is that signal's 24-bit WAV, %OUT% the file. */
bool makeFromSignal (const juce::File& file, const juce::String& signal, const char* command)
{
    const auto source = file.getSiblingFile (file.getFileName() + ".source.wav");
    return shell ("sox " + signal.replace ("%SOURCE%", quoted (source)))
        && shell (juce::String (command).replace ("%SOURCE%", quoted (source)).replace ("%OUT%", quoted (file)));
}

bool makeFromSweep (const juce::File& file, int sampleRate, int channels, double seconds, const char* command)
{
    return makeFromSignal (file, sweepSignal (sampleRate, channels, seconds), command);
}

enum class Match { exact, lossy };

struct Case
{
    const char* name;    // file name: its extension chooses the reader
    int sampleRate, channels;
    const char* command; // %SOURCE% is a 24-bit WAV of the test signal, %OUT% the file to make
    Match match;
    int lengthSlack;     // frames our length may differ from ffmpeg's decode (lossy codecs' padding)
};
} // namespace

TEST (VPeerFileConformance, FilesFromOtherProgramsReadAsFfmpegReadsThem)
{
    TempFolder temp;
    const Case cases[] = {
        { "sox16.wav", 44100, 2, "sox %SOURCE% -b 16 %OUT%", Match::exact, 0 },
        { "sox24-6ch.wav", 48000, 6, "sox %SOURCE% -b 24 %OUT%", Match::exact, 0 },
        { "sox32int.wav", 44100, 1, "sox %SOURCE% -b 32 -e signed-integer %OUT%", Match::exact, 0 },
        { "sox32float.wav", 96000, 2, "sox %SOURCE% -b 32 -e floating-point %OUT%", Match::exact, 0 },
        { "sox64float.wav", 44100, 2, "sox %SOURCE% -b 64 -e floating-point %OUT%", Match::exact, 0 },
        // A "JUNK" chunk before "fmt ", kept free for an RF64 header.
        { "junk-first.wav", 44100, 2, "ffmpeg -v error -y -i %SOURCE% -c:a pcm_s16le -rf64 auto %OUT%", Match::exact, 0 },
        // INFO entries of odd length with their pad byte: "Ten chars!" and "Art" take 11 and 3 bytes.
        { "odd-info.wav", 44100, 2, "ffmpeg -v error -y -i %SOURCE% -c:a pcm_s16le -metadata title='Ten chars!' "
                                    "-metadata artist=Art -metadata album='An album' %OUT%", Match::exact, 0 },
        // Written to a pipe: the RIFF and data sizes stay 0xFFFFFFFF.
        { "streamed.wav", 44100, 2, "ffmpeg -v error -i %SOURCE% -c:a pcm_s16le -f wav - > %OUT%", Match::exact, 0 },
        { "streamed-f64.wav", 44100, 1, "ffmpeg -v error -i %SOURCE% -c:a pcm_f64le -f wav - > %OUT%", Match::exact, 0 },
        { "sox.aiff", 44100, 2, "sox %SOURCE% -b 16 %OUT%", Match::exact, 0 },
        { "sox24.aifc", 48000, 1, "sox %SOURCE% -b 24 %OUT%", Match::exact, 0 },
        { "flac16.flac", 44100, 2, "sox %SOURCE% -b 16 %OUT%.wav && flac -s -f -T TITLE=Flac -T ARTIST=Someone -o %OUT% %OUT%.wav", Match::exact, 0 },
        { "flac24-6ch.flac", 48000, 6, "flac -s -f -o %OUT% %SOURCE%", Match::exact, 0 },
        { "vorbis.ogg", 44100, 2, "ffmpeg -v error -y -i %SOURCE% -c:a libvorbis -metadata title=Ogg %OUT%", Match::lossy, 0 },
        { "vorbis-6ch.ogg", 48000, 6, "ffmpeg -v error -y -i %SOURCE% -c:a libvorbis %OUT%", Match::lossy, 0 },
        // Every MPEG version's rates: MPEG-1 (32000 to 48000), MPEG-2 (16000 to 24000) and MPEG-2.5
        // (8000 to 12000), constant and variable bit rate, mono and stereo, from lame and ffmpeg.
        { "lame-cbr-8000.mp3", 8000, 1, "lame --quiet -b 32 %SOURCE% %OUT%", Match::lossy, 0 },
        { "lame-vbr-11025.mp3", 11025, 2, "lame --quiet -V 4 %SOURCE% %OUT%", Match::lossy, 0 },
        { "ffmpeg-cbr-12000.mp3", 12000, 2, "ffmpeg -v error -y -i %SOURCE% -c:a libmp3lame -b:a 48k %OUT%", Match::lossy, 0 },
        { "lame-vbr-16000.mp3", 16000, 1, "lame --quiet -V 2 --tt Lame --ta Someone --tl Album %SOURCE% %OUT%", Match::lossy, 0 },
        { "lame-cbr-22050.mp3", 22050, 2, "lame --quiet -b 64 %SOURCE% %OUT%", Match::lossy, 0 },
        { "ffmpeg-vbr-22050.mp3", 22050, 1, "ffmpeg -v error -y -i %SOURCE% -c:a libmp3lame -q:a 4 %OUT%", Match::lossy, 0 },
        { "ffmpeg-vbr-24000.mp3", 24000, 2, "ffmpeg -v error -y -i %SOURCE% -c:a libmp3lame -q:a 2 %OUT%", Match::lossy, 0 },
        { "lame-cbr-32000.mp3", 32000, 1, "lame --quiet -b 96 %SOURCE% %OUT%", Match::lossy, 0 },
        { "lame-vbr-44100.mp3", 44100, 2, "lame --quiet -V 2 %SOURCE% %OUT%", Match::lossy, 0 },
        { "ffmpeg-cbr-48000.mp3", 48000, 1, "ffmpeg -v error -y -i %SOURCE% -c:a libmp3lame -b:a 128k %OUT%", Match::lossy, 0 },
        { "ffmpeg.wma", 44100, 2, "ffmpeg -v error -y -i %SOURCE% -c:a wmav2 %OUT%", Match::lossy, 2048 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp[c.name];
        ASSERT_TRUE (makeFromSweep (file, c.sampleRate, c.channels, 2.0, c.command));

        const auto peer = peerView (file, temp["decoded.f32"]);
        ASSERT_EQ (peer.sampleRate, c.sampleRate);
        ASSERT_EQ (peer.channels, c.channels);
        ASSERT_GT (peer.frames, 0);

        VAudioFileInfo info;
        VAudioFileTags tags;
        auto reader = VAudioFileIO::createReader (file.getFullPathName(), info, tags);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (info.sampleRate, peer.sampleRate);
        EXPECT_EQ (info.numChannels, peer.channels);
        EXPECT_NEAR ((double) info.lengthInSamples, (double) peer.frames, c.lengthSlack);
        EXPECT_EQ (tags, peer.tags);

        const auto length = (int) juce::jmin (info.lengthInSamples, (juce::int64) 10 * c.sampleRate);
        juce::AudioBuffer<float> ours (info.numChannels, length);
        ours.clear();
        reader->read (&ours, 0, length, 0, true, true);

        if (c.match == Match::exact)
        {
            int differing = 0;
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < juce::jmin ((juce::int64) length, peer.frames); ++i)
                    differing += ours.getSample (ch, i) != peer.samples[(size_t) i * (size_t) c.channels + (size_t) ch] ? 1 : 0;
            EXPECT_EQ (differing, 0);
        }
        else
        {
            EXPECT_GT (alignedCorrelation (ours, peer, 2400), 0.99);
        }
    }
}

// An MP3 whose information frame states the encoder's delay and padding opens as ffmpeg decodes
// it: as many frames, each the same sample (within the two decoders' rounding), also when read
// from the middle. A stream without that frame ("lame -t") is decoded whole, by ffmpeg too.
TEST (VPeerFileConformance, Mp3OpensWithoutTheEncodersDelayAndPadding)
{
    TempFolder temp;
    struct Mp3Case { const char* name; int sampleRate, channels; const char* command; };
    const Mp3Case cases[] = {
        { "lame-standard.mp3", 44100, 1, "lame --quiet --preset standard %SOURCE% %OUT%" },
        { "lame-cbr.mp3", 44100, 2, "lame --quiet -b 128 %SOURCE% %OUT%" },
        { "lame-vbr-48000.mp3", 48000, 2, "lame --quiet -V 4 %SOURCE% %OUT%" },
        { "lame-mpeg2.mp3", 22050, 2, "lame --quiet -b 64 %SOURCE% %OUT%" },
        { "lame-mpeg25.mp3", 11025, 1, "lame --quiet -b 32 %SOURCE% %OUT%" },
        { "ffmpeg-cbr.mp3", 44100, 2, "ffmpeg -v error -y -i %SOURCE% -c:a libmp3lame -b:a 192k %OUT%" },
        { "ffmpeg-vbr.mp3", 32000, 1, "ffmpeg -v error -y -i %SOURCE% -c:a libmp3lame -q:a 3 %OUT%" },
        { "ffmpeg-mpeg2.mp3", 24000, 1, "ffmpeg -v error -y -i %SOURCE% -c:a libmp3lame -b:a 48k %OUT%" },
        { "lame-no-info-frame.mp3", 44100, 2, "lame --quiet -t -b 128 %SOURCE% %OUT%" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp[c.name];
        ASSERT_TRUE (makeFromSweep (file, c.sampleRate, c.channels, 5.0, c.command));
        const auto peer = peerView (file, temp["decoded.f32"]);
        ASSERT_EQ (peer.channels, c.channels);

        VAudioFileInfo info;
        VAudioFileTags tags;
        auto reader = VAudioFileIO::createReader (file.getFullPathName(), info, tags);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (info.format, formatMP3);
        ASSERT_EQ (info.lengthInSamples, peer.frames);

        const auto length = (int) info.lengthInSamples;
        juce::AudioBuffer<float> ours (c.channels, length);
        ASSERT_TRUE (reader->read (&ours, 0, length, 0, true, true));
        const auto largestDifference = [&] (const juce::AudioBuffer<float>& buffer, int from) {
            float largest = 0;
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    largest = std::max (largest, std::abs (buffer.getSample (ch, i) - peer.samples[(size_t) (from + i) * (size_t) c.channels + (size_t) ch]));
            return largest;
        };
        // The decoders agree within 1e-4 but for the short blocks where the sweep stops, where they
        // differ by up to 5e-3; a shift by a single sample differs by 0.3 and more.
        constexpr float rounding = 0.01f;
        EXPECT_LT (largestDifference (ours, 0), rounding);

        // A later read, at a frame inside an MPEG frame, starts on the same sample.
        for (int from : { length / 3 + 77, length - 3000 })
        {
            auto again = VAudioFileIO::createReader (file.getFullPathName(), info, tags);
            ASSERT_NE (again, nullptr);
            juce::AudioBuffer<float> part (c.channels, 2000);
            ASSERT_TRUE (again->read (&part, 0, 2000, from, true, true));
            EXPECT_LT (largestDifference (part, from), rounding) << "from " << from;
        }
    }
}

// Saves judged by the tools users trust: a file made by sox at 0.99 of full scale, opened and
// saved unedited at its own depth, decodes in ffmpeg to the same samples as the original, passes
// "flac -t", and sox and ffprobe report its rate, channels and length.
TEST (VPeerFileConformance, UneditedSavesReproduceTheSamplesForOtherPrograms)
{
    TempFolder temp;
    struct Case { const char* name; const char* soxEncoding; VAudioFileInfo format; };
    const Case cases[] = {
        { "s16.wav", "-b 16", VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 16) },
        { "s24.wav", "-b 24", VAudioFileInfo::make (codecPCM, formatWAV, 48000, 1, 24) },
        { "f32.wav", "-b 32 -e floating-point", VAudioFileInfo::make (codecPCM, formatWAV, 44100, 2, 32) },
        { "s16.aiff", "-b 16", VAudioFileInfo::make (codecPCM, formatAIFF, 44100, 2, 16) },
        { "s24.aiff", "-b 24", VAudioFileInfo::make (codecPCM, formatAIFF, 96000, 2, 24) },
        { "s16.flac", "-b 16", VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 16) },
        { "s24.flac", "-b 24", VAudioFileInfo::make (codecFLAC, formatFLAC, 48000, 6, 24) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto source = temp[juce::String ("source-") + c.name];
        const auto saved = temp[juce::String ("saved-") + c.name];
        ASSERT_TRUE (shell ("sox " + sweepSignal (c.format.sampleRate, c.format.numChannels, 1.0).replace ("-b 24 -e signed-integer", c.soxEncoding)
                                         .replace ("gain -n -0.9", "gain -n -0.09").replace ("%SOURCE%", quoted (source))));

        VAudioFile document (source.getFullPathName());
        document.load();
        ASSERT_TRUE (pumpMessagesUntil ([&document] { return ! document.hasPendingActions(); }));
        ASSERT_EQ (document.getStatus(), statusReady);
        document.saveAs (saved.getFullPathName(), c.format, conversionQualityHigh, ditherOff);
        ASSERT_TRUE (pumpMessagesUntil ([&document] { return ! document.hasPendingActions(); }));
        ASSERT_TRUE (saved.existsAsFile());

        const auto original = peerView (source, temp["original.f32"]);
        const auto peer = peerView (saved, temp["saved.f32"]);
        EXPECT_EQ (peer.sampleRate, c.format.sampleRate);
        EXPECT_EQ (peer.channels, c.format.numChannels);
        ASSERT_EQ (peer.frames, original.frames);
        EXPECT_TRUE (peer.samples == original.samples);

        const auto soxInfo = [&saved] (const char* option) { return toolOutput ({ "sox", "--i", option, saved.getFullPathName() }).trim(); };
        EXPECT_EQ (soxInfo ("-r"), juce::String (c.format.sampleRate));
        EXPECT_EQ (soxInfo ("-c"), juce::String (c.format.numChannels));
        EXPECT_EQ (soxInfo ("-s"), juce::String (original.frames));
        if (c.format.format == formatFLAC)
            EXPECT_TRUE (runTool ({ "flac", "-s", "-t", saved.getFullPathName() }));
    }
}

namespace
{
/** An MP3's audio frames as their headers state them, and the tag of its information frame. */
struct Mp3Rates
{
    std::vector<int> audio;   // bit/s of each frame after the information frame
    juce::String tag;         // "Xing", "Info", or empty without an information frame

    double mean() const
    {
        double sum = 0;
        for (auto rate : audio)
            sum += rate;
        return audio.empty() ? 0.0 : sum / (double) audio.size();
    }
    bool varies() const { return std::adjacent_find (audio.begin(), audio.end(), std::not_equal_to<>()) != audio.end(); }
};

Mp3Rates mp3Rates (const juce::File& file)
{
    Mp3Rates rates;
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    juce::MemoryInputStream stream (bytes, false);
    const auto first = VMpegAudioFrames::findFrames (stream);
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    if (VMpegAudioFrames::readInformationFrame (stream, first).present)
    {
        const auto* frame = reinterpret_cast<const char*> (data + first.position);
        const auto holds = [frame, &first] (const char* tag) {
            return std::search (frame, frame + first.header.length, tag, tag + 4) != frame + first.header.length;
        };
        rates.tag = holds ("Xing") ? "Xing" : (holds ("Info") ? "Info" : "?");
    }
    for (const auto& frame : VMpegAudioFrames::audioFrames (stream, first))
        rates.audio.push_back (VMpegAudioFrames::Header::parse (data + frame.position).bitRate);
    return rates;
}
// The index of the offered rate nearest a mean (the higher of two as near; they ascend).
int nearestOfferedIndex (const juce::Array<int>& offered, double mean)
{
    int best = 0;
    for (int i = 1; i < offered.size(); ++i)
        if (std::abs (offered[i] - mean) <= std::abs (offered[best] - mean))
            best = i;
    return best;
}

bool loadAndWait (VAudioFile& document)
{
    document.load();
    return pumpMessagesUntil ([&document] { return ! document.hasPendingActions(); }) && document.getStatus() == statusReady;
}

bool finishes (VAudioFile& document)
{
    return pumpMessagesUntil ([&document] { return ! document.hasPendingActions(); }, 60000);
}

struct RepeatedSaveCase
{
    const char* name;
    const char* command;   // as in makeFromSignal
    int sampleRate, channels;
    bool noise;            // noise-like material; otherwise a steady tone on each channel, which needs fewer bits
};

void PrintTo (const RepeatedSaveCase& c, std::ostream* os) { *os << c.name; }

class Mp3RepeatedSaves : public ::testing::TestWithParam<RepeatedSaveCase> {};
} // namespace

// A variable-rate MP3 opened, edited (a second cut out, or only its title changed) and saved in
// place four times in a row stays at the rate it had: the first save within 0.8 to 1.25 of the
// original mean, the later ones and what the export proposes within one offered step of the
// first. Save As and a batch export with the settings the export dialog proposes write alike.
TEST_P (Mp3RepeatedSaves, KeepTheRateTheFileHad)
{
    const auto& c = GetParam();
    TempFolder temp;
    const auto file = temp["programme.mp3"];
    const auto signal = "-R -r " + juce::String (c.sampleRate) + " -c " + juce::String (c.channels)
                      + " -n -b 24 -e signed-integer %SOURCE% synth 10 "
                      + (c.noise ? "pinknoise gain -8" : "triangle 220 triangle 330 gain -8");
    ASSERT_TRUE (makeFromSignal (file, signal, c.command));
    const auto offered = VAudioFormatManager().getPossibleBitRates (codecMP3, c.sampleRate);
    const auto step = [&offered] (double mean) { return nearestOfferedIndex (offered, mean); };
    const auto original = mp3Rates (file).mean();

    std::vector<double> saved;
    std::vector<int> proposed;
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE (round);
        VAudioFile document (file.getFullPathName());
        ASSERT_TRUE (loadAndWait (document));
        ASSERT_NE (document.getInfo().bitRateMode, VAudioFileInfo::constantBitRate);
        proposed.push_back (document.getInfo().bitRate);
        if (round % 2 == 0)
            document.removeRange ({ c.sampleRate, 2 * c.sampleRate });
        else
            document.changeTags ({ "Round " + juce::String (round), "", "" });
        ASSERT_TRUE (document.save (false));
        ASSERT_TRUE (finishes (document));
        ASSERT_FALSE (document.isModified());
        saved.push_back (mp3Rates (file).mean());
    }
    const auto rates = [&] {
        juce::String text;
        text << "original " << original / 1000 << ", saved";
        for (auto mean : saved)
            text << " " << mean / 1000;
        return text << " kbit/s";
    }();
    EXPECT_GE (saved[0], 0.8 * original) << rates;
    EXPECT_LE (saved[0], 1.25 * original) << rates;
    for (size_t i = 1; i < saved.size(); ++i)
        EXPECT_LE (std::abs (step (saved[i]) - step (saved[0])), 1) << rates;
    EXPECT_LE (std::abs (offered.indexOf (proposed.back()) - offered.indexOf (proposed.front())), 1) << rates;

    VAudioFile document (file.getFullPathName());
    ASSERT_TRUE (loadAndWait (document));
    const auto proposal = VAudioFileInfo::make (codecMP3, formatMP3, c.sampleRate, c.channels, 0, document.getInfo().bitRate,
                                                VAudioFileInfo::averageBitRate);
    const auto exported = temp["exported.mp3"], savedAs = temp["saved-as.mp3"];
    document.exportTo (exported.getFullPathName(), proposal, conversionQualityHigh, ditherOff);
    ASSERT_TRUE (finishes (document));
    document.saveAs (savedAs.getFullPathName(), proposal, conversionQualityHigh, ditherOff);
    ASSERT_TRUE (finishes (document));
    EXPECT_LE (std::abs (step (mp3Rates (exported).mean()) - step (saved.back())), 1) << "exported; " << rates;
    EXPECT_LE (std::abs (step (mp3Rates (savedAs).mean()) - step (saved.back())), 1) << "saved as; " << rates;
}

INSTANTIATE_TEST_SUITE_P (
    VPeerFileConformance, Mp3RepeatedSaves,
    ::testing::Values (RepeatedSaveCase { "lame-V0-tone-mono-48000", "lame --quiet -V 0 %SOURCE% %OUT%", 48000, 1, false },
                       RepeatedSaveCase { "lame-V0-noise-stereo-44100", "lame --quiet -V 0 %SOURCE% %OUT%", 44100, 2, true },
                       RepeatedSaveCase { "lame-V2-noise-stereo-48000", "lame --quiet -V 2 %SOURCE% %OUT%", 48000, 2, true },
                       RepeatedSaveCase { "lame-V2-tone-mono-32000", "lame --quiet -V 2 %SOURCE% %OUT%", 32000, 1, false },
                       RepeatedSaveCase { "lame-V6-tone-stereo-44100", "lame --quiet -V 6 %SOURCE% %OUT%", 44100, 2, false },
                       RepeatedSaveCase { "lame-V6-noise-mono-32000", "lame --quiet -V 6 %SOURCE% %OUT%", 32000, 1, true },
                       RepeatedSaveCase { "lame-abr128-tone-stereo-48000", "lame --quiet --abr 128 %SOURCE% %OUT%", 48000, 2, false },
                       RepeatedSaveCase { "lame-abr128-noise-mono-44100", "lame --quiet --abr 128 %SOURCE% %OUT%", 44100, 1, true },
                       RepeatedSaveCase { "ffmpeg-q2-tone-stereo-32000", "ffmpeg -v error -y -i %SOURCE% -c:a libmp3lame -q:a 2 %OUT%", 32000, 2, false },
                       RepeatedSaveCase { "ffmpeg-q2-tone-mono-44100", "ffmpeg -v error -y -i %SOURCE% -c:a libmp3lame -q:a 2 %OUT%", 44100, 1, false },
                       RepeatedSaveCase { "ffmpeg-q2-noise-mono-48000", "ffmpeg -v error -y -i %SOURCE% -c:a libmp3lame -q:a 2 %OUT%", 48000, 1, true },
                       RepeatedSaveCase { "ffmpeg-q2-noise-stereo-44100", "ffmpeg -v error -y -i %SOURCE% -c:a libmp3lame -q:a 2 %OUT%", 44100, 2, true }));

// An MP3 opened, edited (a second cut out, or only its title changed) and saved in place keeps
// how it was encoded: a constant stream its frames' rate, a variable or average one (frames that
// vary, or an information frame that says "Xing") a variable mode at about its mean (an average
// stream whose encoder's tag states its target at that target), whichever encoder wrote it. The information frame's own rate, which lame and ffmpeg choose to fit it,
// never counts.
TEST (VPeerFileConformance, Mp3SavedInPlaceKeepsItsBitRateModeAndMeanRate)
{
    TempFolder temp;
    enum Edit { cut, retitle };
    struct SaveCase
    {
        const char* name;
        int sampleRate, channels;
        const char* command;      // as in makeFromSignal; none: Klangorn's own export at `exported`
        bool variable;
        Edit edit;
        int target = 0;           // bit/s an average-rate encoder's tag states as its target
        VAudioFileInfo exported {};
    };
    const SaveCase cases[] = {
        { "lame-cbr-192.mp3", 44100, 2, "lame --quiet -b 192 %SOURCE% %OUT%", false, retitle },
        { "lame-cbr-64-32000.mp3", 32000, 1, "lame --quiet -b 64 %SOURCE% %OUT%", false, cut },
        { "lame-v2.mp3", 44100, 2, "lame --quiet -V 2 %SOURCE% %OUT%", true, retitle },
        { "lame-v4-mono.mp3", 44100, 1, "lame --quiet -V 4 %SOURCE% %OUT%", true, cut },
        { "lame-v2-22050.mp3", 22050, 2, "lame --quiet -V 2 %SOURCE% %OUT%", true, cut },
        { "lame-abr-160.mp3", 44100, 2, "lame --quiet --abr 160 %SOURCE% %OUT%", true, cut, 160000 },
        // Every frame at one rate, but the information frame says "Xing".
        { "lame-abr-held-128.mp3", 44100, 2, "lame --quiet --abr 128 -b 128 -B 128 -F %SOURCE% %OUT%", true, retitle, 128000 },
        // Frames that vary, without an information frame.
        { "lame-v2-untagged.mp3", 44100, 2, "lame --quiet -t -V 2 %SOURCE% %OUT%", true, retitle },
        { "ffmpeg-q2-48000.mp3", 48000, 2, "ffmpeg -v error -y -i %SOURCE% -c:a libmp3lame -q:a 2 %OUT%", true, retitle },
        { "ffmpeg-q2-48000-mono.mp3", 48000, 1, "ffmpeg -v error -y -i %SOURCE% -c:a libmp3lame -q:a 2 %OUT%", true, cut },
        { "ffmpeg-cbr-128.mp3", 48000, 2, "ffmpeg -v error -y -i %SOURCE% -c:a libmp3lame -b:a 128k %OUT%", false, cut },
        { "klangorn-vbr-192.mp3", 44100, 2, nullptr, true, retitle, 192000, VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 0, 192000, 1) },
        { "klangorn-vbr-96-mono.mp3", 44100, 1, nullptr, true, cut, 96000, VAudioFileInfo::make (codecMP3, formatMP3, 44100, 1, 0, 96000, 1) },
        { "klangorn-cbr-160.mp3", 48000, 2, nullptr, false, cut, 0, VAudioFileInfo::make (codecMP3, formatMP3, 48000, 2, 0, 160000, 0) },
    };

    const VAudioFormatManager formats;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp[c.name];
        // Noise keeps a variable-rate encoder's frames apart, as music does.
        const auto noise = "-R -r " + juce::String (c.sampleRate) + " -c " + juce::String (c.channels)
                         + " -n -b 24 -e signed-integer %SOURCE% synth 6 pinknoise gain -8";
        if (c.command != nullptr)
        {
            ASSERT_TRUE (makeFromSignal (file, noise, c.command));
        }
        else
        {
            const auto wav = temp[juce::String (c.name) + ".wav"];
            ASSERT_TRUE (shell ("sox " + noise.replace ("%SOURCE%", quoted (wav))));
            VAudioFile source (wav.getFullPathName());
            source.load();
            ASSERT_TRUE (pumpMessagesUntil ([&source] { return ! source.hasPendingActions(); }));
            source.saveAs (file.getFullPathName(), c.exported, conversionQualityHigh, ditherOff);
            ASSERT_TRUE (pumpMessagesUntil ([&source] { return ! source.hasPendingActions(); }));
        }
        const auto before = mp3Rates (file);
        ASSERT_GT (before.audio.size(), 100u);
        const auto offered = formats.getPossibleBitRates (codecMP3, c.sampleRate);
        const auto nearest = [&offered] (double mean) { return nearestOfferedIndex (offered, mean); };

        VAudioFile document (file.getFullPathName());
        document.load();
        ASSERT_TRUE (pumpMessagesUntil ([&document] { return ! document.hasPendingActions(); }));
        ASSERT_EQ (document.getStatus(), statusReady);
        const auto opened = document.getInfo();
        EXPECT_EQ (opened.bitRateMode != VAudioFileInfo::constantBitRate, c.variable);
        EXPECT_EQ (opened.bitRate, c.target > 0 ? c.target : (c.variable ? offered[nearest (before.mean())] : before.audio.front()))
            << "mean " << before.mean();

        if (c.edit == cut)
            document.removeRange ({ c.sampleRate, 2 * c.sampleRate });
        else
            document.changeTags ({ "Retitled", "", "" });
        ASSERT_TRUE (document.save (false));
        ASSERT_TRUE (pumpMessagesUntil ([&document] { return ! document.hasPendingActions(); }));
        ASSERT_FALSE (document.isModified());

        const auto after = mp3Rates (file);
        ASSERT_GT (after.audio.size(), 100u);
        if (c.variable)
        {
            EXPECT_EQ (after.tag, "Xing");
            // Within one offered step: opened again, it would be written at the rate it was
            // written at or at one of its neighbours (lame's average mode tends to stay below
            // its target where the audio needs fewer bits).
            EXPECT_LE (std::abs (nearest (after.mean()) - nearest (before.mean())), 1)
                << "mean " << before.mean() / 1000 << " kbit/s saved as " << after.mean() / 1000;
        }
        else
        {
            EXPECT_EQ (after.tag, "Info");
            EXPECT_FALSE (after.varies());
            EXPECT_EQ (after.audio.front(), before.audio.front());
        }
    }
}
