// Klangorn's operations run headless through the engine and the document API, each beside the
// command-line tool a user would otherwise reach for, on the same generated input.
#include "BenchSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "document/VAudioFile.h"
#include "document/actions/VSampleTypeConvertAction.h"
#include "document/actions/VSaveAction.h"
#include "document/engine/VAudioEngine.h"
#include "platform/VMessageBox.h"
#include "processors/core/VAudioProcessorFactory.h"
#include "processors/core/VInternalAudioProcessor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace
{
using namespace klangorn::bench;

VAudioEngine& engine()
{
    static bool prepared = false;
    if (! prepared)
    {
        prepared = true;
        // Any message box means an operation failed: the figures would be worthless.
        VMessageBox::setHook ([] (int, const juce::String& title, const juce::String& message) -> bool {
            fail ("message box \"" + title + "\": " + message);
        });
    }
    return *VAudioEngine::getInstance();
}

void waitIdle (VAudioFile& file)
{
    pumpUntil ([&file] { return ! file.hasPendingActions(); }, "document busy");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

/** Opens the file and waits until it is decoded into its cache with its peaks. */
VAudioFile& openReady (const juce::File& path)
{
    auto* file = engine().openFile (path.getFullPathName());
    if (file == nullptr)
        fail ("cannot open " + path.getFullPathName());
    pumpUntil ([file] { return file->getStatus() == statusLoadFailed
                               || (file->getStatus() == statusReady && ! file->hasPendingActions()); },
               "loading");
    if (file->getStatus() != statusReady)
        fail ("loading failed: " + path.getFullPathName());
    return *file;
}

void close (VAudioFile& file)
{
    waitIdle (file);
    engine().closeFile (&file, VAudioEngineObserver::closeWithoutSaving);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

/** Median of the timed part of `runs` runs; `setup` (untimed) prepares each. */
double medianOf (int runs, const std::function<void()>& setup, const std::function<void()>& timed)
{
    return medianSeconds (runs, timed, setup);
}

juce::String quoted (const juce::File& f) { return f.getFileName(); }

/** Times opening the file to ready beside the peer's decode of it into `output`; peer is the
    command with %IN% and %OUT% for the input and the output. */
void openBenchmark (const Context& ctx, const char* name, const juce::File& input, const juce::File& output,
                    const juce::StringArray& peer)
{
    juce::StringArray command;
    juce::String shown;
    for (const auto& word : peer)
    {
        command.add (word.replace ("%IN%", input.getFullPathName()).replace ("%OUT%", output.getFullPathName()));
        shown << (shown.isEmpty() ? "" : " ") << word.replace ("%IN%", quoted (input)).replace ("%OUT%", output.getFileName());
    }
    VAudioFile* file = nullptr;
    Result r { name };
    // Closing the previous run's document deletes its caches.
    interleave (r, ctx.runs, [&] { if (file != nullptr) close (*file); file = nullptr; resetPeakMemory(); },
                [&] { file = &openReady (input); r.peakKiB = juce::jmax (r.peakKiB, peakMemoryKiB()); },
                { command, { output } });
    close (*file);
    r.peer = shown;
    report (r);
}

void openBenchmark (const Context& ctx, const char* name, const juce::File& input)
{
    openBenchmark (ctx, name, input, ctx.scratch.getChildFile ("out.raw"), { "sox", "%IN%", "-e", "floating-point", "%OUT%" });
}

/** Times deleting one second from the middle, then undo and redo of it, on a loaded file. */
struct DeleteTimes
{
    double remove = 0, undo = 0, redo = 0;
    juce::int64 peakKiB = 0;
};

DeleteTimes deleteOneSecond (const Context& ctx, const char* material)
{
    auto& file = openReady (ctx.input (material));
    const auto length = file.getLength();
    const auto second = (juce::int64) file.getSampleRate();
    const juce::Range<juce::int64> middle (length / 2, length / 2 + second);
    DeleteTimes t;
    resetPeakMemory();
    t.remove = medianOf (
        ctx.runs, [&] { if (file.canUndo() && file.getLength() != length) file.undo(); },
        [&] {
            file.removeRange (middle);
            waitIdle (file);
            if (file.getLength() != length - second)
                fail ("the delete did not shorten the document by one second");
        });
    t.undo = medianOf (
        ctx.runs, [&] { if (file.getLength() == length) file.redo(); },
        [&] { if (! file.undo() || file.getLength() != length) fail ("undo failed"); });
    t.redo = medianOf (
        ctx.runs, [&] { if (file.getLength() != length) file.undo(); },
        [&] { if (! file.redo() || file.getLength() != length - second) fail ("redo failed"); });
    t.peakKiB = peakMemoryKiB();
    close (file);
    return t;
}

void deleteBenchmarks (const Context& ctx)
{
    const auto big = deleteOneSecond (ctx, "stereo-44k-16bit-1h.wav");
    const auto small = deleteOneSecond (ctx, "stereo-44k-16bit-1min.wav");
    const auto row = [&] (const char* name, double DeleteTimes::*field) {
        Result r { name };
        r.klangornSeconds = big.*field;
        r.peakKiB = big.peakKiB;
        r.peer = "the same on the 1 min file (Klangorn)";
        r.peerSeconds = small.*field;
        r.peerPeakKiB = small.peakKiB;
        report (r);
    };
    row ("delete_1s_of_1h", &DeleteTimes::remove);
    row ("undo_delete_1s_of_1h", &DeleteTimes::undo);
    row ("redo_delete_1s_of_1h", &DeleteTimes::redo);
}

/** Times an operation that rewrites a loaded document against a peer command writing
    `peerOutput`. Each run gets the file freshly opened (untimed): closing the previous document
    deletes its caches, which an undo would leave for the next action to delete while timed. */
void rewriteBenchmark (const Context& ctx, const char* name, const char* material,
                       const std::function<void (VAudioFile&)>& operation, const juce::StringArray& peer,
                       const juce::File& peerOutput, const std::function<juce::String()>& peerText)
{
    const auto input = ctx.input (material);
    VAudioFile* file = nullptr;
    Result r { name };
    interleave (r, ctx.runs, [&] { if (file != nullptr) close (*file); file = &openReady (input); resetPeakMemory(); },
                [&] { operation (*file); waitIdle (*file); r.peakKiB = juce::jmax (r.peakKiB, peakMemoryKiB()); },
                { peer, { peerOutput } });
    close (*file);
    r.peer = peerText();
    report (r);
}

/** A command-line encoder a save is compared with, and the row its figures go to. */
struct SavePeer
{
    const char* row;
    juce::StringArray arguments; ///< IN and OUT stand for the input and output paths
    juce::String text;
};

/** Times saving the loaded document in a format against each peer tool on the same samples; every
    peer gets a row of its own, with Klangorn's saves interleaved with that peer's runs. */
void saveBenchmark (const Context& ctx, const char* material, const VAudioFileInfo& format,
                    const juce::String& extension, const std::vector<SavePeer>& peers)
{
    const auto input = ctx.input (material);
    auto& file = openReady (input);
    const auto target = ctx.scratch.getChildFile ("saved" + extension);
    const auto peerTarget = ctx.scratch.getChildFile ("peer" + extension);
    for (const auto& p : peers)
    {
        Result r { p.row };
        juce::StringArray peer (p.arguments);
        for (auto& a : peer)
            a = a.replace ("IN", input.getFullPathName()).replace ("OUT", peerTarget.getFullPathName());
        double cpu = 0.0;
        const auto peerCpuBefore = cpuSeconds (RUSAGE_CHILDREN);
        interleave (r, ctx.runs, [&] { target.deleteFile(); resetPeakMemory(); },
                    [&] {
                        const auto cpuBefore = cpuSeconds (RUSAGE_SELF);
                        file.saveAs (target.getFullPathName(), format, conversionQualityHigh, ditherOff);
                        waitIdle (file);
                        cpu += cpuSeconds (RUSAGE_SELF) - cpuBefore;
                        if (target.getSize() <= 0)
                            fail ("nothing saved to " + target.getFullPathName());
                        r.peakKiB = juce::jmax (r.peakKiB, peakMemoryKiB());
                    },
                    { peer, { peerTarget } });
        r.peer = p.text;
        // CPU time depends far less on what else runs on the machine than wall time does.
        std::cout << p.row << ": CPU seconds per run " << juce::String (cpu / ctx.runs, 2) << " against "
                  << juce::String ((cpuSeconds (RUSAGE_CHILDREN) - peerCpuBefore) / ctx.runs, 2) << " (peer)" << std::endl;
        report (r);
    }
    close (file);
}
} // namespace

KLANGORN_BENCHMARK ("open_1h_to_ready") { openBenchmark (ctx, "open_1h_to_ready", ctx.input ("stereo-44k-16bit-1h.wav")); }
// The FLAC reader decodes the whole stream to its real end; flac writes the same samples as 16-bit WAV.
KLANGORN_BENCHMARK ("open_flac_20min_to_ready")
{
    openBenchmark (ctx, "open_flac_20min_to_ready", ctx.input ("stereo-44k-16bit-20min.flac"), ctx.scratch.getChildFile ("out.wav"),
                   { "flac", "-d", "-s", "-f", "-o", "%OUT%", "%IN%" });
}
// 20 min of the 1 h file's noise as lame encodes it at 128 kbit/s, made once into the material folder.
KLANGORN_BENCHMARK ("open_mp3_128k_20min_to_ready")
{
    const auto mp3 = ctx.material.getChildFile ("stereo-44k-128k-20min.mp3");
    if (! mp3.existsAsFile())
    {
        const auto part = mp3.getSiblingFile ("stereo-44k-128k-20min.part");
        const auto command = "sox '" + ctx.input ("stereo-44k-16bit-1h.wav").getFullPathName() + "' -t wav - trim 0 1200 | lame --quiet -b 128 - '"
                           + part.getFullPathName() + "'";
        if (std::system (command.toRawUTF8()) != 0 || ! part.moveFileTo (mp3))
            fail ("cannot make " + mp3.getFullPathName());
    }
    openBenchmark (ctx, "open_mp3_128k_20min_to_ready", mp3, ctx.scratch.getChildFile ("out.raw"),
                   { "ffmpeg", "-v", "quiet", "-y", "-i", "%IN%", "-f", "f32le", "%OUT%" });
}

KLANGORN_BENCHMARK ("open_8ch_96k_24bit_10min_to_ready")
{
    openBenchmark (ctx, "open_8ch_96k_24bit_10min_to_ready", ctx.input ("8ch-96k-24bit-10min.wav"));
}

// A file past 4 GiB, whose cache outgrows what the kernel lets a writer keep dirty: 32 min of
// 96 kHz 8-channel 24-bit (4.4 GB, RF64 as JUCE's WAV writer makes it), generated into the scratch
// folder and deleted afterwards. It needs about 11 GB of scratch disk and a minute to generate,
// so it runs only with KLANGORN_BENCH_LARGE_FILES=1.
KLANGORN_BENCHMARK ("open_rf64_8ch_96k_24bit_32min_to_ready")
{
    if (juce::SystemStats::getEnvironmentVariable ("KLANGORN_BENCH_LARGE_FILES", {}) != "1")
    {
        std::fprintf (stderr, "open_rf64_8ch_96k_24bit_32min_to_ready: set KLANGORN_BENCH_LARGE_FILES=1 to run it\n");
        return;
    }
    const auto input = ctx.scratch.getChildFile ("8ch-96k-24bit-32min-rf64.wav");
    {
        constexpr int channels = 8, rate = 96000, blockFrames = 10 * rate;
        // Ten seconds of noise 6 dB below full scale, repeated.
        juce::AudioBuffer<float> block (channels, blockFrames);
        juce::Random random (47);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < blockFrames; ++i)
                block.setSample (c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            new juce::FileOutputStream (input), rate, channels, 24, {}, 0));
        if (writer == nullptr)
            fail ("cannot write " + input.getFullPathName());
        for (int b = 0; b < 32 * 6; ++b)
            if (! writer->writeFromAudioSampleBuffer (block, 0, blockFrames))
                fail ("cannot write " + input.getFullPathName());
    }
    openBenchmark (ctx, "open_rf64_8ch_96k_24bit_32min_to_ready", input);
    input.deleteFile();
}

