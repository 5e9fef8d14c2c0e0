// The transport of VAudioEngine: start, stop, loop, record, the disk thread and the audio callback.

#include "document/engine/VAudioEngine.h"

#include "document/VAudioFile.h"
#include "document/VPropertyNames.h"
#include "document/VSettingKeys.h"
#include "document/engine/VAudioTrack.h"
#include "document/engine/VDeviceChoice.h"
#include "document/settings/VLogger.h"
#include "document/settings/VSettings.h"
#include "platform/VPlatform.h"
#include "platform/VTestAudioDeviceType.h"

#include <array>
#include <cmath>

namespace
{
constexpr double sampleRateWithoutDevice = 44100.0;
constexpr double recordHeadroomSeconds = 3.0;
constexpr double beatsPerMinute = 120.0;
constexpr int diskThreadStopTimeoutMs = 10000;

const char* const noDeviceMessage = "No audio interface selected. Please go to preference window.";
const char* const noChannelsMessage = "No audio input or output channels selected. Please go to preference window.";
} // namespace

//==============================================================================
/** "VAudioEngine Disk Thread": sleeps until the engine asks for a step (a start to prepare, a
    buffer to refill or write, the end of playback to handle) and runs it. The audio thread only
    signals it, which neither allocates nor waits. */
class VAudioEngine::DiskThread : public juce::Thread
{
public:
    explicit DiskThread (VAudioEngine& owner) : juce::Thread ("VAudioEngine Disk Thread"), engine (owner) {}

    void run() override
    {
        while (! threadShouldExit())
        {
            wait (-1);
            if (threadShouldExit())
                break;
            engine.runDiskStep();
        }
    }

private:
    VAudioEngine& engine;
};

/** Runs the reopening of a lost device that the disk thread asked for on the message thread. */
class VAudioEngine::DeviceReopener : public juce::AsyncUpdater
{
public:
    explicit DeviceReopener (VAudioEngine& owner) : engine (owner) {}
    ~DeviceReopener() override { cancelPendingUpdate(); }
    void handleAsyncUpdate() override { engine.reopenLostDevice(); }

private:
    VAudioEngine& engine;
};

void VAudioEngine::createDiskThread()
{
    deviceReopener = std::make_unique<DeviceReopener> (*this);
    diskThread = std::make_unique<DiskThread> (*this);
    diskThread->startThread (juce::Thread::Priority::high);
}

void VAudioEngine::stopDiskThread()
{
    if (diskThread == nullptr)
        return;
    diskThread->signalThreadShouldExit();
    diskThread->notify();
    diskThread->stopThread (diskThreadStopTimeoutMs);
    deviceReopener.reset();
}

bool VAudioEngine::addTestDeviceTypeIfRequested()
{
    bool requested = VTestAudioDeviceType::isRequestedByEnvironment();
    if (! requested)
        if (auto* settings = VSettings::getInstance())
            requested = settings->getBoolValue (VSettingKeys::testAudioDevice, false);
    if (! requested)
        return false;

    // Added before the manager creates the platform's types, it is the only type offered: a run
    // against it never waits for a sound server.
    deviceManager->addAudioDeviceType (std::make_unique<VTestAudioDeviceType>());
    return true;
}

VAudioTrack* VAudioEngine::getMainTrack() const
{
    // The list is made in the constructor and cleared in the destructor only.
    return tracks.getFirst();
}

void VAudioEngine::setMainTrackFile (VAudioFile* file)
{
    const juce::ScopedLock sl (tracksLock);
    if (auto* track = tracks.getFirst())
        track->setFile (file);
}

