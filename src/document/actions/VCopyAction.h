#pragma once

#include "document/actions/VAction.h"

#include <memory>

/** Copies a range of a document into a clipboard cache of its own. The engine keeps the newest
    copy as its clipboard; pastes keep the copy they read alive and wait until it has been written.

    Every clipboard cache has its own name ("pasteboard-" and a document cache name), so deleting
    an old clipboard never touches the files of a newer one. The copy is shared: the job that runs
    it on the document's pool, the engine's clipboard and every paste hold a reference, and the
    copy is deleted by whichever lets go last, never while its job sits in a pool. */
class VCopyAction : public VAction
{
public:
    using Ptr = std::shared_ptr<VCopyAction>;

    VCopyAction (VAudioFile* file, juce::Range<juce::int64> copied);
    ~VCopyAction() override;

    /** The job to queue on the document's pool. The pool deletes it when it has run or was dropped
        without running; either way the copy then counts as done. */
    static std::unique_ptr<VAction> createJob (const Ptr& copy);

    /** Blocks until the copy's job has ended (written, stopped or dropped); false on timeout. */
    bool waitUntilDone (int timeoutMs = -1) const;
    bool isDone() const;

    const VAudioFileInfo& getSourceFormat() const noexcept { return sourceFormat; }

protected:
    /** Not used: the copy runs through its job. */
    void run() override {}

private:
    class Job;
    void copyBlocks (const juce::ThreadPoolJob& job);

    VAudioFileInfo sourceFormat;
    juce::WaitableEvent done { true };
};
