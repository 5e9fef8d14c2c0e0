/*
 * Shows the engine's current file in an overview, a time ruler, a waveform and an optional
 * spectrogram, and keeps them in step. The views work in fractions (0..1) of the total length, the
 * file in frames; the editor converts between the two. Changes made in a view arrive as range
 * updates and are applied to all views, then stored in the file. Changes in the engine arrive
 * through observer calls and are shown from the file. Two timers drive play heads and the growing
 * recording. Most handlers need a ready current file and return early without one.
 */
#include "ui/editor/VAudioEditorView.h"

#include "document/VAudioFile.h"
#include "document/VSettingKeys.h"
#include "document/engine/VAudioEngine.h"
#include "document/settings/VSettings.h"
#include "ui/commands/VFileOpener.h"
#include "ui/commands/VMenuCommands.h"
#include "ui/controls/VFileBrowserComponent.h"
#include "ui/editor/VAudioThumbnailRuler.h"
#include "ui/editor/VSpectralRuler.h"
#include "ui/editor/VSpectralView.h"
#include "ui/editor/VUiChangeObserverHub.h"
#include "ui/lookandfeel/VInterfaceHelpers.h"
#include "ui/lookandfeel/VLookAndFeel.h"

//==============================================================================
VAudioEditorView::VAudioThumbnailAndSpectralContainer::VAudioThumbnailAndSpectralContainer (VRangeUpdateManager& manager)
    : waveformComposite (manager), spectralComposite (manager)
{
    setName ("VAudioThumbnailAndSpectralContainer");
    addAndMakeVisible (waveformComposite);
    addAndMakeVisible (spectralComposite);
    borderManager = std::make_unique<VResizableBorderManager> (*this, manager.context.settings);
    borderManager->addLeftComponent (&waveformComposite);
    borderManager->addLeftComponent (&spectralComposite);
    borderManager->setLeftProportion (0, defaultWaveformProportion);
    borderManager->setLeftProportion (1, defaultSpectralProportion);
    // Only the border between the two moves; the container's own edges show no cursor.
    borderManager->showsLeftOuterCursor = false;
    borderManager->showsRightOuterCursor = false;
    borderManager->showsFirstTopCursor = false;
    borderManager->showsLastBottomCursor = false;
    waveformGrip = std::make_unique<VResizableBorderManager::Grip> (waveformComposite, VResizableBorderManager::bottom);
    spectralGrip = std::make_unique<VResizableBorderManager::Grip> (spectralComposite, VResizableBorderManager::top);
    addChildComponent (*waveformGrip);
    addChildComponent (*spectralGrip);
    // Comes after both parts are registered and their default shares are set, so that the defaults
    // cannot overwrite what is restored.
    borderManager->restoreLayout();
}

VAudioEditorView::VAudioThumbnailAndSpectralContainer::~VAudioThumbnailAndSpectralContainer()
{
    // Writes the split to the settings; it hears no more of the mouse.
    removeMouseListener (borderManager.get());
    borderManager.reset();
}

void VAudioEditorView::VAudioThumbnailAndSpectralContainer::resized()
{
    // There is no border manager before the constructor makes it or after the destructor has reset
    // it, and no split can be worked out then.
    if (borderManager == nullptr)
        return;
    const int h = getHeight();
    const bool spectral = spectralComposite.isVisible();
    // Without the spectrogram the waveform takes the whole height; with it both keep their minimums.
    const int b = borderManager->getFirstHeight (true, h, 0, getWidth());
    // The parts meet without a gap: with a height of 500 and a split at 300 the waveform takes 0
    // to 300 and the spectrogram 300 to 500.
    waveformComposite.setBounds (0, 0, getWidth(), b);
    spectralComposite.setBounds (0, b, getWidth(), h - b);
    // The waveform's lower band is a border only while the spectrogram shows.
    waveformGrip->setVisible (spectral);
}

