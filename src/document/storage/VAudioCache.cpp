/*
 * Appends audio to a sample file and its peaks to a second file, and reads both back from a given
 * position. Samples go to the file within writeSamples, while peaks gather in memory until close
 * writes them, so a write run is a series of writeSamples and addPeaks calls ended by close.
 * Reading uses separate input streams, opened on demand and kept until close. A refused write sets
 * writeFailed, which nothing here clears, so the cache can still be read but no longer grows. Peak
 * buffer calls are made with the cache's lock held, so code holding a peak buffer's lock must not
 * call into the cache.
 */
#include "document/storage/VAudioCache.h"

#include "document/settings/VSettings.h"

#include <cstring>

#if JUCE_USE_SSE_INTRINSICS
 #include <xmmintrin.h>
#endif

// Only the paths are settled here; the two files come into being at the first openForWriting.
VAudioCache::VAudioCache (const juce::String& name, int channels, int rate)
    : numChannels (channels), sampleRate (rate)
{
    setName (name);
}

// The streams are closed before the files are deleted, because some platforms refuse to delete an
// open file. Unlike deleteFiles, this checks the two files separately, so a lone leftover goes
// too.
VAudioCache::~VAudioCache()
{
    const juce::ScopedLock sl (lock);
    close();
    if (sampleFile.existsAsFile())
        sampleFile.deleteFile();
    if (peakFile.existsAsFile())
        peakFile.deleteFile();
}

void VAudioCache::setName (const juce::String& name)
{
    setSampleFile (VSettings::getCacheFolder().getChildFile (name + ".pcm"));
}

// The peak path is derived from the sample path: "a.pcm" gives "a.pks". Dropping storedPeaks makes
// the next getStoredPeaks load from the new file, while holders of the old buffer keep it
// unchanged. The frame count and the failure flag carry over.
void VAudioCache::setSampleFile (const juce::File& file)
{
    const juce::ScopedLock sl (lock);
    sampleFile = file;
    peakFile = file.withFileExtension ("pks");
    storedPeaks.reset();
}

juce::String VAudioCache::getName() const
{
    const juce::ScopedLock sl (lock);
    return sampleFile.getFileNameWithoutExtension();
}

// Converts nothing: byte positions in both files are computed from numChannels, so the channel
// count must match what the files already hold.
void VAudioCache::setFormat (int rate, int channels)
{
    const juce::ScopedLock sl (lock);
    sampleRate = rate;
    numChannels = channels;
}

bool VAudioCache::filesExist() const
{
    const juce::ScopedLock sl (lock);
    return sampleFile != juce::File() && peakFile != juce::File()
        && sampleFile.existsAsFile() && peakFile.existsAsFile();
}

bool VAudioCache::openForWriting()
{
    const juce::ScopedLock sl (lock);
    // Streams that are already open are reused, so the calls of one run continue at the same file
    // position.
    if (sampleOutput != nullptr && peakOutput != nullptr)
        return true;
    if (writeFailed || sampleFile == juce::File() || peakFile == juce::File())
        return false;

    if (! peakFile.existsAsFile())
        storedPeaks.reset();   // a new peak file: loaded entries belong to the old one
    if (! sampleFile.existsAsFile() && ! sampleFile.create().wasOk())
        return false;
    if (! peakFile.existsAsFile() && ! peakFile.create().wasOk())
        return false;

    // A FileOutputStream on an existing file writes at its end, so every write run appends.
    // Samples and peaks each go to the file in one write per call, so the streams keep no bytes
    // of their own: a refused write is seen by the call that made it, not later at close.
    if (sampleOutput == nullptr)
    {
        sampleOutput = std::make_unique<juce::FileOutputStream> (sampleFile, 0);
        if (sampleOutput->failedToOpen())
            sampleOutput.reset();
        else
            writeBehind.follow (sampleFile);
    }
    // The two streams are opened independently. If one fails, the other stays open and a repeated
    // call tries just the missing one.
    if (peakOutput == nullptr)
    {
        peakOutput = std::make_unique<juce::FileOutputStream> (peakFile, 0);
        if (peakOutput->failedToOpen())
            peakOutput.reset();
    }
    return sampleOutput != nullptr && peakOutput != nullptr;
}

