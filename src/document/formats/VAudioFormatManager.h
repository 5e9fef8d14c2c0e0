#pragma once

#include "document/formats/VAudioFileIO.h"
#include "document/formats/VAudioFileInfo.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

class VAudioFile;

/** Answers what the dialogs and the file browser ask about audio formats: which formats can be
    read and under which extensions, which codecs can be written into which file formats, and
    which sample rates, bit rates and bit depths each codec offers. The order of every list is
    part of the interface: dialogs show and number the entries in that order.
    It holds no state, so any number may exist: the engine keeps one for whoever asks it for the
    readable files, and the load and save actions, the batch and the dialogs make their own where
    they need the tables or a reader. Reading, writing and tags are members too. The class spans
    three source files on purpose: the tables (VAudioFormatManager.cpp) and reading and writing
    (VAudioFormatManagerIO.cpp) link without the document classes, which the fuzz targets rely on;
    the members that take a document live in VAudioFormatManagerDocument.cpp. */
class VAudioFormatManager
{
public:
    VAudioFormatManager() = default;
    virtual ~VAudioFormatManager() = default;

    //==============================================================================
    // Format tables

    /** A file format: its extensions, whether the places where paths come in offer it, whether
        File > Export offers it, and the readers a file of it is tried with. */
    struct FormatRow
    {
        int format;
        /** With format, written into the record before the readers are tried. */
        int codec;
        /** Without dots. A file of the format is written under the first and keeps any of them. */
        juce::StringArray extensions;
        /** Read as the format but never written under ("wave" for WAV). */
        juce::StringArray readOnlyExtensions;
        /** The open dialog's filter, drops, the command line, the folder search and the Browser
            take files of these extensions; otherwise only a name typed into the open dialog
            opens one. */
        bool offered;
        /** File > Export offers the format, as that of a codec of getWritableCodecs(); whether
            a writer exists for it is canWrite()'s answer (none for ALAC in M4A). False for a
            format that is only read: a document of it is saved only into another format, under
            another name. */
        bool offeredForExport;
        /** Tried in order; libsndfile, which opens the path itself, comes last. None for a
            format that is never read. */
        std::vector<VAudioFileIO::ReaderKind> readers;
    };

    /** The table of formats, readable ones in the order of getReadableFormats(). Extensions
        belong to one row each. */
    static const std::vector<FormatRow>& getFormatTable();

    /** The readable row whose extensions or read-only extensions hold the extension (with or
        without its dot), compared exactly, ignoring case; for any other extension (one only
        offered by File > Export, such as "m4a", too) a row of no format, not offered, whose
        readers are the search for MPEG audio frames and libsndfile. */
    static const FormatRow& findFormatRow (const juce::String& extension);

    /** Raw PCM, WAV, MP3, MP2, Ogg, AIFF, FLAC, WMA. */
    juce::Array<int> getReadableFormats() const;

    /** True for the formats that are read but never written: raw PCM, MP2, WMA. False for the
        others, for M4A (offered by File > Export, never read) and for unknown ones. */
    bool isOnlyRead (int fileFormat) const;

    /** The format whose extensions or read-only extensions hold the path's extension, ignoring
        case ("take.MP2": MP2, "take.wave": WAV); formatNone for any other. A file of one format is
        never written under a name that names another. */
    int getFormatNamedBy (const juce::String& path) const;

    /** Extension without a dot; several are separated by "\n" (AIFF: "aiff\naif"). Read-only
        extensions are not among them. */
    juce::String getFileExtension (int fileFormat) const;

    /** The extensions of the offered readable rows with their dots, read-only ones after each
        row's own: ".pcm", ".wav", ".wave", ".mp3", ".mp2", ".ogg", ".aiff", ".aif", ".aifc",
        ".flac", ".wma". */
    juce::StringArray getReadableFileExtensions() const;

    /** The readable extensions as patterns joined by ";": "*.pcm;*.wav;...;*.wma". */
    juce::String getReadableFilesWildcard() const;

