#pragma once

#include "document/actions/VAction.h"
#include "document/formats/VAudioFileReader.h"

#include <memory>

/** The first entry of a document opened from disk: decodes the file once into its cache, in
    blocks of three seconds, so every later read of the audio as loaded comes from the cache.
    The document is the audio the file decodes to: every reader is read until its audio ends, its
    length only paces the progress, and a file that holds fewer or more frames than its header
    states opens with those it holds (a line in the log naming both counts, no message; one
    naming the frames found where a writer left the length unset). A
    whole-file entry of kind load. */
class VLoadAction : public VAction
{
public:
    explicit VLoadAction (VAudioFile* file);

    /** Why a file cannot be opened when the cause is not what it holds, in the words every way of
        opening gives: it does not exist, it is a folder, or the user may not read it; empty when
        none of these holds. The text calls the file by `quotedName`. */
    static juce::String describeInaccessible (const juce::File& file, const juce::String& quotedName);

protected:
    void run() override;

    /** Opens a reader for the document's file and fills the document's format record from it;
        null when no reader accepts the file. */
    virtual std::unique_ptr<VAudioFileReader> createReader();

private:
    /** Ends the load as failed, with the reason when it is not given yet: the document has the
        reason before its status tells anyone that the load failed. */
    void failLoad (const juce::String& reason = {});
};