bool VAudioCache::openForReading()
{
    const juce::ScopedLock sl (lock);
    if (sampleInput != nullptr && peakInput != nullptr)
        return true;
    if (! filesExist())
        return false;

    if (sampleInput == nullptr)
    {
        sampleInput = std::make_unique<juce::FileInputStream> (sampleFile);
        if (sampleInput->failedToOpen())
            sampleInput.reset();
    }
    if (peakInput == nullptr)
    {
        peakInput = std::make_unique<juce::FileInputStream> (peakFile);
        if (peakInput->failedToOpen())
            peakInput.reset();
    }
    return sampleInput != nullptr && peakInput != nullptr;
}

namespace
{
// Large enough for few system calls, small enough to stay in the processor's cache.
constexpr int writePieceBytes = 256 * 1024;

/** Frames startFrame .. startFrame + frames of the buffer's first `channels` channels (missing
    or silent ones as zeros), frame by frame, as little-endian floats; mono and stereo get loops
    the compiler vectorises. */
void interleave (const juce::AudioBuffer<float>& buffer, bool silent, int channels, int startFrame, int frames, float* out)
{
    const auto n = (size_t) frames;
    const auto stride = (size_t) channels;
    // The number of channels that have source data. A silent buffer counts as having none, so its
    // memory is not read at all.
    const int present = silent ? 0 : juce::jmin (channels, buffer.getNumChannels());
    if (present == 0)
    {
        std::memset (out, 0, n * stride * sizeof (float));
        return;
    }

    if (channels == 1)
    {
        const float* in = buffer.getReadPointer (0, startFrame);
        for (size_t i = 0; i < n; ++i)
            out[i] = juce::ByteOrder::swapIfBigEndian (in[i]);
        return;
    }
    // A stereo cache fed from a mono buffer must not come here, as there is no second channel to
    // point at; the general pass below fills its right side with zeros.
    if (channels == 2 && present == 2)
    {
        const float* left = buffer.getReadPointer (0, startFrame);
        const float* right = buffer.getReadPointer (1, startFrame);
        size_t i = 0;
#if JUCE_USE_SSE_INTRINSICS && JUCE_LITTLE_ENDIAN
        // From L0..L3 and R0..R3 the low unpack makes L0 R0 L1 R1 and the high one L2 R2 L3 R3.
        // The unaligned loads are needed because a piece can start at any frame.
        for (; i + 4 <= n; i += 4)
        {
            const __m128 l = _mm_loadu_ps (left + i), r = _mm_loadu_ps (right + i);
            _mm_storeu_ps (out + 2 * i, _mm_unpacklo_ps (l, r));
            _mm_storeu_ps (out + 2 * i + 4, _mm_unpackhi_ps (l, r));
        }
#endif
        // Takes the frames that do not fill a group of four, or all of them without SSE: of 10
        // frames, the vector loop does 0 to 7 and this one 8 and 9.
        for (; i < n; ++i)
        {
            out[2 * i] = juce::ByteOrder::swapIfBigEndian (left[i]);
            out[2 * i + 1] = juce::ByteOrder::swapIfBigEndian (right[i]);
        }
        return;
    }

    // Shared by both loops below, so the second continues where the first stopped: with six
    // channels present, 0 to 3 go through the transpose and 4 and 5 through the strided pass.
    int c = 0;
#if JUCE_USE_SSE_INTRINSICS && JUCE_LITTLE_ENDIAN
    // Four channels at a time: four frames of each, transposed, give four whole quarter-frames.
    for (; c + 4 <= present; c += 4)
    {
        const float* in0 = buffer.getReadPointer (c, startFrame);
        const float* in1 = buffer.getReadPointer (c + 1, startFrame);
        const float* in2 = buffer.getReadPointer (c + 2, startFrame);
        const float* in3 = buffer.getReadPointer (c + 3, startFrame);
        float* o = out + c;
        size_t i = 0;
        for (; i + 4 <= n; i += 4, o += 4 * stride)
        {
            __m128 r0 = _mm_loadu_ps (in0 + i), r1 = _mm_loadu_ps (in1 + i);
            __m128 r2 = _mm_loadu_ps (in2 + i), r3 = _mm_loadu_ps (in3 + i);
            // Before this, each register holds four frames of one channel; afterwards it holds one
            // frame of four channels. The stores then lie one stride apart and leave the frame's
            // other channels untouched.
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _mm_storeu_ps (o, r0);
            _mm_storeu_ps (o + stride, r1);
            _mm_storeu_ps (o + 2 * stride, r2);
            _mm_storeu_ps (o + 3 * stride, r3);
        }
        for (; i < n; ++i, o += stride)
        {
            o[0] = in0[i];
            o[1] = in1[i];
            o[2] = in2[i];
            o[3] = in3[i];
        }
    }
#endif
    // Any other channel: a strided pass over the piece, which stays in cache.
    for (; c < channels; ++c)
    {
        // Missing channels must be written as zeros, not skipped, because the output memory is
        // reused and still holds the previous piece.
        const float* in = c < present ? buffer.getReadPointer (c, startFrame) : nullptr;
        float* o = out + c;
        for (size_t i = 0; i < n; ++i, o += stride)
            *o = in != nullptr ? juce::ByteOrder::swapIfBigEndian (in[i]) : 0.0f;
    }
}
} // namespace

