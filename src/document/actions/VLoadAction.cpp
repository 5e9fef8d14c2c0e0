#include "document/actions/VLoadAction.h"

#include "document/VAudioFile.h"
#include "document/formats/VAudioFormatManager.h"
#include "document/settings/VLogger.h"

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

VLoadAction::VLoadAction (VAudioFile* owner)
    : VAction (owner, NEEDS_TRANS ("Load"))
{
    type = actionLoad;
    wholeFile = true;
}

std::unique_ptr<VAudioFileReader> VLoadAction::createReader()
{
    return VAudioFormatManager().createReaderFor (*file);
}

juce::String VLoadAction::describeInaccessible (const juce::File& file, const juce::String& quotedName)
{
    if (! file.exists())
        return TRANS ("NAME does not exist.").replace ("NAME", quotedName);
    if (file.isDirectory())
        return TRANS ("NAME is a folder.").replace ("NAME", quotedName);
    // Opened as a reader opens it: the system, not the mode bits, says who may read (root may).
    const int handle = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (handle >= 0)
    {
        ::close (handle);
        return {};
    }
    if (errno == EACCES || errno == EPERM)
        return TRANS ("The file NAME cannot be read: you have no permission to read it.").replace ("NAME", quotedName);
    return {};
}

void VLoadAction::run()
{
    if (file->getStatus() != statusNew)
        return;

    const auto name = juce::File (file->getFilePath()).getFileName();
    // A file that is gone, a folder or one the user may not read says so; any other file no
    // reader takes "cannot be read".
    const auto unreadable = [this, &name]
    {
        const auto inaccessible = juce::File::isAbsolutePath (file->getFilePath())
                                      ? describeInaccessible (juce::File (file->getFilePath()), name.quoted())
                                      : juce::String();
        return inaccessible.isNotEmpty() ? inaccessible : TRANS ("The file NAME cannot be read.").replace ("NAME", name.quoted());
    };
    // A path that names no file (gone since it was opened, or a folder) is a failed load, not an
    // empty document.
    if (! file->hasUsablePath())
    {
        failLoad (unreadable());
        return;
    }

    // A raw import comes with the data's rate, channels and depth; a file opened as any other
    // with no record at all.
    const bool rawImport = file->getInfo() != VAudioFileInfo();
    auto reader = createReader();
    if (reader == nullptr)
    {
        // Raw sample data states no rate, channels or depth: the import asks for them.
        const auto extension = juce::File (file->getFilePath()).getFileExtension();
        const bool rawData = ! rawImport && VAudioFormatManager::findFormatRow (extension).format == formatRawPCM;
        failLoad (rawData ? TRANS ("The file NAME cannot be opened as it is: raw sample data has no header that gives its sample rate, "
                               "channels and bit depth. Use File > Import Raw Data... to open it with them.").replace ("NAME", name.quoted())
                      : unreadable());
        return;
    }

    // Trusting a damaged header would size blocks from absurd values on this thread.
    if (! VAudioFile::isUsableFormat (reader->sampleRate, (int) juce::jmin (reader->numChannels, 1000u)))
    {
        failLoad (TRANS ("The file NAME has an unsupported sample rate or channel count.").replace ("NAME", name.quoted()));
        return;
    }

    formatAfter = file->getInfo();
    // Every reader is read until its audio ends: its length, what the file states bounded by the
    // bytes present, is an estimate for the progress only (a cut file holds less, a damaged header
    // may state terabytes, a header may state less than the file holds).
    const auto estimate = juce::jmax ((juce::int64) 0, reader->lengthInSamples);
    const auto stated = reader->getStatedLength();
    const bool lengthUnset = reader->isLengthUnset();
    const int channels = (int) reader->numChannels;
    const int blockSize = getBlockSize (reader->sampleRate);
    const int numBlocks = getNumBlocks (juce::jmin (estimate, (juce::int64) blockSize * std::numeric_limits<int>::max()), blockSize);

    if (! openOutputCache (channels, formatAfter.sampleRate))
    {
        failLoad();
        return;
    }

    file->setStatus (statusLoading);
    // Decoding overlaps the cache's work: while a writer thread interleaves, summarises and
    // writes block i in order, decoders fill the blocks after it, each into buffers of its own.
    // A file whose blocks decode independently gets a second decoder, with a reader of its own,
    // on the blocks of the other parity (short files are not worth the second reader).
    std::vector<std::unique_ptr<VAudioFileReader>> readers;
    readers.push_back (std::move (reader));
    if (readers.front()->readsBlocksIndependently() && numBlocks >= 4 && juce::SystemStats::getNumCpus() > 2)
        if (auto second = createReader(); second != nullptr && second->lengthInSamples == estimate
                                              && (int) second->numChannels == channels)
            readers.push_back (std::move (second));
    const int numDecoders = (int) readers.size();

    struct Slot
    {
        juce::AudioBuffer<float> block;
        bool full = false, last = false;
    };
    // Decoder d fills blocks d, d + numDecoders, ... into slots d and d + numDecoders in turn.
    std::vector<Slot> slots ((size_t) (2 * numDecoders));
    std::mutex mutex;
    std::condition_variable changed;
    int decodersRunning = numDecoders;
    bool writeFailed = false, cancelled = false;
    juce::int64 framesWritten = 0;

    std::thread writer ([&]
    {
        for (int i = 0;; ++i)
        {
            auto& slot = slots[(size_t) (i % (int) slots.size())];
            {
                std::unique_lock<std::mutex> l (mutex);
                changed.wait (l, [&] { return slot.full || decodersRunning == 0; });
                if (! slot.full)
                    return;
            }
            const bool written = writeToOutputCache (slot.block);
            const bool last = slot.last;
            framesWritten += slot.block.getNumSamples();
            {
                const std::lock_guard<std::mutex> l (mutex);
                slot.full = false;
                writeFailed = ! written;
            }
            changed.notify_all();
            if (! written)
                return;
            reportBlockProgress (i, last ? i + 1 : juce::jmax (numBlocks, i + 2));
            if (last)
                return;
        }
    });

    const auto decode = [&] (int decoder)
    {
        auto& source = *readers[(size_t) decoder];
        for (int i = decoder;; i += numDecoders)
        {
            auto& slot = slots[(size_t) (i % (int) slots.size())];
            {
                std::unique_lock<std::mutex> l (mutex);
                changed.wait (l, [&] { return ! slot.full || writeFailed || cancelled; });
                if (writeFailed || cancelled)
                    break;
            }
            const auto position = (juce::int64) i * blockSize;
            slot.block.setSize (channels, blockSize, false, false, true);
            const int delivered = source.readAudio (slot.block, position, blockSize);
            const bool last = delivered < blockSize || source.endsBy (position + delivered);
            {
                const std::lock_guard<std::mutex> l (mutex);
                slot.full = true;
                slot.last = last;
            }
            changed.notify_all();
            if (last)
                break;
            if (shouldExit())
            {
                // The others stop too: one far enough ahead would wait for a slot that the
                // writer, missing this decoder's next block, never frees.
                const std::lock_guard<std::mutex> l (mutex);
                cancelled = true;
                break;
            }
        }
        {
            const std::lock_guard<std::mutex> l (mutex);
            --decodersRunning;
        }
        changed.notify_all();
    };

    std::vector<std::thread> helpers;
    for (int d = 1; d < numDecoders; ++d)
        helpers.emplace_back (decode, d);
    decode (0);
    for (auto& helper : helpers)
        helper.join();
    writer.join();
    if (! closeOutputCache() || hasFailed())
    {
        failLoad();
        return;
    }

    // The document is the audio the file holds, whatever its header said.
    formatAfter.lengthInSamples = framesWritten;
    if (stated >= 0 && framesWritten != stated && ! cancelled)
        VLogger::writeToLog ("Load: " + name + (framesWritten < stated ? " ends after " : " holds ") + juce::String (framesWritten)
                             + " frames where it states " + juce::String (stated) + "; opened with the frames it holds");
    if (lengthUnset && ! cancelled)
        VLogger::writeToLog ("Load: " + name + " states no length (its sample data's size is 0xFFFFFFFF, as a streaming writer "
                             "leaves it); opened with the " + juce::String (framesWritten) + " frames it holds");
}

void VLoadAction::failLoad (const juce::String& reason)
{
    if (reason.isNotEmpty())
        fail (reason);
    file->setLoadFailure (getFailureMessage());
    file->setStatus (statusLoadFailed);
}