//==============================================================================
void VAudioEngine::startPlayback()
{
    auto* file = currentFile.load();
    if (file == nullptr || file->getStatus() != statusReady || playing.load())
        return;

    // The play head stands on the last frame at the end: nothing is left to play there, and that
    // one frame alone would only click. Back to the start, as when playback reaches the end.
    if (! recording.load() && ! isLooping() && playPosition.load() >= file->getLength() - 1)
    {
        setPlayPosition (0);
        return;
    }

    readPosition = playPosition.load();
    positionCarry = 0;
    juce::uint32 id = ++startCounter;
    if (id == 0)
        id = ++startCounter;
    pendingStart = id;
    if (diskThread != nullptr)
        diskThread->notify();
}

void VAudioEngine::stopPlayback()
{
    // A start still being prepared is cancelled too: the disk thread will not switch playing on.
    bool cancelledStart = false, wasPlaying = false;
    {
        const juce::ScopedLock sl (startCommitLock);
        cancelledStart = pendingStart.exchange (0) != 0;
        wasPlaying = playing.exchange (false);
    }
    if (! wasPlaying && ! cancelledStart)
        return;

    if (wasPlaying)
    {
        // A callback holds the tracks' lock to its end and moves the position only if playback is
        // still on after its block: once the lock is free, only this stop moves the position, and
        // no block in flight puts it back behind the end of a take set below.
        {
            const juce::ScopedLock callbackEnded (tracksLock);
        }
        if (auto* file = currentFile.load())
            file->setPlayHead (playPosition.load(), false);
    }

    // The recording ends only now that playback is off: a callback that finds it ended finds
    // playback ended too, and cannot take the length from before the take for the document's end.
    if (endRecording())
        sendChangeMessage (VPropertyNames::recordState);

    if (wasPlaying)
        sendChangeMessage (VPropertyNames::playbackState);
}

bool VAudioEngine::endRecording()
{
    if (! recording.exchange (false))
        return false;
    auto* track = getMainTrack();
    if (track == nullptr)
        return true;
    track->setRecording (false);

    // The position goes to the end of the take, now that all of it is in the document: the next
    // take continues there, and the position never reads past the document's end.
    const auto take = track->getLastTake();
    if (! take.isEmpty())
    {
        playPosition = take.getEnd();
        if (auto* file = track->getFile())
            file->setPlayHead (take.getEnd(), true);
    }
    return true;
}

void VAudioEngine::togglePlayback()
{
    if (playing.load() || isStartPending())
        stopPlayback();
    else
        startPlayback();
}

bool VAudioEngine::isLooping() const
{
    auto* file = currentFile.load();
    return file != nullptr && file->isLooping();
}

void VAudioEngine::setLooping (bool shouldLoop)
{
    auto* file = currentFile.load();
    if (file == nullptr || recording.load())
        return;

    bool restart = false;
    const auto selection = file->getSelection();
    if ((playing.load() || isStartPending()) && ! selection.isEmpty())
    {
        stopPlayback();
        if (shouldLoop)
            setPlayPosition (selection.getStart());
        restart = true;
    }

    // Before the start: the processors prepared for it see the loop.
    file->setLoop (shouldLoop);
    positionLooping = shouldLoop;
    if (restart)
        startPlayback();

    sendChangeMessage (VPropertyNames::playbackState);
}

void VAudioEngine::toggleLooping()
{
    setLooping (! isLooping());
}

void VAudioEngine::setPlayPosition (juce::int64 position)
{
    if (recording.load())
        return;

    position = juce::jmax ((juce::int64) 0, position);
    auto* file = currentFile.load();
    if (file != nullptr && isLooping())
    {
        const auto selection = file->getSelection();
        if (! selection.isEmpty() && ! selection.contains (position))
            return;
    }

    if (playing.load() || isStartPending())
    {
        stopPlayback();
        playPosition = position;
        startPlayback();
    }
    else
    {
        playPosition = position;
    }

    if (file != nullptr)
    {
        file->setPlayHead (playPosition.load(), true);
        playPosition = file->getPlayHead();
    }
}

