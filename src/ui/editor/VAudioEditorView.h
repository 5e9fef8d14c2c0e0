#pragma once

#include "document/engine/VAudioEngineObserver.h"
#include "ui/controls/VResizableBorderManager.h"
#include "ui/editor/VAudioPreviewView.h"
#include "ui/editor/VRangeUpdateManager.h"
#include "ui/editor/VTimeBasedFeatureViewComposite.h"
#include "ui/editor/VTimeRulerView.h"
#include "ui/editor/VUiChangeObserver.h"
#include "ui/lookandfeel/VPalette.h"

/** The editor of the current file: from top to bottom the title with the file's name, the overview
    strip, the time ruler and a container with the waveform composite above the optional
    spectrogram composite. It owns the range update manager its time-axis views share and applies
    every coalesced update to all of them, keeps them in step with the engine, moves the view along
    with playback ("Playback Turn Page" or "Playback Scroll"), grows the range while recording,
    shows an empty state while no file is current and opens files dropped from the desktop or
    dragged from the file browser. Message thread. */
class VAudioEditorView : public juce::Component,
                         public VAudioEngineObserver,
                         public juce::MultiTimer,
                         public juce::FileDragAndDropTarget,
                         public juce::DragAndDropTarget,
                         public VUiChangeObserver,
                         public VRangeUpdateManager::Owner,
                         public VResizableBorderManager::Part
{
public:
    /** The waveform composite above the spectrogram composite; the user drags the border between
        them (with the rules of every panel border), and the split is kept in the settings under the
        container's name. */
    class VAudioThumbnailAndSpectralContainer : public juce::Component
    {
    public:
        static constexpr float defaultWaveformProportion = 0.7f;
        static constexpr float defaultSpectralProportion = 0.3f;

        explicit VAudioThumbnailAndSpectralContainer (VRangeUpdateManager& manager);
        ~VAudioThumbnailAndSpectralContainer() override;

        VAudioThumbnailComposite& getWaveformComposite() noexcept { return waveformComposite; }
        VSpectralComposite& getSpectralComposite() noexcept { return spectralComposite; }
        double getWaveformProportion() const noexcept { return borderManager->getFirstLeftProportion(); }
        VResizableBorderManager& getBorderManager() noexcept { return *borderManager; }

        void resized() override;

    private:
        VAudioThumbnailComposite waveformComposite;
        VSpectralComposite spectralComposite;
        std::unique_ptr<VResizableBorderManager> borderManager;
        /** Over the border: a press there moves it instead of selecting in the views. */
        std::unique_ptr<VResizableBorderManager::Grip> waveformGrip, spectralGrip;

        JUCE_DECLARE_NON_COPYABLE (VAudioThumbnailAndSpectralContainer)
    };

    enum TimerId : int
    {
        playbackTimer = 0,
        recordingTimer = 1
    };

    static constexpr int playbackTimerMs = 30;
    static constexpr int recordingTimerMs = 65;
    static constexpr int titleHeight = 33;
    static constexpr int rulerHeight = 33;
    static constexpr int leftMargin = 20;
    static constexpr float overviewProportion = 0.05f;
    static constexpr juce::uint32 backgroundColour = VPalette::editorBackground;
    static constexpr juce::uint32 titleColour = VPalette::editorTitle;
    static constexpr double defaultSamplesPerPixel = 10.0;
    /** Recording into an empty file starts with this much room. */
    static constexpr int emptyRecordingSeconds = 10;
    /** The range grows when less than this many seconds are left. */
    static constexpr double recordingHeadroomSeconds = 5.0;
    static constexpr const char* emptyStateText = "Please open or drag a file";

    explicit VAudioEditorView (VUiContext& context);
    ~VAudioEditorView() override;

    void setSpectralViewVisible (bool visible);
    bool isSpectralViewVisible() const;
    void zoomStep (bool zoomIn);
    void scrollStep (bool backwards);
    void stepFftSize (bool up);

    /** Frames per pixel of a range of the current file (the recording while recording); 10
        without a file, at width 0 or for an empty range. */
    double getSamplesPerPixel (juce::Range<double> fractions, int width) const;
    void refreshAllViews();
    void refreshPlayHeads();
    /** The waveform composite's bounds inside its parent. */
    juce::Rectangle<int> getWaveformBounds() const;
    /** The title, overview and time ruler above the container of the waveform and the
        spectrogram at their least sizes, right of the margin. */
    juce::Point<int> getMinimumPartSize() const override;

    void applyRangeUpdate (const VRangeUpdateManager::RangeUpdate& update) override;

    VRangeUpdateManager& getRangeUpdateManager() noexcept { return rangeUpdateManager; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    VAudioPreviewView& getOverview() noexcept { return *overview; }
    VTimeRulerView& getTimeRuler() noexcept { return *timeRuler; }
    VAudioThumbnailView& getWaveformView() noexcept { return *waveformView; }
    VAudioThumbnailAndSpectralContainer& getContainer() noexcept { return *container; }
    VSpectralView& getSpectralView() noexcept { return *spectralView; }
    VAudioThumbnailRuler& getAmplitudeRuler() noexcept { return waveformComposite->getAmplitudeRuler(); }
    VSpectralRuler& getFrequencyRuler() noexcept { return spectralComposite->getFrequencyRuler(); }
    /** Whether the empty state is drawn now. */
    bool showsEmptyState() const;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void timerCallback (int timerId) override;

    void audioEngineFilesChanged() override;
    void audioEngineFileLoaded (VAudioFile*) override;
    void audioEngineFileStatusChanged (VAudioFile*) override;
    void audioEngineFileDataChanged (VAudioFile*) override;
    void audioEngineActionFinished (VAudioFile*) override;
    void audioEnginePlaybackStateChanged() override;
    void audioEngineRecordStateChanged() override;
    void audioEngineCurrentFileChanged() override;
    void audioEnginePlayHeadChanged() override;
    void audioEngineSelectionChanged (VAudioFile*, bool isUpdate) override;
    void audioEngineViewRangeChanged (VAudioFile*, bool isUpdate) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInDragSource (const SourceDetails& source) override;
    void itemDropped (const SourceDetails& source) override;

    void uiSelectionDragged (VAudioFile* file, juce::Range<juce::int64> frames) override;
    void uiPlayStartChanged (VAudioFile* file) override;

private:
    /** The four time-axis views: overview, waveform, spectrogram (when built) and time ruler. */
    juce::Array<VTimeBasedFeatureView*> getViews() const;
    void updatePlayHeads();
    void followPlayHead (double x, bool& following);
    void postRange (juce::Range<double> range, VRangeUpdateManager::UpdateType type, int delay);
    /** The current file when it is ready. */
    VAudioFile* getReadyCurrentFile() const;
    /** The file's view range as fractions, kept inside 0..1 with start <= end; a stored range that
        left the file is written back clamped. (0, 1) for a file without frames. */
    juce::Range<double> getClampedViewFractions (VAudioFile& file) const;
    juce::Range<double> toFractions (VAudioFile& file, juce::Range<juce::int64> frames) const;
    void storeViewRange();
    void startRecordingRange();
    /** The views show the recording as far as it got; the range grows when it nears its end. */
    void refreshRecordingViews (VAudioFile& file);
    void showCurrentFile();
    /** After an edit, undo or redo of the current file: every view measures against the file's
        length now and shows its selection and play head; the title its modified mark. */
    void showEditedFile (VAudioFile& file);
    void showSelectionOf (VAudioFile& file);
    /** The current file's name with its modified mark, or nothing. */
    void updateTitle();
    /** Hides the hover bar unless the pointer is over one of the views: a modal chooser that
        opened a file swallowed the views' mouse-exit. */
    void hideStrayHoverBar();
    bool isPointerOverViews() const;
    void updateRulerTicks();
    /** The full paths of the files selected in a file browser drag, in selection order. */
    static juce::StringArray getDraggedFiles (const SourceDetails& source);

    juce::Label titleLabel;
    VUiContext& context;
    VRangeUpdateManager rangeUpdateManager { *this, context };
    std::unique_ptr<VAudioPreviewView> overview;
    std::unique_ptr<VTimeRulerView> timeRuler;
    std::unique_ptr<VAudioThumbnailAndSpectralContainer> container;
    VAudioThumbnailComposite* waveformComposite = nullptr;
    VSpectralComposite* spectralComposite = nullptr;
    VAudioThumbnailView* waveformView = nullptr;
    VSpectralView* spectralView = nullptr;
    double lastPlayFraction = 0.0;
    bool recordingIntoFile = false;
    /** The recording's length and peaks at the views' last refresh while recording: a tick
        refreshes only when they changed. */
    juce::int64 refreshedRecordingLength = -1, refreshedRecordingPeaks = -1;
    /** After a refresh that outlasted the timer's period, none comes before this millisecond
        counter time, so that the ticks leave the message loop time for the window's events. */
    double nextRecordingRefreshMs = 0.0;
    /** The current file changed while it was busy: shown again once it is ready. */
    bool editPendingDisplay = false;
    juce::Image logo;

    JUCE_DECLARE_NON_COPYABLE (VAudioEditorView)
};