//==============================================================================
VAudioEditorView::VAudioEditorView (VUiContext& contextToUse) : context (contextToUse)
{
    setName ("VAudioEditorView");
    context.engine.addObserver (this);
    VUiChangeObserverHub::getInstance().addObserver (this);

    titleLabel.setName ("Title");
    titleLabel.setFont (juce::Font (14.0f));
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (titleColour));
    overview = std::make_unique<VAudioPreviewView> (rangeUpdateManager);
    timeRuler = std::make_unique<VTimeRulerView> (rangeUpdateManager);
    container = std::make_unique<VAudioThumbnailAndSpectralContainer> (rangeUpdateManager);
    // These four raw pointers lead into the container, which owns the objects. They are usable
    // only while the container lives, and getViews hands two of them on.
    waveformComposite = &container->getWaveformComposite();
    spectralComposite = &container->getSpectralComposite();
    waveformView = &waveformComposite->getWaveformView();
    spectralView = &spectralComposite->getSpectralView();

    for (auto* view : getViews())
        view->setTickSource (timeRuler.get());
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (*overview);
    addAndMakeVisible (*timeRuler);
    addAndMakeVisible (*container);

    // The composite and the view inside it each have their own visible flag, and both must be
    // switched together, here as in setSpectralViewVisible.
    const bool showSpectral = context.settings.getBoolValue (VSettingKeys::showSpectralView, false);
    spectralComposite->setVisible (showSpectral);
    if (auto* view = spectralComposite->getView())
        view->setVisible (showSpectral);

    logo = juce::ImageCache::getFromFile (VLookAndFeel::getResourceFile (VLookAndFeel::logoFileName));
    setOpaque (true);
    // Setting the size runs resized, which places every child, so all of them must exist by now.
    // The file that is already current is then shown directly, because its change message may have
    // been sent before this editor was observing.
    setSize (600, 400);
    showCurrentFile();
}

// Timers and observers go first: their callbacks use the views without checking that they still
// exist. From the container's reset on, waveformView and spectralView point to destroyed objects.
VAudioEditorView::~VAudioEditorView()
{
    stopTimer (playbackTimer);
    stopTimer (recordingTimer);
    context.engine.removeObserver (this);
    VUiChangeObserverHub::getInstance().removeObserver (this);
    container.reset();
    timeRuler.reset();
    overview.reset();
}

juce::Array<VTimeBasedFeatureView*> VAudioEditorView::getViews() const
{
    juce::Array<VTimeBasedFeatureView*> views;
    views.add (overview.get());
    views.add (waveformView);
    if (spectralView != nullptr)
        views.add (spectralView);
    views.add (timeRuler.get());
    return views;
}

// The gate for handlers that need finished audio: a file that is loading, busy or failed counts as
// none here. Code that also has to serve a busy file, such as showCurrentFile, asks the engine
// itself.
VAudioFile* VAudioEditorView::getReadyCurrentFile() const
{
    auto* engine = &context.engine;
    auto* file = engine != nullptr ? engine->getCurrentFile() : nullptr;
    return file != nullptr && file->getStatus() == statusReady ? file : nullptr;
}

bool VAudioEditorView::showsEmptyState() const
{
    auto* engine = &context.engine;
    return engine == nullptr || engine->getCurrentFile() == nullptr;
}

//==============================================================================
void VAudioEditorView::setSpectralViewVisible (bool visible)
{
    spectralComposite->setVisible (visible);
    if (auto* view = spectralComposite->getView())
        view->setVisible (visible);
    // Hiding or showing the spectrogram leaves the container's own size alone, so its layout has
    // to be run by hand to share out the height again.
    container->resized();
    refreshPlayHeads();
}

bool VAudioEditorView::isSpectralViewVisible() const
{
    return spectralComposite->isVisible();
}

void VAudioEditorView::zoomStep (bool zoomIn)
{
    waveformView->zoomStep (zoomIn);
}

void VAudioEditorView::scrollStep (bool backwards)
{
    waveformView->scrollStep (backwards);
}

void VAudioEditorView::stepFftSize (bool up)
{
    spectralView->stepFftSize (up);
}

void VAudioEditorView::updateRulerTicks()
{
    getAmplitudeRuler().updateTicks();
    getFrequencyRuler().updateTicks();
}

// Turns a visible part into a zoom figure: fractions 0.25 to 0.75 of 480000 frames across 1000
// pixels give 0.5 * 480000 / 1000 = 240. During a recording the fractions refer to the recording
// length, so that is used instead of the file's. No file, no width, an empty range or an empty
// file gives the default and avoids a division by zero.
double VAudioEditorView::getSamplesPerPixel (juce::Range<double> fractions, int width) const
{
    auto* engine = &context.engine;
    auto* file = engine != nullptr ? engine->getCurrentFile() : nullptr;
    if (file == nullptr || width == 0)
        return defaultSamplesPerPixel;
    const auto n = engine->isRecording() ? rangeUpdateManager.getRecordingLength() : file->getLength();
    if (! fractions.isEmpty() && n > 0)
        return fractions.getLength() * (double) n / width;
    return defaultSamplesPerPixel;
}

