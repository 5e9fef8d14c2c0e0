/*
 * Moves a virtual sound source along a drawn path while audio plays and derives pitch shift,
 * distance gain and pan from its place relative to the listener. buildGeometry turns the
 * normalised points into pixels, a constant speed and the end frame of each segment;
 * publishGeometryLocked swaps that in under the lock and restarts the motion. From there
 * processBlock counts frames, calls update at short intervals and nextSegment at segment ends,
 * while placeSource jumps to a given play position. The source position is also published for
 * readers that do not take the lock.
 */
#include "processors/spectral/VDoppler.h"

#include "processors/spectral/ChannelVocoders.h"

#include "document/VAudioFile.h"
#include "document/VAudioFileHost.h"
#include "document/VPropertyNames.h"
#include "document/engine/VAudioEngine.h"
#include "processors/core/VEditorStateReload.h"
#include "processors/core/VProcessorIds.h"

#include <cmath>

namespace
{
// Divided by the sample rate this becomes pixels per frame, the unit that speed uses too: about
// 0.1285 at 44100 Hz.
constexpr double soundSpeedPixelsPerSecond = 5666.667;
constexpr double updateSeconds = 0.005;
constexpr int bypassParameterIndex = 3;
const char* const pointCountAttribute = "N_DragPoints";

juce::String pointAttribute (int index, const char* axis)
{
    return "DragPoint_" + juce::String (index) + "_normed_" + axis;
}
} // namespace

VDoppler::VDoppler()
    : VInternalAudioProcessor ("Doppler Effect", VProcessorIds::doppler)
{
    {
        const juce::ScopedLock sl (lock);
        channelCount = 2;
        initialise();
    }

    addQMParameter (new QMParameter ("Distance_Scale", 1.0f, 10.0f, 3.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Pitch_Scale", 0.1f, 10.0f, 1.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Output_Gain", -12.0f, 12.0f, 0.0f, this, false, 0, true, false, 1.0f));
    addQMParameter (new QMParameter ("Bypass_ToggleState", 0.0f, 1.0f, 0.0f, this, true, 2, false, false, 1.0f));
    pushAllParameters();
}

VDoppler::~VDoppler()
{
    setAudioFile (nullptr);
}

void VDoppler::initialise()
{
    pitchRatio = 1.0f;
    speedOfSound = soundSpeedPixelsPerSecond / currentSampleRate;
    finished = false;
    pitchBypass = false;
    updateInterval = juce::jmax (1, (int) (currentSampleRate * updateSeconds));
    distanceGain = 1.0;
    distanceScale = 3.0;
    inversePitchScale = 1.0;
    outputGain = 1.0;
    source = { -10.0f, -10.0f };

    vocoders = ChannelVocoders::create (channelCount, hopSize, blockSize, padLength, true);
    setLatencySamples (pitchBypass ? 0 : blockSize - 1);
}

void VDoppler::numChannelsChanged()
{
    {
        const juce::ScopedLock sl (lock);
        channelCount = juce::jmax (1, getTotalNumInputChannels());
        initialise();
    }
    pushAllParameters();
}

void VDoppler::parameterChanged (int index, double plainValue)
{
    const auto v = (float) plainValue;
    switch (index)
    {
        case 0: distanceScale = v; break;
        // Stored inverted because it scales the speed of sound: a pitch scale of 2 halves it,
        // which makes the shift stronger.
        case 1: inversePitchScale = 1.0 / (double) v; break;
        // Decibels to a factor: 6 dB gives about 2.0, 0 dB gives 1.
        case 2: outputGain = v <= -100.0f ? 0.0 : std::pow (10.0, (double) v / 20.0); break;
        case bypassParameterIndex:
            pitchBypass = v >= 0.5f;
            setLatencySamples (pitchBypass ? 0 : blockSize - 1);
            break;
        default: break;
    }
}

void VDoppler::setPitchBypass (bool shouldBypass)
{
    const juce::ScopedLock sl (lock);
    pitchBypass = shouldBypass;
    setLatencySamples (pitchBypass ? 0 : blockSize - 1);
}

void VDoppler::setUnboundLength (juce::int64 frames)
{
    const juce::ScopedLock sl (lock);
    // Only stores the length; speed and segment ends follow when the geometry is next built, and
    // then only without a document.
    unboundLength = juce::jmax ((juce::int64) 0, frames);
}

