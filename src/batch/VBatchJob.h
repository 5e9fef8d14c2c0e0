#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** One entry of the batch job list. The kind of a job is its class; its name is the kind's name
    ("Export", "Normalize", "Processor", "Sample rate/depth conversion"), which the list shows
    translated.

    Jobs are shared: the batch engine owns them through std::shared_ptr, and whatever outlives a
    list edit (a processor window in batch mode, a plug-in being created for a job, an open
    settings dialog) keeps a std::weak_ptr (weak_from_this()) or the job's id, never a bare
    pointer, so a job removed meanwhile is simply gone for it. Message thread only. */
class VBatchJob : public std::enable_shared_from_this<VBatchJob>
{
public:
    using Ptr = std::shared_ptr<VBatchJob>;

    static constexpr const char* exportKind = "Export";
    static constexpr const char* normalizeKind = "Normalize";
    static constexpr const char* processorKind = "Processor";
    static constexpr const char* sampleTypeKind = "Sample rate/depth conversion";

    virtual ~VBatchJob();

    /** The kind's name (untranslated). */
    const juce::String name;

    /** What the job list and the batch's reports call the job: its kind translated, and for a
        processor job the processor's name after ": ". */
    virtual juce::String getDisplayText() const;

    /** Unique for the run of the program and never reused: the identity that dialogs and
        "Configure" buttons carry, where a row number would change with every move. */
    juce::int64 getId() const noexcept { return id; }

    /** Told when the job leaves the list (removed, or its list destroyed), so that a window
        editing it closes. Listeners remove themselves at the latest in their destructors. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void batchJobRemoved (VBatchJob& job) = 0;
    };
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Tells the listeners once; the list calls it when it drops the job. */
    void notifyRemoved();
    bool wasRemoved() const noexcept { return removed; }

protected:
    explicit VBatchJob (const juce::String& kindName);

private:
    const juce::int64 id;
    bool removed = false;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (VBatchJob)
};
