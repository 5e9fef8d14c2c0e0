#pragma once

#include "document/formats/VAudioFileInfo.h"
#include "document/formats/VAudioFileReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

/** Choosing the reader and the writer for an audio file; VAudioFormatManager's reader, writer and
    tag members are built on these. */
namespace VAudioFileIO
{
/** The readers a file may be tried with; a row of the table of formats
    (VAudioFormatManager::getFormatTable) names those of its extensions in order. */
enum class ReaderKind { wav, aiff, ogg, flac, windowsMedia, mpegAudio, soundFile };

/** Opens a file for reading. The row of the file's extension in the table of formats (exact,
    ignoring case) gives the readers tried in order: WAV, AIFF, Ogg through libvorbisfile, FLAC
    through libFLAC, WMA; the search for MPEG audio frames for ".mp3", ".mp2", ".pcm" and
    extensions the table does not know; libsndfile last. The length is what the file states,
    bounded here, for every reader, by what its bytes can hold (VAudioFormatLimits): an estimate,
    as the reader is read until its audio ends (VAudioFileReader). WAV, AIFF and MP3 count the
    frames they hold before decoding, so their length is exact: WAV and AIFF the whole frames of
    their sample data, an MP3 the frames it holds, without the encoder's delay and padding where
    its information frame states them, as the reference decoders read it. MPEG audio is MP3 or
    MP2 by the layer of its first frame, whatever its name says. A record that arrives
    with codec 1 and format 1 is an explicit raw import: the data is read as raw samples with the
    record's rate, channels, bits and data offset, and no other reader is tried. On success the
    record receives codec, format, rate, bits, channels and length, and the tags the title, artist
    and album; MPEG audio's record also the bit rate and mode its audio frames were encoded at
    (constant at their rate, or variable at the possible rate nearest their mean), never those of
    its information frame. Headers outside sane bounds (rate above 0 and at most 768000, 1 to 32
    channels) give no reader. An Ogg Vorbis record gets the bit rate and mode the stream's
    identification header states (VVorbisReader::describeBitRate). */
std::unique_ptr<VAudioFileReader> createReader (const juce::String& path, VAudioFileInfo& info, VAudioFileTags& tags);

/** True when the record names a codec and file format that have a writer and parameters that
    writer takes: WAV or AIFF for PCM, FLAC, Ogg Vorbis or MP3 (each codec in its own format only),
    with rate, channel count, bit depth (and for MP3 and Ogg Vorbis bit rate and mode) that the
    format's encoder takes. */
bool canWrite (const VAudioFileInfo& info);

/** Raised when any write into the file fails, up to the last flush when the writer is deleted.
    JUCE's writers do not all report a failed stream (the Ogg writer ends its stream on deletion), so a caller that must know whether the file is complete watches this flag. */
using WriteFailureFlag = std::shared_ptr<std::atomic<bool>>;

/** Creates (or empties) the file at the path and returns a writer into it, carrying the tags the
    way the format keeps them: RIFF INFO "INAM", "IART" and the album in both "IPRD" and "ISRC"
    (the field our earlier versions used) in WAV, Vorbis comments "TITLE", "ARTIST", "ALBUM" in
    Ogg; MP3 gets its tags through TagLib after the writer is closed. Ogg Vorbis is encoded in the
    record's bit-rate mode at its bit rate (VVorbisWriter). Returns none when the record
    is not writable; the file may then exist, empty. */
std::unique_ptr<juce::AudioFormatWriter> createWriter (const juce::String& path, const VAudioFileInfo& info,
                                                       const VAudioFileTags& tags, WriteFailureFlag failure = {});
} // namespace VAudioFileIO