juce::Point<float> VDoppler::getSourcePosition() const noexcept
{
    return { shownSourceX.load(), shownSourceY.load() };
}

void VDoppler::publishSourceLocked()
{
    shownSourceX.store (source.x);
    shownSourceY.store (source.y);
}

VDoppler::State VDoppler::getState() const
{
    const juce::ScopedLock sl (lock);
    return { source, distanceGain, pan, outputGain, pitchRatio, finished };
}

void VDoppler::setAudioFile (VAudioFile* file)
{
    VInternalAudioProcessor::setAudioFile (file);
    ChannelVocoders::follow (listenedFile, file, *this);
}

void VDoppler::audioFileClosed()
{
    ChannelVocoders::follow (listenedFile, nullptr, *this);
}

void VDoppler::changeMessageCallback (VChangeBroadcaster* broadcaster, const juce::String& property)
{
    if (broadcaster != listenedFile || audioFile == nullptr)
        return;

    // While playback runs the processor follows the play head by itself; a moved play head
    // places the source for the next preview.
    if (property == VPropertyNames::playHead)
        if (auto* host = audioFile->getHost(); host != nullptr && host->isPlaybackRunning())
            return;

    const bool selectionChanged = property == VPropertyNames::selection;
    Geometry geometry;
    // Built before the lock is taken, so that audio processing does not wait for it. A new
    // selection changes the path's timing; a moved play head does not.
    if (selectionChanged)
        geometry = buildGeometry();

    const juce::ScopedLock sl (lock);
    const auto playHead = audioFile->getPlayHead();
    if (selectionChanged)
        publishGeometryLocked (geometry);
    else if (property != VPropertyNames::playHead || playHead == placedAt)
        return;
    if (path.size() > 1)
    {
        placeSource (playHead);
        placedAt = playHead;
    }
    publishSourceLocked();
}

juce::Range<juce::int64> VDoppler::getSelection (bool onAudioThread) const
{
    return onAudioThread ? audioFile->getSelectionWithoutLocking() : audioFile->getSelection();
}

juce::int64 VDoppler::getDocumentLength (bool onAudioThread) const
{
    return onAudioThread ? audioFile->getCacheMap().getLengthWithoutLocking() : audioFile->getLength();
}

// No document gives 0 to unboundLength, no selection gives 0 to the last frame (1000 frames: 0 to
// 999), else the selection's own start and end. An empty document gives 0 to 0.
void VDoppler::getRange (juce::int64& start, juce::int64& end, bool onAudioThread) const
{
    start = 0;
    end = audioFile == nullptr ? unboundLength : 0;
    if (audioFile == nullptr)
        return;
    const auto selection = getSelection (onAudioThread);
    if (selection.isEmpty())
    {
        end = juce::jmax ((juce::int64) 0, getDocumentLength (onAudioThread) - 1);
        return;
    }
    start = selection.getStart();
    end = selection.getEnd();
}

void VDoppler::rebuildPath()
{
    auto geometry = buildGeometry();
    const juce::ScopedLock sl (lock);
    publishGeometryLocked (geometry);
    if (path.size() > 1 && audioFile != nullptr)
        placeSource (audioFile->getPlayHead());
    publishSourceLocked();
}

VDoppler::Geometry VDoppler::buildGeometry() const
{
    Geometry geometry;
    geometry.listener = { pathData.listenerX, pathData.listenerY };
    for (const auto& p : pathData.getPoints())
        geometry.path.add ({ p.x * pathData.padWidth, p.y * pathData.padHeight });
    // Fewer than two points, no length or no distance leave segmentEnds empty, which restartMotion
    // takes as nothing to travel.
    if (geometry.path.size() < 2)
        return geometry;

    juce::int64 length = 0;
    VAudioFile* file = nullptr;
    {
        const juce::ScopedLock sl (lock);
        length = unboundLength;
        file = audioFile;
    }
    if (file != nullptr)
    {
        const auto selection = file->getSelection();
        length = selection.isEmpty() ? file->getLength() : selection.getLength();
    }

    const auto& path = geometry.path;
    double total = 0.0;
    for (int i = 0; i + 1 < path.size(); ++i)
        total += (double) path[i].getDistanceFrom (path[i + 1]);
    if (length <= 0 || total <= 0.0)
        return geometry;

    // Pixels per frame, chosen so that the whole path fills the length. Segments of 300 and 100
    // pixels over 100000 frames give 0.004.
    geometry.speed = total / (double) length;
    geometry.segmentEnds.reserve ((size_t) path.size() - 1);
    juce::int64 end = 0;
    for (int i = 0; i + 1 < path.size(); ++i)
    {
        end += (juce::int64) ((double) path[i].getDistanceFrom (path[i + 1]) / total * (double) length);
        // The sums are cut to whole frames, so the last end is set outright to the final frame:
        // the same example ends at 75000 and 99999.
        geometry.segmentEnds.push_back (i + 2 == path.size() ? length - 1 : end);
    }
    return geometry;
}

