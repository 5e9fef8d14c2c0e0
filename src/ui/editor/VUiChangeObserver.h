#pragma once

#include <juce_core/juce_core.h>

class VAudioFile;

/** What a time-axis view tells the editor and the transport bar directly, without going through
    the document: the frames being selected by a drag right now, and a moved play start. Both
    calls arrive on the message thread and do nothing by default. */
class VUiChangeObserver
{
public:
    virtual ~VUiChangeObserver() = default;

    /** Sent while a drag selects: once the pointer has rested 30 ms, then every 30 ms until the
        release; (0, 0) when the dragged selection is empty or the file is not ready. */
    virtual void uiSelectionDragged (VAudioFile* file, juce::Range<juce::int64> frames);
    /** The transport bar moved the file's play start. */
    virtual void uiPlayStartChanged (VAudioFile* file);
};