    /** The path a file of the format is written to, so that its extension names its format: a name
        ending in one of the format's own extensions (any case) stays; one ending in another
        format's extension gets the format's first extension instead; any other name, read-only
        extensions included, gets it appended ("take.v2" becomes "take.v2.wav"). Unchanged for a
        format without an extension and for an empty path (a document's own). Every save and export
        writes to this path, and whoever asks before overwriting asks about it. */
    juce::String getPathToWrite (const juce::String& path, int fileFormat) const;

    /** PCM, FLAC, ALAC, Vorbis, MP3. */
    juce::Array<int> getWritableCodecs() const;

    /** The file formats a codec can be stored in; empty for an unknown codec. */
    juce::Array<int> getFormatsForCodec (int codec) const;

    /** Ascending. Vorbis: the rates at which libvorbis reaches a bit rate for one channel and two. */
    juce::Array<int> getPossibleSampleRates (int codec) const;

    /** In bit/s, in the order offered (not sorted); empty for a codec without a bit rate. Vorbis
        offers those of its steps that libvorbis reaches for the channel count and sample rate. */
    juce::Array<int> getPossibleBitRates (int codec, int sampleRate, int numChannels = 2) const;

    /** The possible bit rate nearest the given one (the higher of two as near); 0 for a codec
        without a bit rate. */
    int getNearestBitRate (int codec, int sampleRate, int bitRate, int numChannels = 2) const;

    /** PCM and FLAC only; empty for any other codec. */
    juce::Array<int> getPossibleBitDepths (int codec) const;

    juce::String getCodecName (int codec) const;
    juce::String getCodecShortName (int codec) const;

    /** True for the lossy codecs whose bit rate is chosen: MP3, AAC, Vorbis. */
    bool codecHasBitRate (int codec) const;

    /** True for the formats whose tags are written with TagLib after saving: MP3, M4A, WMA, and
        FLAC (Vorbis comment) and AIFF ("ID3 " chunk), whose writers carry no tags. */
    bool needsTagLibTags (int fileFormat) const;

    //==============================================================================
    // Reading, writing and tags (VAudioFormatManagerIO.cpp, the document overloads in
    // VAudioFormatManagerDocument.cpp; the rules are in VAudioFileIO.h)

    /** Opens the file at the path; fills the record's codec, format, rate, bits, channels and
        length and the tags. A record with codec 1 and format 1 is an explicit raw import. */
    std::unique_ptr<VAudioFileReader> createReaderFor (const juce::String& path, VAudioFileInfo& info,
                                                       VAudioFileTags& tags) const;

    /** True when a writer exists for the record and takes its parameters: those of the format's
        lists (for MP3 also the sample rate and bit rate lists). */
    bool canWrite (const VAudioFileInfo& info) const;

    /** What of the record cannot be written when canWrite() is false, as the end of a sentence:
        "a sample rate of 96000 Hz", "3 channels", a depth, a bit rate or a quality; translated. */
    juce::String describeUnwritableSetting (const VAudioFileInfo& info) const;

    /** A writer into the file at the path (created or emptied), carrying the tags the way the
        format keeps them; none when canWrite() is false. */
    std::unique_ptr<juce::AudioFormatWriter> createWriterFor (const juce::String& path, const VAudioFileInfo& info,
                                                              const VAudioFileTags& tags,
                                                              VAudioFileIO::WriteFailureFlag failure = {}) const;

    /** Title, artist and album through TagLib; three empty texts when there is no tag. */
    VAudioFileTags readTags (const juce::String& path) const;

    /** Writes the three texts through TagLib; false when the file has no tag or saving failed. */
    bool writeTags (const juce::String& path, const VAudioFileTags& tags) const;

    /** The same for a document: its path in, its format record and tags out. */
    std::unique_ptr<VAudioFileReader> createReaderFor (VAudioFile& file) const;

    /** A writer for a document's audio with its tags; an empty path means the document's own.
        This writes straight into the target: saving goes through VSaveAction, which writes a
        temporary file and replaces the target only after a complete write. */
    std::unique_ptr<juce::AudioFormatWriter> createWriterFor (VAudioFile& file, const VAudioFileInfo& info,
                                                              const juce::String& path) const;

    /** Replaces the document's title, artist and album by those TagLib reads from its path (all
        three, also by empty texts). */
    void loadTags (VAudioFile& file) const;

    JUCE_DECLARE_NON_COPYABLE (VAudioFormatManager)
};
