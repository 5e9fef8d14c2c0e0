#pragma once

#include "document/engine/VAudioEngineObserver.h"

#include <juce_core/juce_core.h>

#include <functional>

class VAudioEngine;
class VSettings;

/** The program's one way to quit, whatever asked (the close button, "Exit", a signal, the
    session). Each request stores the audio device state; then all files close through the
    engine's save questions, which wait for every save they were answered with. Every file
    closed: the program ends. A cancel keeps it running, and so does the export dialog of a file
    without a path closed without saving; that dialog's save done, the request runs again for
    the other files. Saves refused, failed or stopped keep it running too: their files stay open,
    and one box names them all. Each of these ends the quit, so the next request asks again. A
    request while one is under way only stores the device state. Work that a quit would cut short
    (a running batch) is asked about first: stopped before the files close, or left running and
    the quit ended; a request nobody can answer (a signal) stops it without asking. Message
    thread; needs no window. */
class VQuitSequence
{
public:
    using CloseAllOutcome = VAudioEngineObserver::CloseAllOutcome;

    /** quit ends the message loop. */
    VQuitSequence (VAudioEngine& engine, VSettings& settings, std::function<void()> quit);

    /** The document of the last save question answered with a save though it has no path (its
        export dialog then decides whether the quit goes on), once; null otherwise. */
    std::function<VAudioFile*()> takeSaveWithoutPath;

    /** Work a quit would cut short (a running batch): whether it runs, and how it stops cleanly
        (no output of it left half written, its files back where it found them), calling stopped
        once it has. Unset: there is none. */
    std::function<bool()> isWorkRunning;
    std::function<void (std::function<void()> stopped)> stopWork;

    /** A request someone can answer: the close button, "Exit", the session. */
    void request();
    /** A request nobody answers (a signal): running work stops without a question, then the
        files close as for request(). */
    void requestUnattended();
    /** The export dialog opened for a save without a path has ended for its document: saved,
        or cancelled, closed or failed. */
    void saveAsFinished (VAudioFile* file, bool saved);

    bool isUnderWay() const noexcept { return underWay; }

    /** The question asked while work runs, and the text of its button that stops the work and
        quits (the other is Cancel). */
    static juce::String getRunningWorkQuestion();
    static juce::String getStopAndQuitText();

private:
    void start (bool attended);
    /** Stops the work, then closes the files. */
    void stopWorkAndClose();
    void closeAllFiles();
    /** Every question answered and every save ended (or cancelled). */
    void allFilesClosed (CloseAllOutcome);
    void abandon (const juce::StringArray& fileNames);

    VAudioEngine& engine;
    VSettings& settings;
    std::function<void()> quit;
    bool underWay = false;
    VAudioFile* awaitingSaveAs = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VQuitSequence)
    JUCE_DECLARE_NON_COPYABLE (VQuitSequence)
};