void VAudioEngine::toggleRecording()
{
    if (recording.load())
    {
        // Stopping playback ends the recording and announces it.
        if (playing.load() || isStartPending())
        {
            stopPlayback();
            return;
        }
        endRecording();
    }
    else if (! playing.load() && ! isStartPending() && ! isLooping())
    {
        // Nothing can record without a ready document; the device is checked by the start.
        auto* file = currentFile.load();
        if (file != nullptr && file->getStatus() == statusReady)
        {
            recording = true;
            // At the play position, which after a take is that take's end: the takes follow each
            // other. The play head never stands past the last frame, so on the last frame it
            // stands at the end, and the take follows that frame.
            auto position = playPosition.load();
            if (const auto length = file->getLength(); length > 0 && position >= length - 1)
                position = length;
            if (auto* track = getMainTrack())
                track->setRecording (true, position);
            startPlayback();
        }
    }
    sendChangeMessage (VPropertyNames::recordState);
}

bool VAudioEngine::stopPlaybackForAction (VAudioFile&)
{
    if (recording.load())
        return false;
    const bool wasRunning = playing.load() || isStartPending();
    stopPlayback();
    return wasRunning;
}

void VAudioEngine::resumePlaybackAfterAction (VAudioFile& file)
{
    if (recording.load())
        return;
    // From the document's play head, which the action may have moved (a cut, a change of rate)
    // with a notice that has not arrived yet.
    if (&file == currentFile.load())
        playPosition = file.getPlayHead();
    if (file.getPlayHead() < file.getLength())
        startPlayback();
}

void VAudioEngine::selectionChanged (VAudioFile& file, juce::Range<juce::int64> selection)
{
    // A looping playback follows the new selection at once.
    if (playing.load() && isLooping() && currentFile.load() == &file && ! selection.isEmpty())
        setPlayPosition (selection.getStart());
}