// Swapping allocates nothing under the lock. The old arrays leave in geometry, which the callers
// declare before taking the lock, so they are freed after it is released.
void VDoppler::publishGeometryLocked (Geometry& geometry)
{
    std::swap (listener, geometry.listener);
    path.swapWith (geometry.path);
    segmentEnds.swap (geometry.segmentEnds);
    std::swap (speed, geometry.speed);
    restartMotion();
}

void VDoppler::restartMotion()
{
    // Assumed until a path with a duration is found; both early returns rely on it, and
    // processBlock then passes audio unchanged.
    finished = true;
    // Without a path there is no source to show; a path that takes no time shows its start.
    if (path.size() < 2)
    {
        source = { offPadPosition, offPadPosition };
        return;
    }
    source = path.getFirst();
    if (segmentEnds.empty())
        return;

    finished = false;
    frameCounter = 0;
    segmentIndex = -1;
    framesSinceUpdate = 0;
    nextSegment();
}

void VDoppler::nextSegment()
{
    ++segmentIndex;
    if (segmentIndex + 1 >= path.size())
    {
        finished = true;
        return;
    }

    const auto from = path[segmentIndex], to = path[segmentIndex + 1];
    const double distance = (double) from.getDistanceFrom (to);
    // Speed times the unit direction: at 0.004 from (0, 0) to (30, 40) this is 0.0024 and 0.0032
    // per frame. Coincident points have no direction and get zero instead of a division by zero.
    velocityX = distance > 0.0 ? speed * (double) (to.x - from.x) / distance : 0.0;
    velocityY = distance > 0.0 ? speed * (double) (to.y - from.y) / distance : 0.0;
}

// Needs a path and a current segment, since velocity and heading come from them. With
// framesElapsed 0 the source stays put and only the derived values are refreshed.
void VDoppler::update (int framesElapsed)
{
    source.x += (float) (framesElapsed * velocityX);
    source.y += (float) (framesElapsed * velocityY);

    const double d = (double) source.getDistanceFrom (listener);
    // Falls off exponentially with distance: with scale 3 the gain is 1/3 at half the pad's width
    // and 1/9 at its full width. Scale 1 keeps the gain at 1.
    distanceGain = std::pow (distanceScale, -2.0 * d / (double) juce::jmax (1.0f, pathData.padWidth));

    // Angle of the line from source to listener. A source straight left gives pi / 2 and pan -1,
    // one straight above gives pi and pan 0.
    const double a = std::atan2 ((double) (listener.x - source.x), (double) (source.y - listener.y));
    const double g = a / juce::MathConstants<double>::pi;
    pan = a > 0.0 ? 2.0 * (g - 1.0) : (a < 0.0 ? 2.0 * (g + 1.0) : 0.0);

    const auto next = path[juce::jmin (segmentIndex + 1, path.size() - 1)];
    const double m = std::atan2 ((double) (next.x - source.x), (double) (source.y - next.y));
    // m is the heading in the same angle convention as a, so the cosine gives the part of the
    // speed directed at the listener: positive when approaching, negative when receding.
    radialSpeed = std::cos (a - m) * speed;

    // At or beyond the speed of sound the ratio has no meaning: it is held at its limit.
    const double c = inversePitchScale * speedOfSound;
    const double denominator = c - radialSpeed;
    // At 44100 Hz and pitch scale 1, approaching at 0.004 gives 0.1285 / 0.1245, about 1.03;
    // receding gives 0.1285 / 0.1325, about 0.97.
    const double ratio = denominator > 0.0 ? c / denominator : (double) maximumPitchRatio;
    pitchRatio = (float) juce::jlimit ((double) minimumPitchRatio, (double) maximumPitchRatio, ratio);

    for (auto& vocoder : vocoders)
        vocoder->setTimeAndPitchRatio (1.0f, pitchRatio);
}