void VAudioEditorView::refreshAllViews()
{
    // The waveform draws its grid at the ruler's ticks: the ruler goes first.
    timeRuler->refreshIfReady();
    waveformView->refreshIfReady();
    overview->refreshIfReady();
    if (spectralView != nullptr)
        spectralView->refreshIfReady();
    updateRulerTicks();
}

void VAudioEditorView::refreshPlayHeads()
{
    if (getReadyCurrentFile() != nullptr)
        updatePlayHeads();
}

juce::Rectangle<int> VAudioEditorView::getWaveformBounds() const
{
    return waveformComposite->getBounds();
}

//==============================================================================
void VAudioEditorView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

// The children cover most of the editor, so the empty-state text and logo are painted after them
// or they would be hidden.
void VAudioEditorView::paintOverChildren (juce::Graphics& g)
{
    if (! showsEmptyState())
        return;
    drawAttributedText (g, "(" + TRANS (emptyStateText) + ")", juce::Colour (titleColour), 20.0f,
                        getLocalBounds().toFloat(), juce::Justification::centred, false);
    if (logo.isValid())
    {
        // The logo takes 12 percent of the shorter side and ends 20 above the middle, clear of the
        // text. In an editor of 600 by 400 it is 48 square, with its corner at 276, 132.
        const int s = (int) juce::jmin (0.12 * getHeight(), 0.12 * getWidth());
        g.drawImage (logo, getWidth() / 2 - s / 2, getHeight() / 2 - s - 20, s, s, 0, 0, logo.getWidth(),
                     logo.getHeight());
    }
}

juce::Point<int> VAudioEditorView::getMinimumPartSize() const
{
    // The container lays its parts out without a gap between them.
    const auto inner = container->getBorderManager().getMinimumLayoutSize (0);
    // The overview takes a share of the height: the least height whose rest holds the container.
    const int fixed = titleHeight + rulerHeight + inner.y;
    // Counts up instead of dividing, so that the truncation is the same as in resized. With a
    // proportion of 0.1 and 200 fixed, 221 leaves 221 - 22 = 199 and is too small, while 222
    // leaves 200. The loop ends only for a proportion below 1.
    int height = fixed;
    while (height - (int) ((float) height * overviewProportion) < fixed)
        ++height;
    return { leftMargin + inner.x, height };
}

void VAudioEditorView::resized()
{
    const auto bounds = getLocalBounds();
    const int x0 = bounds.getX(), y0 = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const int o = (int) ((float) h * overviewProportion);
    const int containerWidth = juce::jmax (0, x0 + w - leftMargin);
    // The waveform composite gives up part of its width to its amplitude ruler. Title, overview
    // and time ruler are narrowed by the same amount, so that a given time lies at the same x in
    // each of them.
    const int waveformWidth = containerWidth - VTimeBasedFeatureViewComposite::rulerWidthFor (containerWidth);
    titleLabel.setBounds (leftMargin, y0, waveformWidth, titleHeight);
    overview->setBounds (leftMargin, y0 + titleHeight, waveformWidth, o);
    timeRuler->setBounds (leftMargin, y0 + titleHeight + o, waveformWidth, rulerHeight);
    container->setBounds (leftMargin, y0 + titleHeight + rulerHeight + o, containerWidth,
                          h - titleHeight - rulerHeight - o - y0);
    refreshPlayHeads();
}

//==============================================================================
void VAudioEditorView::postRange (juce::Range<double> range, VRangeUpdateManager::UpdateType type, int delay)
{
    // Only queues the change, naming the waveform as its source; the views move when the update
    // comes back through applyRangeUpdate.
    rangeUpdateManager.postUpdate ({ range, type, waveformView, delay });
}

void VAudioEditorView::storeViewRange()
{
    auto* engine = &context.engine;
    auto* file = engine != nullptr ? engine->getCurrentFile() : nullptr;
    if (file == nullptr)
        return;
    // While recording the views measure their ranges against the recording's length, and so
    // does the range the transport shows.
    const auto length = (double) (context.engine.isRecording() ? rangeUpdateManager.getRecordingLength() : file->getLength());
    // The waveform's range is the reference for all views: 0.25 to 0.75 of 480000 frames is stored
    // as 120000 to 360000. The flag false marks the change as the editor's own, which
    // audioEngineViewRangeChanged ignores, so it does not come back as a new range.
    const auto range = waveformView->getVisibleRange();
    const auto start = (juce::int64) (length * range.getStart());
    file->setViewRange ({ start, juce::jmax (start, (juce::int64) (length * range.getEnd())) }, false);
}

