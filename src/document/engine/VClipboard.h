#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class VAudioFile;
class VCopyAction;

/** The program's clipboard: the last copy of a document's range (a VCopyAction that keeps its own
    cache), and copy, cut and paste against a document. A copy lives on while a job or a paste
    still uses it, even after a newer copy replaced it here. Message thread; get() on any thread. */
class VClipboard
{
public:
    /** Copies the document's selection (all of it, then selected, when nothing is). */
    bool copy (VAudioFile& file);
    /** copy(), then removes the selection. */
    bool cut (VAudioFile& file);
    /** Inserts the clipboard at the play head, or in place of the selection. */
    bool paste (VAudioFile& file);
    void clear();
    std::shared_ptr<VCopyAction> get() const;

private:
    mutable juce::CriticalSection lock;
    std::shared_ptr<VCopyAction> current;
};