KLANGORN_BENCHMARK ("delete_undo_redo_1s_of_1h") { deleteBenchmarks (ctx); }

KLANGORN_BENCHMARK ("normalize_1h")
{
    const auto input = ctx.input ("stereo-44k-16bit-1h.wav");
    rewriteBenchmark (ctx, "normalize_1h", "stereo-44k-16bit-1h.wav",
                      [] (VAudioFile& file) { file.normalize (false, false, 1.0f); },
                      { "sox", "--norm", input.getFullPathName(), ctx.scratch.getChildFile ("norm.wav").getFullPathName() },
                      ctx.scratch.getChildFile ("norm.wav"), [=] { return "sox --norm " + input.getFileName() + " out.wav"; });
}

KLANGORN_BENCHMARK ("save_flac_10min")
{
    saveBenchmark (ctx, "stereo-44k-16bit-10min.wav", VAudioFileInfo::make (codecFLAC, formatFLAC, 44100, 2, 16), ".flac",
                   { { "save_flac_10min", { "flac", "-5", "-f", "-s", "-o", "OUT", "IN" }, "flac -5 stereo-44k-16bit-10min.wav" } });
}

KLANGORN_BENCHMARK ("save_mp3_192k_10min")
{
    // The first row is the command users type; its default quality (-q 3) does less work than
    // our encoder's fixed quality 2, and it adds a ReplayGain analysis. The second row gives lame
    // our encoder's settings (quality 2, constant bit rate, no information frame, no ReplayGain,
    // the input's sample rate): the same work per frame, and the same file size, but not the same
    // bytes. Our encoder hands LAME floats of full scale 1.0, which LAME scales by 32767, while the
    // command hands it the 16-bit samples themselves (full scale 32768): its input is 32767/32768
    // of the command's (0.0003 dB lower), and the frames differ from the first one's side info on.
    saveBenchmark (ctx, "stereo-44k-16bit-10min.wav", VAudioFileInfo::make (codecMP3, formatMP3, 44100, 2, 16, 192000), ".mp3",
                   { { "save_mp3_192k_10min", { "lame", "--quiet", "-b", "192", "IN", "OUT" },
                       "lame -b 192 stereo-44k-16bit-10min.wav" },
                     { "save_mp3_192k_10min_same_settings",
                       { "lame", "--quiet", "-q", "2", "-b", "192", "--cbr", "-t", "--noreplaygain", "--resample", "44.1", "IN", "OUT" },
                       "lame -q 2 -b 192 --cbr -t --noreplaygain --resample 44.1 stereo-44k-16bit-10min.wav" } });
}