void VDoppler::placeSource (juce::int64 playPosition, bool onAudioThread)
{
    juce::int64 start = 0, end = 0;
    getRange (start, end, onAudioThread);
    if (path.size() < 2 || segmentEnds.empty())
        return;

    if (playPosition < start)
    {
        source = path.getFirst();
        frameCounter = 0;
        segmentIndex = -1;
        framesSinceUpdate = 0;
        finished = false;
        nextSegment();
        return;
    }

    if (playPosition >= end)
    {
        source = path.getLast();
        return;
    }

    frameCounter = playPosition - start;
    int segment = -1;
    // Finds the first segment that ends after this frame. With ends 75000 and 99999, frame 80000
    // is in segment 1, and update then moves 5000 frames on from path[1], 20 pixels at speed
    // 0.004.
    for (size_t i = 0; i < segmentEnds.size(); ++i)
    {
        if (segmentEnds[i] > frameCounter)
        {
            segment = (int) i;
            break;
        }
    }
    // Past the last segment's end: the path has been travelled.
    if (segment < 0)
    {
        source = path.getLast();
        finished = true;
        return;
    }

    finished = false;
    // One less because nextSegment steps before it sets the velocity. The source is then put on
    // the segment's start before update adds the way travelled within it.
    segmentIndex = segment - 1;
    nextSegment();
    source = path[segment];
    update ((int) (frameCounter - (segment > 0 ? segmentEnds[(size_t) segment - 1] : 0)));
    framesSinceUpdate = 0;
}

void VDoppler::prepareToPlay (double sampleRate, int)
{
    auto geometry = buildGeometry();
    const juce::ScopedLock sl (lock);
    if (sampleRate != currentSampleRate)
    {
        currentSampleRate = sampleRate;
        // initialise clears the bypass, so it is carried over and the latency reported again to
        // match.
        const bool bypass = pitchBypass;
        initialise();
        pitchBypass = bypass;
        setLatencySamples (pitchBypass ? 0 : blockSize - 1);
    }
    for (auto& vocoder : vocoders)
    {
        vocoder->setTimeAndPitchRatio (1.0f, 1.0f);
        vocoder->reset();
    }

    // Where playback starts: the host's play head when it tells, else the document's.
    gateBase = audioFile != nullptr ? audioFile->getPlayHead() : 0;
    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
            if (auto samples = position->getTimeInSamples())
                gateBase = *samples;
    gateCounter = 0;
    gateOpen = false;
    pathHold = 0;
    publishGeometryLocked (geometry);

    if (isNonRealtime())
    {
        // Applying pre-rolls twice the latency before the range's first output frame: the path
        // starts moving there, so that it runs along the output.
        juce::int64 start = 0, end = 0;
        getRange (start, end);
        gateBase = start;
        pathHold = 2 * (juce::int64) getLatencySamples();
    }
    else if (path.size() > 1)
    {
        placeSource (gateBase);
        placedAt = gateBase;
    }
    publishSourceLocked();
}