bool VAudioCache::writeSamples (const juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedLock sl (lock);
    // Opening comes before the check for an empty buffer, so even an empty write creates the
    // files, and a failed opening blocks later writes for good.
    if (! openForWriting())
    {
        writeFailed = true;
        return false;
    }

    const int frames = buffer.getNumSamples();
    const int channels = numChannels;
    // Also keeps a channel count of zero out of the division below.
    if (frames <= 0 || channels <= 0)
        return true;

    // Interleaved and written a piece at a time: each piece is still in the processor's cache
    // when the kernel copies it into the page cache, which a whole 3-second block would not be.
    const int pieceFrames = juce::jmax (1, writePieceBytes / (channels * bytesPerSample));
    // Grows when needed and never shrinks, so later calls of the same size allocate nothing.
    writeScratch.ensureSize ((size_t) juce::jmin (frames, pieceFrames) * (size_t) channels * bytesPerSample, false);
    auto* out = static_cast<float*> (writeScratch.getData());
    const bool silent = buffer.hasBeenCleared();

    // In stereo a piece is 262144 / 8 = 32768 frames, so a block of 144000 frames goes out as four
    // full pieces and one of 12928.
    for (int start = 0; start < frames; start += pieceFrames)
    {
        const int n = juce::jmin (pieceFrames, frames - start);
        interleave (buffer, silent, channels, start, n, out);
        if (! sampleOutput->write (out, (size_t) n * (size_t) channels * bytesPerSample))
        {
            writeFailed = true;
            // Gets the whole block's length rather than n, because numFrames does not yet include
            // the pieces of this block that were written.
            keepOnlyCompleteFrames (frames);
            return false;
        }
        // The position counts from the start of the file, earlier runs included.
        writeBehind.written (sampleOutput->getPosition());
    }
    numFrames += frames;
    return true;
}

// Expects the caller to hold the lock. The stream is closed first, then the file's size decides
// how many frames count.
void VAudioCache::keepOnlyCompleteFrames (int framesOffered)
{
    // Whatever part of the refused write reached the file counts as far as it holds whole
    // frames; a partial frame at the end is never read.
    sampleOutput.reset();
    writeBehind.stop();
    const auto frameBytes = (juce::int64) juce::jmax (1, numChannels) * bytesPerSample;
    const auto framesInFile = sampleFile.getSize() / frameBytes;
    // With 1000 frames counted, 500 offered and 9604 bytes in a stereo file, 9604 / 8 gives 1200
    // frames and the last 4 bytes are ignored. The result never exceeds 1500 here, and it falls to
    // 0 if the file has vanished.
    numFrames = juce::jlimit (juce::jmin (numFrames, framesInFile), numFrames + framesOffered, framesInFile);
}