void VAudioEditorView::applyRangeUpdate (const VRangeUpdateManager::RangeUpdate& update)
{
    auto* engine = &context.engine;
    if (engine->getCurrentFile() == nullptr)
        return;
    const bool playing = engine->isPlaying();
    // The comparison goes by the order in which the types are declared: during playback each type
    // declared after HoverPosition ends the following. Adding or moving an entry in that enum
    // changes which updates do so.
    if (playing && update.type > VRangeUpdateManager::HoverPosition)
        rangeUpdateManager.setFollowPlayback (false);   // the user took over

    switch (update.type)
    {
        // A position of -1 hides the hover bar.
        case VRangeUpdateManager::HoverPosition:
            // A move applied after the pointer has left would leave the bar behind.
            timeRuler->setHoverPosition (isPointerOverViews() ? update.range.getStart() : -1.0);
            break;

        case VRangeUpdateManager::VisibleRange:
        {
            timeRuler->setVisibleRange (update.range);
            waveformView->setVisibleRange (update.range);
            overview->setVisibleRange (update.range);
            if (spectralView != nullptr)
                spectralView->setVisibleRange (update.range);
            if (playing)
            {
                // A range chosen by the user that still holds the play head takes up the following
                // again: position 240000 of 480000 is 0.5, which lies in 0.4 to 0.6. This comes
                // before updatePlayHeads, which asks whether playback is being followed.
                const auto total = (double) engine->getTotalLength();
                const double x = total > 0.0 ? (double) engine->getPlayPosition() / total : 0.0;
                if (update.range.contains (x))
                    rangeUpdateManager.setFollowPlayback (true);
            }
            updatePlayHeads();
            break;
        }

        case VRangeUpdateManager::Selection:
        {
            // The view in which the selection was made already shows it, so it is copied to the
            // others only. An update from another source, such as the overview, moves the visible
            // range and leaves the selections alone.
            auto* source = update.source;
            const bool fromEditView = source != nullptr
                                      && (source == waveformView || source == timeRuler.get()
                                          || (spectralView != nullptr && source == spectralView));
            if (fromEditView)
            {
                const auto shown = source->getSelection();
                for (auto* view : getViews())
                    if (view != source)
                        view->showSelection (shown);
            }
            waveformView->setVisibleRange (update.range);
            overview->setVisibleRange (update.range);
            if (spectralView != nullptr)
                spectralView->setVisibleRange (update.range);
            timeRuler->setVisibleRange (update.range);
            updatePlayHeads();
            break;
        }

        // These updates do not call updatePlayHeads, which could itself post the next page turn or
        // scroll. The playback timer and the engine's play-head messages move the heads.
        case VRangeUpdateManager::PageTurn:
        case VRangeUpdateManager::PlaybackScroll:
        case VRangeUpdateManager::PlayStart:
            waveformView->setVisibleRange (update.range);
            overview->setVisibleRange (update.range);
            if (spectralView != nullptr)
                spectralView->setVisibleRange (update.range);
            timeRuler->setVisibleRange (update.range);
            break;
    }
    // Runs after the switch, because it reads the range the waveform has just been given.
    storeViewRange();
}

//==============================================================================
void VAudioEditorView::updatePlayHeads()
{
    auto* engine = &context.engine;
    const auto p = engine->getPlayPosition();
    const auto total = rangeUpdateManager.getTotalLength();
    const double x = total > 0 ? (double) p / (double) total : 0.0;
    bool following = false;
    // followPlayHead compares the new position with the one from the previous call, so
    // lastPlayFraction may be overwritten only afterwards.
    followPlayHead (x, following);
    lastPlayFraction = x;
    for (auto* view : getViews())
        view->updatePlayHead (p, following);
}