KLANGORN_BENCHMARK ("resample_48k_best_10min")
{
    const auto input = ctx.input ("stereo-44k-16bit-10min.wav");
    rewriteBenchmark (ctx, "resample_48k_best_10min", "stereo-44k-16bit-10min.wav",
                      [] (VAudioFile& file) { file.addAction (std::unique_ptr<VAction> (new VSampleTypeConvertAction (&file, 48000.0, 2, 16, 3, 0))); },
                      { "sox", input.getFullPathName(), "-r", "48000", ctx.scratch.getChildFile ("rate.wav").getFullPathName(), "rate", "-v" },
                      ctx.scratch.getChildFile ("rate.wav"), [=] { return "sox " + input.getFileName() + " -r 48000 out.wav rate -v"; });
}

namespace
{
// Applies Time and Pitch with one parameter set over the whole 10 min document beside the same
// change by rubberband; both output lengths go into the peer column.
void vocoderBenchmark (const Context& ctx, const char* name, int parameter, float value, const juce::StringArray& peerFlags)
{
    const auto input = ctx.input ("stereo-44k-16bit-10min.wav");
    const auto output = ctx.scratch.getChildFile ("vocoded.wav");
    juce::int64 inputLength = 0, outputLength = 0;
    juce::StringArray command { "rubberband", "-q" };
    command.addArray (peerFlags);
    command.add (input.getFullPathName());
    command.add (output.getFullPathName());
    rewriteBenchmark (
        ctx, name, "stereo-44k-16bit-10min.wav",
        [&] (VAudioFile& file) {
            VAudioProcessor::Ptr element (VAudioProcessorFactory().createProcessor (
                juce::String (VAudioProcessorFactory::identifierPrefix) + "PhaseVocoder"));
            element->getInternalProcessor()->setParameterValue (parameter, value, false);
            inputLength = file.getLength();
            file.process (element.get(), { 0, inputLength });
            waitIdle (file);
            outputLength = file.getLength();
        },
        command, output,
        [&] {
            std::unique_ptr<juce::AudioFormatReader> reader;
            juce::WavAudioFormat wav;
            reader.reset (wav.createReaderFor (new juce::FileInputStream (output), true));
            const auto peerLength = reader != nullptr ? reader->lengthInSamples : (juce::int64) -1;
            return "rubberband " + peerFlags.joinIntoString (" ") + " "
                   + input.getFileName() + " out.wav (frames: " + juce::String (inputLength) + " in, "
                   + juce::String (outputLength) + " Klangorn, " + juce::String (peerLength) + " rubberband)";
        });
}
} // namespace

// Time_Ratio 0.5: the result is exactly twice as long.
KLANGORN_BENCHMARK ("stretch_x2_10min") { vocoderBenchmark (ctx, "stretch_x2_10min", 0, 0.5f, { "-t", "2" }); }

// Freq_Ratio 1.5: the length is kept.
KLANGORN_BENCHMARK ("pitch_x1.5_10min") { vocoderBenchmark (ctx, "pitch_x1.5_10min", 1, 1.5f, { "-f", "1.5" }); }