juce::int64 VAudioEngine::getTotalLength() const
{
    juce::int64 total = 0;
    for (auto* track : getTracks())
        if (auto* file = track->getFile())
            total = juce::jmax (total, file->getLength());
    if (recording.load())
        total += (juce::int64) (recordHeadroomSeconds * getDeviceSampleRate());
    return total;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> VAudioEngine::getPosition() const
{
    PositionInfo info;
    info.setBpm (beatsPerMinute);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setTimeInSamples (playPosition.load());
    info.setIsPlaying (playing.load());
    info.setIsRecording (recording.load());
    info.setIsLooping (positionLooping.load());
    return info;
}

//==============================================================================
juce::Array<VAudioTrack*> VAudioEngine::getTracks() const
{
    // The list never changes while the engine lives (the disk thread ends before it is cleared),
    // so it is read without the tracks' lock: that lock only keeps a document from being replaced
    // under the audio callback, which must never find it taken by the disk thread.
    juce::Array<VAudioTrack*> list;
    for (auto* track : tracks)
        list.add (track);
    return list;
}

void VAudioEngine::runDiskStep()
{
    const juce::ScopedLock sl (diskStepLock);
    for (;;)
    {
        for (auto* track : getTracks())
            track->logBufferSwitches();

        if (endReached.exchange (false))
        {
            finishStop();
            continue;
        }

        if (deviceStopped.exchange (false))
        {
            // No callback will come any more: what was recorded up to the last complete block
            // is written by the stop, and the next start opens a device again. A take cut short
            // so is said to have ended, and to be kept.
            if (playing.load())
            {
                auto* track = recording.load() ? getMainTrack() : nullptr;
                auto* file = track != nullptr ? track->getFile() : nullptr;
                const auto fileName = file != nullptr ? file->getFileName() : juce::String();
                stopPlayback();
                if (track != nullptr)
                    reportError (VPlatform::makerName, describeTakeEndedByDeviceLoss (fileName));
            }
            continue;
        }

        // A start whose device is being reopened runs again once the message thread is done.
        if (const auto startId = pendingStart.load(); startId != 0 && ! reopenInFlight.load())
        {
            runFirstStep (startId);
            continue;
        }

        if (refillRequested.exchange (false))
        {
            if (playing.load())
            {
                auto position = readPosition.load();
                bool recordingFailed = false;
                for (auto* track : getTracks())
                {
                    track->fillBuffer (position);
                    recordingFailed = recordingFailed || (track->isRecording() && track->hasRecordingFailed());
                }
                readPosition = position;

                // The disk refused a recorded block: the recording ends at the last frame that
                // reached it, as a stop by the user would end it (the record action told the user).
                if (recordingFailed && recording.load())
                    stopPlayback();
            }
            continue;
        }
        return;
    }
}

juce::String VAudioEngine::describeTakeEndedByDeviceLoss (const juce::String& fileName)
{
    return TRANS ("Recording stopped: the audio device went away (its sound server may have ended). "
                  "What was recorded until then is kept in FILE.").replace ("FILE", fileName.quoted());
}

juce::AudioIODevice* VAudioEngine::getRunningDevice (juce::uint32 startId, bool& reopening)
{
    auto* device = deviceManager->getCurrentAudioDevice();
    if (device != nullptr && device->isOpen())
    {
        lostDeviceSetup.reset();
        return device;
    }

    // A device that closed under the engine (its sound server stopped) cannot be started again,
    // and the manager forgets its name when a new one of that setup fails to open; the setup is
    // kept here, so every start tries again until the server is back. A device the user chose to
    // close is deleted, not left closed, and is not reopened.
    if (device != nullptr)
        lostDeviceSetup = VDeviceChoice::getChosenSetup (*deviceManager);
    if (! lostDeviceSetup.has_value()
        || (lostDeviceSetup->inputDeviceName.isEmpty() && lostDeviceSetup->outputDeviceName.isEmpty())
        || reopenRequestedFor == startId)
        return device;

    reopenRequestedFor = startId;
    reopenInFlight = true;
    reopening = true;
    deviceReopener->triggerAsyncUpdate();
    return nullptr;
}

void VAudioEngine::reopenLostDevice()
{
    {
        const juce::ScopedLock sl (deviceLock);
        auto* device = deviceManager->getCurrentAudioDevice();
        // The preferences may have opened a device meanwhile: that one stays.
        if (lostDeviceSetup.has_value() && (device == nullptr || ! device->isOpen()))
        {
            reconfiguringDevice = true;
            const juce::ScopeGuard reconfigured { [this] { reconfiguringDevice = false; } };
            deviceManager->closeAudioDevice();
            const auto error = deviceManager->setAudioDeviceSetup (*lostDeviceSetup, false);
            VLogger::log (false, "audio device reopened: " + (error.isEmpty() ? juce::String ("ok") : error));
        }
    }
    reopenInFlight = false;
    if (diskThread != nullptr)
        diskThread->notify();
}

VAudioEngine::DeviceState VAudioEngine::prepareDevice (juce::uint32 startId)
{
    // The preferences may change the device on the message thread meanwhile: the whole look at
    // the device, and any change of it, is one step under the device lock.
    const juce::ScopedLock sl (deviceLock);
    DeviceState state;
    auto* device = getRunningDevice (startId, state.reopening);
    if (device == nullptr)
        return state;

    // Run the device at the document's rate when it offers that rate; otherwise the track converts.
    if (auto* file = currentFile.load())
    {
        const double fileRate = file->getSampleRate();
        if (device->getCurrentSampleRate() != fileRate && device->getAvailableSampleRates().contains (fileRate))
        {
            auto setup = VDeviceChoice::getChosenSetup (*deviceManager);
            setup.sampleRate = fileRate;
            reconfiguringDevice = true;
            const juce::ScopeGuard reconfigured { [this] { reconfiguringDevice = false; } };
            deviceManager->setAudioDeviceSetup (setup, false);
            device = deviceManager->getCurrentAudioDevice();
        }
    }

    state.exists = true;
    state.sampleRate = device != nullptr ? device->getCurrentSampleRate() : sampleRateWithoutDevice;
    // A device left stopped (the manager does so when no channel is selected) has no active channel.
    const bool running = device != nullptr && device->isOpen() && device->isPlaying();
    state.outputs = running ? device->getActiveOutputChannels().countNumberOfSetBits() : 0;
    // Only the inputs the user chose are recorded, not every one the device delivers.
    if (running)
        state.recordInputs = VDeviceChoice::getChosenInputPositions (*deviceManager, *device).getBitRange (0, maxRecordInputs);
    state.inputs = state.recordInputs.countNumberOfSetBits();
    state.bufferSize = device != nullptr ? device->getCurrentBufferSizeSamples() : 0;
    return state;
}

void VAudioEngine::runFirstStep (juce::uint32 startId)
{
    const auto state = prepareDevice (startId);
    if (state.reopening)
        return;
    if (! state.exists)
    {
        failStart (startId, noDeviceMessage);
        return;
    }
    const double deviceRate = state.sampleRate;
    const int outputs = state.outputs, inputs = state.inputs, bufferSize = state.bufferSize;
    const bool isRecordingStart = recording.load();

    if (! (outputs > 0 || (isRecordingStart && inputs > 0)))
    {
        failStart (startId, noChannelsMessage);
        return;
    }

    recordInputs = state.recordInputs.getBitRangeAsInt (0, maxRecordInputs);
    for (auto* track : getTracks())
        track->prepare (deviceRate, bufferSize, isRecordingStart ? inputs : outputs);
    if (! isRecordingStart)
    {
        auto position = readPosition.load();
        for (auto* track : getTracks())
        {
            auto trackPosition = position;
            track->fillBuffer (trackPosition);
            track->fillBuffer (trackPosition);
            position = trackPosition;
        }
        readPosition = position;
    }

    // Unless a stop (or a newer start) came meanwhile, playback is on.
    bool started = false;
    {
        const juce::ScopedLock sl (startCommitLock);
        auto expected = startId;
        started = pendingStart.compare_exchange_strong (expected, 0);
        if (started)
        {
            if (startClaimedHook)
                startClaimedHook();
            playing = true;
        }
    }
    if (started)
        sendChangeMessage (VPropertyNames::playbackState);
}

void VAudioEngine::failStart (juce::uint32 startId, const juce::String& message)
{
    if (auto* file = currentFile.load())
        file->reportError (TRANS (VAudioFile::errorTitle), message);
    else
        reportError (TRANS (VAudioFile::errorTitle), message);
    auto expected = startId;
    pendingStart.compare_exchange_strong (expected, 0);

    // A recording that could not start is rolled back rather than left announced.
    if (endRecording())
        sendChangeMessage (VPropertyNames::recordState);
}

void VAudioEngine::finishStop()
{
    // The end of a document reached by the audio thread: announced here, off the audio thread.
    if (auto* file = currentFile.load())
        file->setPlayHead (playPosition.load(), false);
    sendChangeMessage (VPropertyNames::playbackState);
    if (! playing.load() && ! isStartPending())
        setPlayPosition (0);
}

//==============================================================================
void VAudioEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    callbackSampleRate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
}