// Decides whether the visible range has to move with the play head at fraction x, and posts the
// move instead of making it. The caller passes "following" in as false; it becomes true only while
// the view scrolls with the head in its middle. If both settings are on, page turning wins over
// scrolling.
void VAudioEditorView::followPlayHead (double x, bool& following)
{
    auto* engine = &context.engine;
    const auto range = waveformView->getVisibleRange();
    const double s = range.getStart(), e = range.getEnd(), length = e - s;
    const bool turnPage = context.settings.getBoolValue (VSettingKeys::playbackTurnPage, true);
    const bool scroll = context.settings.getBoolValue (VSettingKeys::playbackScroll, false);

    if (engine->isPlaying() && ! engine->isRecording())
    {
        // While a mouse button is held on one of these views the range stays put, or the audio
        // would slide away under a drag.
        const auto pressed = [] (juce::Component* c) { return c != nullptr && c->isMouseButtonDown (true); };
        if (pressed (waveformView) || pressed (overview.get()) || pressed (spectralView))
            return;
        // With the view starting at 0.5, a head that moves from 0.49 to 0.51 has crossed the left
        // edge and following resumes. A head already inside at the last call does not count. The
        // view itself moves from the next call on.
        if (! rangeUpdateManager.isFollowingPlayback())
        {
            // Following resumes once the play head enters the view from its left edge.
            if (x >= s && s > lastPlayFraction)
                rangeUpdateManager.setFollowPlayback (true);
            return;
        }
        if (turnPage)
        {
            // The new page starts at the play head and keeps its length: a view of 0.2 to 0.3 with
            // the head at 0.3 asks for 0.3 to 0.4 before clamping.
            if (x >= e)
            {
                double start = x, end = x + length;
                VTimeBasedFeatureView::clampRange (start, end);
                postRange ({ start, juce::jmax (start, end) }, VRangeUpdateManager::PageTurn, VRangeUpdateManager::rangeDelayMs);
            }
        }
        else if (scroll)
        {
            // Centres the view on the head: 0.5 with a length of 0.2 gives 0.4 to 0.6. A view
            // showing the whole file has nothing to scroll. Where the range touches either end of
            // the file, the head moves across the view instead of staying in its middle, so
            // "following" stays false.
            double start = x - length / 2.0, end = x + length / 2.0;
            VTimeBasedFeatureView::clampRange (start, end);
            const juce::Range<double> next (start, juce::jmax (start, end));
            if (next != range && length < 1.0)
            {
                postRange (next, VRangeUpdateManager::PlaybackScroll, VRangeUpdateManager::rangeDelayMs);
                following = next.getStart() > 0.0 && next.getEnd() < 1.0;
            }
        }
        return;
    }

    // A recording is followed by page turns only, whatever the scroll setting says, and the
    // following flag is not asked. The page is worked out in frames: a view of 1000 to 3000 with
    // the head at 3000 continues with 3000 to 2 * 3000 - 1000 = 5000, which in a total of 10000 is
    // 0.3 to 0.5.
    if (engine->isRecording() && engine->isPlaying() && turnPage && length < 1.0)
    {
        auto* file = getReadyCurrentFile();
        if (file == nullptr)
            return;
        const auto frames = waveformView->getVisibleSampleRange();
        const auto a = frames.getStart(), b = frames.getEnd();
        const auto p = engine->getPlayPosition();
        const auto total = (double) rangeUpdateManager.getTotalLength();
        if (p >= a && p >= b && total > 0.0)
        {
            double start = (double) b / total, end = (double) (2 * b - a) / total;
            VTimeBasedFeatureView::clampRange (start, end);
            postRange ({ start, juce::jmax (start, end) }, VRangeUpdateManager::PageTurn, VRangeUpdateManager::rangeDelayMs);
        }
    }
}

void VAudioEditorView::timerCallback (int timerId)
{
    if (timerId == playbackTimer)
    {
        refreshPlayHeads();
        return;
    }
    if (timerId != recordingTimer)
        return;
    auto* engine = &context.engine;
    auto* file = engine->getCurrentFile();
    if (! engine->isRecording() || file == nullptr)
        return;
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    const auto length = file->getLength();
    const auto peaks = file->getNumPeaks();
    // Skips the tick when neither the length nor the number of peaks has changed since the last
    // refresh, or while the pause set after a slow refresh lasts.
    if ((length == refreshedRecordingLength && peaks == refreshedRecordingPeaks) || startMs < nextRecordingRefreshMs)
        return;
    refreshedRecordingLength = length;
    refreshedRecordingPeaks = peaks;
    refreshRecordingViews (*file);
    // A refresh longer than the period would have the next tick's message waiting as it ends,
    // and the loop would handle timer messages only.
    const auto endMs = juce::Time::getMillisecondCounterHiRes();
    // With a period of 40 ms, a refresh running from 1000 to 1060 holds the next one back until
    // 1100; a quick one sets 0 and the next tick is free to refresh.
    nextRecordingRefreshMs = endMs - startMs > recordingTimerMs ? endMs + recordingTimerMs : 0.0;
}

