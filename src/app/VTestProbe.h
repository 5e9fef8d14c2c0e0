#pragma once

#include <juce_events/juce_events.h>
#include <juce_core/juce_core.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <deque>

/** Test hook (KLANGORN_PROBE_FILE): rewrites a text file every 100 ms with what process-level tests
    wait on instead of sleeping: the top-level windows with their screen bounds, the modal
    component, the main view's screen bounds, the open files with their status, length, selection,
    modified flag and history position, and the peak the device without hardware played since the
    last report and how many loud frames it played since the start, what it played during playback
    in numbered pieces with the document frames each played, and when the report was taken.
    One record per line, fields separated by tabs. */
class VAudioEngine;

class VTestProbe : private juce::Timer
{
public:
    /** Writes the report of the engine's files to output. */
    VTestProbe (const juce::File& output, VAudioEngine& engine);
    ~VTestProbe() override;

    static constexpr const char* environmentVariable = "KLANGORN_PROBE_FILE";

    /** The report as it would be written now. */
    static juce::String describe (VAudioEngine& engine);

private:
    void timerCallback() override;
    /** The "output" record: the peak of the test device's output since the last call, which it
        forgets, and the running count of loud frames; then the "heard" record. Empty on any other
        device. */
    juce::String takeOutputPeak();
    /** Cuts what the device played into pieces, each with the document frames it played: those just
        before the play position when the output was taken. */
    void addHeardPieces (const juce::AudioBuffer<float>& output, juce::int64 position);
    /** The "heard" record: the pieces kept, oldest first. */
    juce::String describeHeardPieces() const;

    juce::File file;
    VAudioEngine& engine;
    // Output frames louder than loudLevel on any channel since the start: a count a test reads
    // before and after an action, so a sound that falls into one report is never missed.
    juce::int64 loudFrames = 0;
    static constexpr float loudLevel = 0.25f;

    // The last pieces of output played, numbered from the start: no piece is lost to a test that
    // reads the reports less often than they are written, nor to a busy program that writes them
    // seldom, and how much of a part of the document a test sees depends on neither pace.
    struct HeardPiece
    {
        juce::int64 number, start, end;
        float peak;
    };
    std::deque<HeardPiece> heardPieces;
    juce::int64 piecesHeard = 0;
    juce::int64 lastPosition = -1;
    static constexpr int heardPieceFrames = 2048;
    static constexpr size_t maxHeardPieces = 256;
};
