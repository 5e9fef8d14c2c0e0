#pragma once

#include "document/actions/VAction.h"
#include "document/actions/VActionProcessor.h"
#include "document/actions/VCopyAction.h"

#include <memory>

class VSampleTypeConverter;

/** Inserts audio at a position: the audio of another cache (the clipboard's, on paste) or the
    output of a generating processor, converted to the document's rate and channels and faded in
    from the audio after the insertion point and out to the audio before it, so both joins are
    continuous. The document sets the range to [position, position + 1) before queuing. */
class VInsertAction : public VAction
{
public:
    /** Inserts the audio of a cache the caller keeps alive, or (source null) a processor's output. */
    VInsertAction (VAudioFile* file, VAudioCache* source, VActionProcessor* processor);
    /** Inserts a clipboard copy, keeping it alive and waiting for it to be written first. */
    VInsertAction (VAudioFile* file, VCopyAction::Ptr clipboard);
    ~VInsertAction() override;

    /** Renders the processor's generated frames into a cache of the action's own; null when the
        processor generates nothing. */
    VAudioCache* generateFromProcessor();

protected:
    void run() override;

private:
    VAudioCache* source = nullptr;
    VCopyAction::Ptr clipboard;
    std::unique_ptr<VAudioCache> generated;
    std::unique_ptr<VSampleTypeConverter> converter;
    VActionProcessor::Ptr processor;
};