void VAudioEditorView::refreshRecordingViews (VAudioFile& file)
{
    timeRuler->refreshIfReady();
    waveformView->refreshIfReady();
    overview->refreshIfReady();
    const double rate = (double) file.getSampleRate();
    if (rate > 0.0)
    {
        // The recorded time comes from the number of peaks, not from the file's length, which may
        // include audio that was there before. If the range covers 10 s and 8 s are recorded, 2 s
        // are left; once the rest falls below the headroom, the range is extended before the take
        // reaches its end.
        const double recordedSeconds = (double) file.getNumPeaks() * VUiPeakBuffer::framesPerPeak / rate;
        if ((double) rangeUpdateManager.getTotalLength() / rate - recordedSeconds < recordingHeadroomSeconds)
        {
            // Every view measures against the longer recording.
            rangeUpdateManager.extendRecordingLength (rate);
            for (auto* view : getViews())
                view->updateRecordingRange();
            // The views must have taken over the longer range first, since both calls measure
            // against the new length.
            storeViewRange();
            updatePlayHeads();
        }
    }
    // The take grows and moves the audio after it: the spectrogram draws its columns for the
    // frames they stand for now (its passes coalesce, so this asks for the next one).
    if (spectralView != nullptr)
        spectralView->refreshIfReady();
}

void VAudioEditorView::startRecordingRange()
{
    auto* file = getReadyCurrentFile();
    if (file == nullptr)
        return;
    const auto length = file->getLength();
    // A file with audio starts with its own length as the range. An empty one has no length to
    // divide by, so it gets a stretch of emptyRecordingSeconds: at 48000 Hz, that many times 48000
    // frames.
    rangeUpdateManager.setRecordingLength (length > 0 ? length : (juce::int64) file->getSampleRate() * emptyRecordingSeconds);
    recordingIntoFile = length > 0;
    // No real length or peak count is -1, so the first tick finds a difference and refreshes.
    refreshedRecordingLength = refreshedRecordingPeaks = -1;
    nextRecordingRefreshMs = 0.0;
    for (auto* view : getViews())
        view->updateRecordingRange();
    storeViewRange();
    startTimer (recordingTimer, recordingTimerMs);
}

//==============================================================================
juce::Range<double> VAudioEditorView::toFractions (VAudioFile& file, juce::Range<juce::int64> frames) const
{
    // Frames 120000 to 240000 of 480000 become 0.25 to 0.5. An empty file gives an empty range,
    // which callers treat as nothing to show.
    const auto length = (double) file.getLength();
    if (length <= 0.0)
        return {};
    return { (double) frames.getStart() / length, (double) frames.getEnd() / length };
}

juce::Range<double> VAudioEditorView::getClampedViewFractions (VAudioFile& file) const
{
    const auto length = file.getLength();
    if (length <= 0)
        return { 0.0, 1.0 };
    const auto stored = file.getViewRange();
    // A typed range can reach past the file; the views only show what lies inside it.
    const auto start = juce::jlimit ((juce::int64) 0, length, stored.getStart());
    const auto end = juce::jlimit (start, length, stored.getEnd());
    if (start != stored.getStart() || end != stored.getEnd())
        file.setViewRange ({ start, end }, false);
    return toFractions (file, { start, end });
}

void VAudioEditorView::audioEngineFilesChanged()
{
    hideStrayHoverBar();
}

bool VAudioEditorView::isPointerOverViews() const
{
    // Where the pointer really is: a modal chooser or a late move can leave the views' own
    // mouse-over state behind.
    const auto pointer = juce::Desktop::getMousePosition();
    for (auto* view : getViews())
        if (view->isShowing() && view->getScreenBounds().contains (pointer))
            return true;
    return false;
}

void VAudioEditorView::hideStrayHoverBar()
{
    if (! isPointerOverViews())
        timeRuler->setHoverPosition (-1.0);
}

void VAudioEditorView::audioEngineFileLoaded (VAudioFile* file)
{
    if (file == nullptr)
        return;
    // View range and selection are reset for every file that loads, also one in the background, so
    // that it is in order when it becomes current. The views are touched only for the current
    // file.
    const juce::Range<juce::int64> whole (0, file->getLength());
    if (file->getViewRange() != whole)
        file->setViewRange (whole, true);
    file->setSelection ({ 0, 0 }, true);
    if (file != context.engine.getCurrentFile())
        return;
    for (auto* view : getViews())
        view->setAudioFile (file);
    updateRulerTicks();
    waveformView->refreshIfReady();
    if (spectralView != nullptr)
        spectralView->refreshIfReady();
    rangeUpdateManager.setFollowPlayback (true);
    lastPlayFraction = 0.0;
}