void VAudioEngine::audioDeviceStopped()
{
    // Called on whatever thread closed the device, under the device manager's callback lock:
    // only a signal here, the stop itself runs on the disk thread.
    if (reconfiguringDevice.load() || diskThread == nullptr)
        return;
    deviceStopped = true;
    diskThread->notify();
}

juce::int64 VAudioEngine::advancePosition (const VAudioTrack& track, const VAudioFile& file, juce::int64 position,
                                           int numFrames, juce::int64& carry) const noexcept
{
    // Audio thread: only what was published for it (the track's prepared rate and length, the
    // document's lock-free selection copy); the document's own lock may be held by a rebuild.
    // A callback plays document rate x frames / device rate document frames: the whole frames move
    // the position, the rest (in 1/device rate of a frame) is carried, so the position never
    // drifts from the audio however long it plays.
    const double callbackRate = callbackSampleRate.load();
    const auto deviceRate = juce::jmax ((juce::int64) 1, (juce::int64) std::llround (callbackRate > 0.0 ? callbackRate
                                                                                                       : sampleRateWithoutDevice));
    const auto numerator = (juce::int64) track.getPreparedSampleRate() * numFrames + carry;
    const auto step = numerator / deviceRate;
    carry = numerator % deviceRate;

    const auto length = track.getPreparedLength();
    if (file.getLoop())
    {
        auto range = file.getSelectionWithoutLocking();
        if (range.isEmpty())
            range = { 0, juce::jmax ((juce::int64) 0, length) };
        if (! range.isEmpty())
        {
            // A loop shorter than one callback wraps more than once: keep the position inside it.
            const auto overshoot = position + step - range.getEnd();
            if (overshoot >= 0)
                return range.getStart() + overshoot % range.getLength();
        }
    }
    return position + step;
}