void VAudioCache::setWriteBehindLimits (VWriteBehind::Limits limits)
{
    const juce::ScopedLock sl (lock);
    writeBehind.setLimits (limits);
}

// Nothing is written here, but the peak stream is opened now so that close has somewhere to write.
// Since close also ends a partly filled entry, each run starts a new one: at 100 frames per entry,
// a run of 250 frames leaves three entries, the last covering 50.
bool VAudioCache::addPeaks (const juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedLock sl (lock);
    if (! openForWriting())
    {
        writeFailed = true;
        return false;
    }
    if (pendingPeaks == nullptr)
        pendingPeaks = std::make_unique<VAudioPeakBuffer> (numChannels);
    pendingPeaks->addSamples (buffer);
    return true;
}

int VAudioCache::readSamples (juce::AudioBuffer<float>& destination, juce::MemoryBlock& scratch,
                              juce::int64 startFrame, int destinationStart, int frames)
{
    const juce::ScopedLock sl (lock);
    if (! openForReading())
        return 0;

    // The default length ignores destinationStart and is cut to fit below: a destination of 1000
    // frames with start 200 gives 1000, then 800.
    if (frames == 0)
        frames = destination.getNumSamples();
    const int channels = juce::jmin (numChannels, destination.getNumChannels());
    frames = juce::jmin (frames, destination.getNumSamples() - destinationStart);
    if (frames <= 0 || numChannels <= 0 || startFrame < 0)
        return 0;

    // All the cache's channels are read even if the destination has fewer, because the frames are
    // interleaved.
    const auto bytes = (size_t) frames * (size_t) numChannels * bytesPerSample;
    if (scratch.getSize() < bytes)
        scratch.setSize (bytes, false);

    // A short read (past the end of the file) leaves zeros.
    size_t bytesRead = 0;
    // The 64-bit startFrame keeps the byte offset from overflowing in long files. A failed seek or
    // read counts as zero bytes, so the destination is filled with silence.
    if (sampleInput->setPosition (startFrame * numChannels * bytesPerSample))
        bytesRead = (size_t) juce::jmax (0, sampleInput->read (scratch.getData(), (int) bytes));
    // The scratch memory may still hold an earlier call's audio, which would otherwise be heard
    // past the end of the file.
    if (bytesRead < bytes)
        std::memset (static_cast<char*> (scratch.getData()) + bytesRead, 0, bytes - bytesRead);

    // Rounds down to whole frames: 20 bytes of a stereo file count as 2.
    const int framesFromFile = (int) (bytesRead / ((size_t) numChannels * bytesPerSample));

    const auto* in = static_cast<const float*> (scratch.getData());
    if (numChannels == 2 && channels == 2)
    {
        // Stereo, the common case, in one pass over the frames.
        float* left = destination.getWritePointer (0, destinationStart);
        float* right = destination.getWritePointer (1, destinationStart);
        for (int i = 0; i < frames; ++i)
        {
            left[i] = juce::ByteOrder::swapIfBigEndian (in[2 * (size_t) i]);
            right[i] = juce::ByteOrder::swapIfBigEndian (in[2 * (size_t) i + 1]);
        }
        return framesFromFile;
    }
    // Destination channels beyond the cache's own are left as they were.
    for (int c = 0; c < channels; ++c)
    {
        float* out = destination.getWritePointer (c, destinationStart);
        for (int i = 0; i < frames; ++i)
            out[i] = juce::ByteOrder::swapIfBigEndian (in[(size_t) i * (size_t) numChannels + (size_t) c]);
    }
    return framesFromFile;
}