void VDoppler::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock sl (lock);

    juce::int64 start = 0, end = 0;
    getRange (start, end, true);
    const auto length = audioFile != nullptr ? getSelection (true).getLength() : (juce::int64) 0;

    if (auto* head = getPlayHead(); head != nullptr && ! isNonRealtime())
    {
        if (auto position = head->getPosition(); position && position->getIsLooping() && path.size() > 1)
        {
            // While the host loops, each block takes its position from the host, and the gate is
            // tried anew.
            gateBase = position->getTimeInSamples().orFallback (0);
            gateCounter = 0;
            gateOpen = false;
            // The path itself was built off this thread (a selection or pad change publishes it).
            restartMotion();
            placeSource (gateBase, true);
        }
    }

    const int numChannels = buffer.getNumChannels();
    const int numVocoders = juce::jmin (numChannels, (int) vocoders.size());
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int frame = 0; frame < buffer.getNumSamples(); ++frame)
    {
        // Live preview: frames before the selection pass until the first one inside it.
        bool included = true;
        if (length > 0 && ! gateOpen && ! isNonRealtime())
        {
            const auto position = gateBase + gateCounter;
            if (position < start || position > end)
            {
                included = false;
                // Counted only while the gate is shut; once open it stays open until playback is
                // prepared again or loops.
                ++gateCounter;
            }
            else
            {
                gateOpen = true;
            }
        }

        // Such frames keep their input values: no pitch shift, gain or pan.
        if (finished || ! included)
            continue;

        // The powers are computed only when pan has changed, not for each frame. Pan -1 gives left
        // 10^0.075, about 1.19, and right 0.
        if (pan != gainsPan)
        {
            gainsPan = pan;
            leftPanGain = (float) (pan < 0.0 ? std::pow (10.0, -1.5 * pan * 0.05) : (pan > 0.0 ? 1.0 - pan : 1.0));
            rightPanGain = (float) (pan < 0.0 ? pan + 1.0 : (pan > 0.0 ? std::pow (10.0, 1.5 * pan * 0.05) : 1.0));
        }

        for (int c = 0; c < numChannels; ++c)
        {
            float sample = channels[c][frame];
            // Channels without a vocoder skip the shift but still get distance and output gain;
            // pan applies to the first two channels only.
            if (! pitchBypass && c < numVocoders)
                sample = vocoders[(size_t) c]->filterSample (sample);
            sample *= (float) distanceGain;
            if (numChannels >= 2)
            {
                if (c == 0)
                    sample *= leftPanGain;
                else if (c == 1)
                    sample *= rightPanGain;
            }
            channels[c][frame] = sample * (float) outputGain;
        }

        // While this runs the source stands still, but the audio already goes through the vocoders
        // and gains above.
        if (pathHold > 0)
        {
            --pathHold;
            continue;
        }

        if (++framesSinceUpdate >= updateInterval)
        {
            update (framesSinceUpdate);
            framesSinceUpdate = 0;
        }
        if (++frameCounter == segmentEnds[(size_t) segmentIndex])
        {
            // Covers the frames since the last step, so that the segment is travelled to its end;
            // if the step above has just run, this one moves nothing.
            update (framesSinceUpdate);
            nextSegment();
            // Put on the exact corner, so rounding errors do not add up from segment to segment.
            if (! finished)
                source = path[segmentIndex];
            framesSinceUpdate = 0;
        }
    }
    publishSourceLocked();
}

void VDoppler::resetParametersToDefault()
{
    VInternalAudioProcessor::resetParametersToDefault();
    pathData.clear();
    auto geometry = buildGeometry();
    {
        const juce::ScopedLock sl (lock);
        publishGeometryLocked (geometry);
        source = { offPadPosition, offPadPosition };
        publishSourceLocked();
    }
    VEditorStateReload::tellEditorOf (*this);
}

std::unique_ptr<juce::XmlElement> VDoppler::saveSettingsToXml()
{
    const juce::ScopedLock sl (lock);
    auto element = VInternalAudioProcessor::saveSettingsToXml();
    if (element == nullptr)
        return element;
    const auto points = pathData.getPoints();
    // The count is written too because loading reads the points by index up to it. Coordinates are
    // stored normalised, so they do not depend on the pad's size.
    element->setAttribute (pointCountAttribute, points.size());
    for (int i = 0; i < points.size(); ++i)
    {
        element->setAttribute (pointAttribute (i, "X"), (double) points[i].x);
        element->setAttribute (pointAttribute (i, "Y"), (double) points[i].y);
    }
    return element;
}

void VDoppler::loadSettingsFromXml (const juce::XmlElement* element)
{
    {
        const juce::ScopedLock sl (lock);
        VInternalAudioProcessor::loadSettingsFromXml (element);
    }
    // An element with another tag leaves the path as it was.
    if (element == nullptr || ! element->hasTagNameIgnoringNamespace (getSettingsTagFor (getName())))
        return;

    auto coordinate = [element] (const juce::String& name)
    {
        const double v = element->getDoubleAttribute (name, 0.0);
        // A missing or non-finite value becomes 0, and the rest is held to the pad's 0 to 1 range.
        return std::isfinite (v) ? juce::jlimit (0.0, 1.0, v) : 0.0;
    };

    // Bounds the loop below whatever count the element states; without the attribute the path ends
    // up empty.
    const int count = juce::jlimit (0, 4096, element->getIntAttribute (pointCountAttribute, 0));
    pathData.clear();
    for (int i = 0; i < count; ++i)
        pathData.addPoint ({ (float) coordinate (pointAttribute (i, "X")), (float) coordinate (pointAttribute (i, "Y")) });

    auto geometry = buildGeometry();
    {
        const juce::ScopedLock sl (lock);
        publishGeometryLocked (geometry);
        publishSourceLocked();
    }
    VEditorStateReload::tellEditorOf (*this);
}