void VAudioEngine::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                     float* const* outputChannelData, int numOutputChannels,
                                                     int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    for (int c = 0; c < numOutputChannels; ++c)
        if (outputChannelData[c] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[c], numSamples);

    if (! playing.load())
        return;

    // Both wrap the device's channels, without allocating for fewer than 32; the input only those
    // the user chose of the ones delivered.
    juce::AudioBuffer<float> output (outputChannelData, numOutputChannels, numSamples);
    std::array<float*, maxRecordInputs> chosenInputs {};
    int numChosenInputs = 0;
    const auto chosen = recordInputs.load();
    for (int c = 0; c < juce::jmin (numInputChannels, maxRecordInputs); ++c)
        if ((chosen >> c) & 1u)
            chosenInputs[(size_t) numChosenInputs++] = const_cast<float*> (inputChannelData[c]);
    juce::AudioBuffer<float> input (chosenInputs.data(), numChosenInputs, numSamples);

    // Held for the whole callback: a track's document is replaced (and the old one deleted) only
    // under this lock. The message thread holds it briefly; the callback never waits for it.
    const juce::ScopedTryLock sl (tracksLock);
    if (! sl.isLocked())
        return;

    bool bufferUsedUp = false;
    for (auto* track : tracks)
    {
        if (track->isRecording())
            bufferUsedUp = track->renderRecord (input, true) || bufferUsedUp;
        else
            bufferUsedUp = track->renderPlayback (output) || bufferUsedUp;
    }
    if (blockRenderedHook)
        blockRenderedHook();

    auto* main = tracks.getFirst();
    auto* file = main != nullptr ? main->getFile() : nullptr;
    // A stop that came during this block (it waits for the lock held here) has taken the position
    // over: the block leaves it alone.
    if (file == nullptr || ! playing.load())
        return;

    const auto length = main->getPreparedLength();
    const bool isRecordingNow = recording.load();
    const bool loopingNow = ! isRecordingNow && file->getLoop();
    // A processor that previews at a pace of its own (changing the length) says which frame is
    // heard: the position follows it, and its end is the end of playback; it loops by itself.
    // While it leads, no fraction of a frame is carried.
    const auto heard = isRecordingNow ? -1 : main->getPreviewPosition();
    auto carry = heard >= 0 ? (juce::int64) 0 : positionCarry.load();
    const auto position = heard >= 0 ? heard : advancePosition (*main, *file, playPosition.load(), numSamples, carry);
    positionCarry = carry;
    playPosition = position;
    file->storePlayHead (juce::jlimit ((juce::int64) 0, juce::jmax ((juce::int64) 0, length - 1), position));

    if (! isRecordingNow && ! loopingNow && position > 0 && position >= length)
    {
        // The end: the disk thread announces the stop and returns to the start.
        if (playing.exchange (false))
        {
            endReached = true;
            diskThread->notify();
        }
        return;
    }

    if (bufferUsedUp && playing.load())
    {
        refillRequested = true;
        diskThread->notify();
    }
}