void VAudioCache::readPeaks (VAudioPeakBuffer& destination, juce::MemoryBlock& scratch,
                             juce::int64 firstEntry, int numEntries)
{
    const juce::ScopedLock sl (lock);
    if (! openForReading() || numEntries <= 0 || firstEntry < 0 || numChannels <= 0)
        return;

    const auto entryBytes = (juce::int64) numChannels * VAudioPeakBuffer::bytesPerPair;
    const auto bytes = (size_t) numEntries * (size_t) entryBytes;
    if (scratch.getSize() < bytes)
        scratch.setSize (bytes, false);
    scratch.fillWith (0);

    int bytesRead = 0;
    if (peakInput->setPosition (firstEntry * entryBytes))
        bytesRead = juce::jmax (0, peakInput->read (scratch.getData(), (int) bytes));
    // Passes the bytes actually read, not the scratch size, which may be larger from an earlier
    // request; a short read therefore appends fewer entries instead of silent ones.
    destination.appendPeakData (scratch, bytesRead);
}

std::shared_ptr<VAudioPeakBuffer> VAudioCache::getStoredPeaks (juce::MemoryBlock& scratch)
{
    const juce::ScopedLock sl (lock);
    if (! openForReading() || numChannels <= 0)
        return {};

    // The cache holds no ownership: once the last user lets go, the entries are freed and the next
    // call loads them again from the first.
    auto stored = storedPeaks.lock();
    if (stored == nullptr || stored->getNumChannels() != numChannels)
    {
        stored = std::make_shared<VAudioPeakBuffer> (numChannels);
        storedPeaks = stored;
    }

    constexpr int chunkEntries = 65536;
    const auto entryBytes = (juce::int64) numChannels * VAudioPeakBuffer::bytesPerPair;
    const auto available = peakInput->getTotalLength() / entryBytes;
    // The buffer's entries are the first entries of the file, so its count is also the next one to
    // read. The chunks bound the scratch memory: 150000 entries arrive as 65536, 65536 and 18928.
    while (stored->getNumPeaks() < available)
    {
        const int before = stored->getNumPeaks();
        readPeaks (*stored, scratch, before, (int) juce::jmin ((juce::int64) chunkEntries, available - before));
        // Without progress the loop would never end, for example when the file can no longer be
        // read.
        if (stored->getNumPeaks() == before)
            break;
    }
    return stored;
}

bool VAudioCache::close()
{
    const juce::ScopedLock sl (lock);
    if (pendingPeaks != nullptr)
    {
        if (peakOutput != nullptr && ! writeFailed)
        {
            const auto before = peakOutput->getPosition();
            pendingPeaks->flush (peakOutput.get());
            // Counted after flush, which may add a last partial entry. flush does not report a
            // refused write, so the distance the stream moved is compared with the bytes expected.
            const auto expected = (juce::int64) pendingPeaks->getNumPeaks() * numChannels * VAudioPeakBuffer::bytesPerPair;
            if (peakOutput->getPosition() - before != expected)
                writeFailed = true;
        }
        pendingPeaks.reset();
    }
    sampleOutput.reset();
    writeBehind.stop();
    peakOutput.reset();
    sampleInput.reset();
    peakInput.reset();
    // Reports the lasting flag, so it is also false when an earlier run failed.
    return ! writeFailed;
}

bool VAudioCache::hasWriteFailed() const
{
    const juce::ScopedLock sl (lock);
    return writeFailed;
}

// With just one of the files present, nothing is deleted or reset. A failed cache stays failed
// afterwards.
void VAudioCache::deleteFiles()
{
    const juce::ScopedLock sl (lock);
    if (! filesExist())
        return;
    sampleFile.deleteFile();
    peakFile.deleteFile();
    numFrames = 0;
    storedPeaks.reset();
}

// Each getter locks for itself, so values from two calls may belong to different moments if
// another thread writes in between.
juce::int64 VAudioCache::getNumFrames() const { const juce::ScopedLock sl (lock); return numFrames; }
int VAudioCache::getNumChannels() const { const juce::ScopedLock sl (lock); return numChannels; }
int VAudioCache::getSampleRate() const { const juce::ScopedLock sl (lock); return sampleRate; }
juce::File VAudioCache::getSampleFile() const { const juce::ScopedLock sl (lock); return sampleFile; }
juce::File VAudioCache::getPeakFile() const { const juce::ScopedLock sl (lock); return peakFile; }