void VAudioEditorView::audioEngineFileStatusChanged (VAudioFile* file)
{
    // A completed save-as renames the document.
    if (file != nullptr && file == context.engine.getCurrentFile())
        updateTitle();
    auto* current = getReadyCurrentFile();
    if (current == nullptr)
        return;
    // The exchange reads and clears the mark in one step, so a postponed edit is shown once.
    // Without one, a changed channel count still needs a full refresh, as the waveform has the
    // wrong number of channels on show.
    if (std::exchange (editPendingDisplay, false))
        showEditedFile (*current);
    else if (current->getNumChannels() != waveformView->getNumDisplayChannels())
        refreshAllViews();
    else
        // A load may announce its audio before the file is ready; the rulers' ticks need it ready.
        updateRulerTicks();
}

void VAudioEditorView::audioEngineFileDataChanged (VAudioFile* file)
{
    if (file == nullptr || file != context.engine.getCurrentFile())
        return;
    // Announced while the file was still busy: its ready status brings the display up to date.
    if (file->getStatus() != statusReady)
    {
        // Only a busy file will report ready after the edit and have it shown then. Any other
        // status, such as loading, clears the mark, because the whole file is put on show when it
        // is loaded.
        editPendingDisplay = file->getStatus() == statusBusy;
        return;
    }
    showEditedFile (*file);
}

void VAudioEditorView::audioEngineActionFinished (VAudioFile* file)
{
    // Every finished action may change the modified mark, a copy or save clears it.
    if (file != nullptr && file == context.engine.getCurrentFile())
        updateTitle();
}

void VAudioEditorView::showEditedFile (VAudioFile& file)
{
    // The views need the new audio before the range is stored. They keep their fractions, so the
    // frames behind them change with the length: 0.25 to 0.5 means 250 to 500 of 1000 frames, but
    // 200 to 400 after a cut to 800. An emptied file has no frames to store and goes back to the
    // whole range.
    refreshAllViews();
    if (file.getLength() == 0)
        postRange ({ 0.0, 1.0 }, VRangeUpdateManager::VisibleRange, VRangeUpdateManager::rangeDelayMs);
    else
        storeViewRange();
    showSelectionOf (file);
    updatePlayHeads();
    updateTitle();
}

void VAudioEditorView::showSelectionOf (VAudioFile& file)
{
    const auto frames = file.getSelection();
    // An empty selection is passed on as an empty range, so that the views drop what they showed
    // before.
    const auto fractions = frames.isEmpty() ? juce::Range<double>() : toFractions (file, frames);
    for (auto* view : getViews())
        view->showSelection (fractions);
}

void VAudioEditorView::updateTitle()
{
    auto* current = context.engine.getCurrentFile();
    titleLabel.setText (current != nullptr ? current->getFileName (true) : juce::String(), juce::dontSendNotification);
}

// The timer runs only while the engine plays; its ticks end up in updatePlayHeads, which also does
// the page turning and scrolling.
void VAudioEditorView::audioEnginePlaybackStateChanged()
{
    if (getReadyCurrentFile() == nullptr)
        return;
    if (context.engine.isPlaying())
        startTimer (playbackTimer, playbackTimerMs);
    else
        stopTimer (playbackTimer);
}

void VAudioEditorView::audioEngineRecordStateChanged()
{
    if (getReadyCurrentFile() == nullptr)
        return;
    if (context.engine.isRecording())
    {
        startRecordingRange();
    }
    else
    {
        // The final state of the take is drawn once more in the overview before the ticks that
        // refreshed it end.
        overview->refreshIfReady();
        stopTimer (recordingTimer);
    }
}

// Puts the current file on show from scratch, both at start and after each change of file. With no
// file, or one still loading or failed, the views are emptied; a busy file is shown like a ready
// one. Unlike the edits, this sets the ranges directly, without posting an update.
void VAudioEditorView::showCurrentFile()
{
    hideStrayHoverBar();
    auto* engine = &context.engine;
    auto* current = engine->getCurrentFile();
    if (current == nullptr)
    {
        for (auto* view : getViews())
            view->setAudioFile (nullptr);
        updateRulerTicks();
        updateTitle();
        repaint();
        return;
    }
    updateTitle();
    // A postponed edit belonged to the file shown before; this one is drawn in full below.
    editPendingDisplay = false;
    const auto status = current->getStatus();
    if (status != statusBusy && status != statusReady)
    {
        // Still loading, or failed: nothing of another file stays on show under its name.
        for (auto* view : getViews())
            view->setAudioFile (nullptr);
        updateRulerTicks();
        repaint();
        return;
    }
    for (auto* view : getViews())
        view->setAudioFile (current);
    refreshAllViews();
    // Starting from a last position of 0, the first update cannot mistake the previous file's play
    // head for one entering this view.
    rangeUpdateManager.setFollowPlayback (true);
    lastPlayFraction = 0.0;
    const auto range = getClampedViewFractions (*current);
    if (! range.isEmpty())
    {
        for (auto* view : getViews())
            view->setVisibleRange (range);
        updatePlayHeads();
    }
    showSelectionOf (*current);
    repaint();
}

void VAudioEditorView::audioEngineCurrentFileChanged()
{
    showCurrentFile();
}

void VAudioEditorView::audioEnginePlayHeadChanged()
{
    if (getReadyCurrentFile() != nullptr)
        updatePlayHeads();
}

void VAudioEditorView::audioEngineSelectionChanged (VAudioFile* file, bool isUpdate)
{
    if (file == nullptr || file != context.engine.getCurrentFile() || file->getStatus() == statusLoading)
        return;
    const auto frames = file->getSelection();
    // A cleared selection is shown whoever cleared it, before isUpdate is looked at. For a
    // selection with a length, false means that the views already show it.
    if (frames.isEmpty())
    {
        for (auto* view : getViews())
            view->clearSelection();
        return;
    }
    if (! isUpdate)
        return;
    const auto fractions = toFractions (*file, frames);
    for (auto* view : getViews())
        view->showSelection (fractions);
    context.commands.commandStatesChanged();
}

void VAudioEditorView::audioEngineViewRangeChanged (VAudioFile* file, bool isUpdate)
{
    // A "view" message is the echo of the editor's own change.
    auto* current = getReadyCurrentFile();
    if (current == nullptr || ! isUpdate || file != current)
        return;
    // The stored range may reach outside the file or be empty once clamped; an empty one would
    // leave the views nothing to display, so they keep their range.
    const auto range = getClampedViewFractions (*current);
    if (range.isEmpty())
        return;
    for (auto* view : getViews())
        view->setVisibleRange (range);
    updatePlayHeads();
}

//==============================================================================
bool VAudioEditorView::isInterestedInFileDrag (const juce::StringArray& files)
{
    return context.fileOpener.canOpen (files);
}

void VAudioEditorView::filesDropped (const juce::StringArray& files, int, int)
{
    // Files from outside the application make the last opened one current, while itemDropped, for
    // files dragged within it, does so only when no file is current.
    context.fileOpener.open (VOpenPaths::named (files), VOpenRule::lastOpened);
}

juce::StringArray VAudioEditorView::getDraggedFiles (const SourceDetails& source)
{
    return VFileBrowserComponent::getDraggedFiles (source);
}

bool VAudioEditorView::isInterestedInDragSource (const SourceDetails& source)
{
    const auto paths = getDraggedFiles (source);
    return ! paths.isEmpty() && context.fileOpener.canOpen (paths);
}

void VAudioEditorView::itemDropped (const SourceDetails& source)
{
    context.fileOpener.open (VOpenPaths::named (getDraggedFiles (source)), VOpenRule::lastOpenedIfNoneIsCurrent);
}

//==============================================================================
void VAudioEditorView::uiSelectionDragged (VAudioFile* file, juce::Range<juce::int64> frames)
{
    auto* engine = &context.engine;
    if (file == nullptr || file != engine->getCurrentFile())
        return;
    // Shows the frames handed over by the drag, not the selection stored in the file, so that all
    // views follow while the mouse still moves.
    const auto fractions = toFractions (*file, frames);
    overview->showSelection (fractions);
    timeRuler->showSelection (fractions);
    waveformView->showSelection (fractions);
    if (spectralView != nullptr)
        spectralView->showSelection (fractions);
}

void VAudioEditorView::uiPlayStartChanged (VAudioFile* file)
{
    auto* engine = &context.engine;
    if (file == nullptr || file != engine->getCurrentFile())
        return;
    const auto total = rangeUpdateManager.getTotalLength();
    const double x = total > 0 ? (double) engine->getPlayPosition() / (double) total : 0.0;
    const auto range = waveformView->getVisibleRange();
    // A start outside the view is brought to its middle: with 0.1 to 0.3 visible and the start at
    // 0.6, the view moves to 0.5 to 0.7. The end of the range counts as outside. The update is
    // posted without delay, and not at all when clamping leaves the range as it was.
    if (x < range.getStart() || x >= range.getEnd())
    {
        double start = x - range.getLength() / 2.0, end = x + range.getLength() / 2.0;
        VTimeBasedFeatureView::clampRange (start, end);
        const juce::Range<double> next (start, juce::jmax (start, end));
        if (next != range)
            postRange (next, VRangeUpdateManager::PlayStart, 0);
    }
    updatePlayHeads();
}
