/*
 * Wraps one processor so that playback, offline work and presets all reach it the same way.
 * prepare() settles the layout and sizes the work buffer; process() then copies each block in,
 * runs the processor and copies or mixes the result back. Calls that only built-in processors
 * understand go through getInternalProcessor() and fall back to a neutral answer for a plug-in.
 * One lock keeps block processing, offline processing, bypass changes and the closing of the bound
 * document apart. Presets are the raw state bytes in a file, written by writePresetFile() and read
 * back through setState().
 */
#include "processors/core/VAudioProcessor.h"

#include "document/VAudioFile.h"
#include "document/settings/VLogger.h"
#include "platform/VMessageBox.h"
#include "platform/VPlatform.h"
#include "processors/core/VInternalAudioProcessor.h"
#include "processors/core/VProcessorPresets.h"
#include "processors/core/VSelectionPreview.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
/** A file the user marked read-only; also for a process whose rights would let it write anyway. */
bool isMarkedReadOnly (const juce::File& file)
{
    // A file that does not exist yet is not marked, so a new preset can be created.
    if (! file.existsAsFile())
        return false;
   #if JUCE_WINDOWS
    return ! file.hasWriteAccess();
   #else
    struct stat info;
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    // Looks at the permission bits themselves: mode 0444 counts as read-only, while 0644 does not
    // because its owner may write.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
   #endif
}
} // namespace

VAudioProcessor::VAudioProcessor (juce::AudioProcessor* processorToWrap, const juce::String& identifierToUse)
    : processor (processorToWrap), identifier (identifierToUse)
{
}

VAudioProcessor::~VAudioProcessor()
{
    // Ends the close notifications while the object is still whole, so a closing document cannot
    // call into one that is being destroyed.
    bindToFile (nullptr);
    processor.reset();
    VLogger::log ("Audio Processor: " + identifier + " removed");
}

VInternalAudioProcessor* VAudioProcessor::getInternalProcessor() const noexcept
{
    // The result is null for a plug-in and also when there is no processor, so callers that treat
    // the two differently must test processor as well.
    return dynamic_cast<VInternalAudioProcessor*> (processor.get());
}

juce::String VAudioProcessor::getName() const
{
    return processor != nullptr ? processor->getName() : juce::String();
}

juce::AudioProcessorEditor* VAudioProcessor::getActiveEditor() const
{
    return processor != nullptr ? processor->getActiveEditor() : nullptr;
}

void VAudioProcessor::resetToDefaults()
{
    if (auto* internal = getInternalProcessor())
    {
        internal->resetParametersToDefault();
        return;
    }

    if (processor == nullptr)
        return;

    for (int i = 0; i < processor->getParameters().size(); ++i)
    {
        auto* parameter = processor->getParameters().getUnchecked (i);
        // Notifies as well as sets, so that listeners to the parameter follow the reset.
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    }
}

void VAudioProcessor::setBypassed (bool shouldBeBypassed)
{
    // process() holds the same lock for a whole block, so the switch takes effect between blocks,
    // never within one.
    const juce::ScopedLock sl (lock);
    bypassed = shouldBeBypassed;
}

bool VAudioProcessor::isBypassed() const
{
    const juce::ScopedLock sl (lock);
    return bypassed;
}

bool VAudioProcessor::needsOfflineProcessing() const
{
    auto* internal = getInternalProcessor();
    return internal != nullptr && internal->needsOfflineProcessing();
}

juce::int64 VAudioProcessor::getGeneratedLength() const
{
    auto* internal = getInternalProcessor();
    return internal != nullptr ? internal->getGeneratedLength() : 0;
}

void VAudioProcessor::setNonRealtime (bool isNonRealtime)
{
    nonRealtime = isNonRealtime;
    if (processor != nullptr)
        processor->setNonRealtime (isNonRealtime);
}

void VAudioProcessor::prepare (double sampleRate, int blockSize, VAudioFile* file, juce::AudioPlayHead* playHead)
{
    // Without a document the processor is fitted to stereo.
    const auto layout = file != nullptr ? file->getChannelSet() : juce::AudioChannelSet::stereo();
    prepare (sampleRate, blockSize, layout, file, playHead);
}

void VAudioProcessor::prepare (double sampleRate, int blockSize, const juce::AudioChannelSet& layout,
                               VAudioFile* file, juce::AudioPlayHead* playHead)
{
    if (processor == nullptr)
        return;

    // A null play head leaves the one set earlier in place.
    if (playHead != nullptr)
        processor->setPlayHead (playHead);

    // Every input and output bus is asked on its own whether it takes the document's layout, and
    // one refusal is enough to make the processor incompatible. The totals count channels over all
    // buses of a direction.
    bool compatible = true;
    int inputTotal = 0, outputTotal = 0;

    for (int i = 0; i < processor->getBusCount (true); ++i)
    {
        if (processor->getBus (true, i)->isLayoutSupported (layout))
            inputTotal += layout.size();
        else
            compatible = false;
    }

    for (int i = 0; i < processor->getBusCount (false); ++i)
    {
        if (processor->getBus (false, i)->isLayoutSupported (layout))
            outputTotal += layout.size();
        else
            compatible = false;
    }

    if (! compatible)
    {
        VMessageBox::showMessageBoxAsync (VMessageBox::noIcon, VPlatform::makerName,
                                          TRANS (getName()) + ": "
                                              + TRANS ("Plugin is not compatible with the current file channel layout and will be bypassed."));
        setBypassed (true);
        return;
    }

    // Every bus gets the same layout, including extra ones such as a side chain.
    juce::AudioProcessor::BusesLayout busesLayout;
    for (int i = 0; i < processor->getBusCount (true); ++i)
        busesLayout.inputBuses.add (layout);
    for (int i = 0; i < processor->getBusCount (false); ++i)
        busesLayout.outputBuses.add (layout);

    // Accepted bus by bus but refused as a whole: the processor stays unprepared and is not run.
    if (! processor->setBusesLayout (busesLayout))
    {
        prepared = false;
        return;
    }

    // Input and output share one buffer, so it needs the larger total. A processor with two stereo
    // inputs and one stereo output gets max (4, 2) = 4 channels.
    const int numChannels = juce::jmax (inputTotal, outputTotal);
    if (numChannels != workBuffer.getNumChannels() || blockSize != workBuffer.getNumSamples())
        workBuffer.setSize (numChannels, blockSize);

    // Comes before the document is handed over and before prepareToPlay(), so that a processor
    // asking for its own rate or block size in either gets the new values.
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    // Only a plug-in is bound here. For a built-in processor boundFile stays null, and the
    // selection is left to the processor itself.
    if (auto* internal = getInternalProcessor())
        internal->setAudioFile (file);
    else
        bindToFile (file);
    {
        // process() reads these two under the lock. The scope ends before prepareToPlay(), which
        // therefore runs without it.
        const juce::ScopedLock sl (lock);
        boundRate = sampleRate;
        crossfadeMs = VCrossfadeCurve::getEditCrossfadeMs();
    }
    processor->prepareToPlay (sampleRate, blockSize);
    // Set last, so before the first successful prepare process() passes audio through unchanged.
    prepared = true;
}

void VAudioProcessor::bindToFile (VAudioFile* file)
{
    VAudioFile::bindCloseListener (*this, boundFile, file, lock);
}

void VAudioProcessor::audioFileClosing (VAudioFile& file)
{
    // Waits for a block under way, which may still be using the document. A notice about any other
    // document leaves the binding alone.
    const juce::ScopedLock sl (lock);
    if (boundFile == &file)
        boundFile = nullptr;
}

void VAudioProcessor::process (juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedLock sl (lock);
    // Cleared before the early returns, so that a skipped block makes getPreviewSourcePosition()
    // answer -1.
    processedLastBlock = false;

    if (bypassed || ! prepared || processor == nullptr)
        return;

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    // Remembered before the buffer is shrunk below, because the end of this method restores this
    // length.
    const int preparedLength = workBuffer.getNumSamples();
    // An empty block has nothing to process: the processor's state stays where it is.
    if (numChannels > workBuffer.getNumChannels() || numSamples > preparedLength || numSamples == 0)
        return;

    // A plug-in hears only the selection's frames (its state does not run on over the others)
    // and changes only them; boundFile is null for built-in processors.
    const VSelectionPreview preview (*processor, boundFile, boundRate, crossfadeMs, numSamples);
    // If the range is 100 to 300 in a block of 512, first is 100 and length is 200: those 200
    // frames are copied to the start of the work buffer. An empty range leaves the block as it
    // came and does not run the processor.
    const auto frames = preview.getFrames();
    const int first = frames.getStart(), length = frames.getLength();
    if (length == 0)
        return;

    for (int c = 0; c < numChannels; ++c)
    {
        // A buffer flagged as cleared is known to be silent, so its samples need not be copied.
        // The work buffer is zeroed only if it is not already flagged the same way.
        if (buffer.hasBeenCleared())
        {
            if (! workBuffer.hasBeenCleared())
                workBuffer.clear (c, 0, length);
        }
        else
        {
            workBuffer.copyFrom (c, 0, buffer, c, first, length);
        }
    }

    // The processor sees all its channels but only the frames it processes: samples past them
    // are not part of the stream, and running them would advance the processor's state (delay
    // lines, envelopes, glides) over stale audio. The buffer shrinks and grows back within its
    // allocation: nothing is allocated here.
    if (length < preparedLength)
        workBuffer.setSize (workBuffer.getNumChannels(), length, true, false, true);

    // The processor is given no MIDI events; the empty buffer only satisfies the call.
    juce::MidiBuffer midi;
    processor->processBlock (workBuffer, midi);
    processedLastBlock = true;

    // With gating, the preview blends the processed frames into the caller's block. Without it the
    // whole block is overwritten from frame 0, which relies on the range having covered all
    // numSamples frames.
    if (preview.isGating())
    {
        preview.mix (buffer, workBuffer, crossfadeCurve);
    }
    else
    {
        for (int c = 0; c < numChannels; ++c)
        {
            if (workBuffer.hasBeenCleared())
            {
                if (! buffer.hasBeenCleared())
                    buffer.clear (c, 0, numSamples);
            }
            else
            {
                buffer.copyFrom (c, 0, workBuffer, c, 0, numSamples);
            }
        }
    }

    // Restores the prepared length for the next call. Left at 200 of 512 frames, the buffer would
    // make the size check above turn away the next full block. The contents need not survive,
    // since each run copies its input in afresh.
    if (length < preparedLength)
        workBuffer.setSize (workBuffer.getNumChannels(), preparedLength, false, false, true);
}

void VAudioProcessor::processOffline (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output)
{
    const juce::ScopedLock sl (lock);

    if (processor == nullptr)
        return;

    auto* internal = getInternalProcessor();
    // Unlike process(), this path consults neither the bypass switch nor the prepared flag, and it
    // uses the caller's buffers directly instead of the work buffer.
    if (internal != nullptr && internal->needsOfflineProcessing())
    {
        internal->processOffline (input, output);
        return;
    }

    juce::MidiBuffer midi;
    processor->processBlock (input, midi);
}

void VAudioProcessor::finishOffline (juce::AudioBuffer<float>& output)
{
    const juce::ScopedLock sl (lock);

    auto* internal = getInternalProcessor();
    // Every other case, including no processor, reports an empty tail: zero frames with the
    // channel count kept.
    if (internal != nullptr && internal->needsOfflineProcessing())
        internal->finishOffline (output);
    else
        output.setSize (output.getNumChannels(), 0);
}

juce::int64 VAudioProcessor::getPreviewSourcePosition (int frame) const
{
    // The same thread as the process just made: what it left needs no lock.
    auto* internal = processedLastBlock ? getInternalProcessor() : nullptr;
    return internal != nullptr ? internal->getPreviewSourcePosition (frame) : -1;
}

int VAudioProcessor::getLatencySamples() const
{
    // A negative latency reported by a processor counts as 0.
    return processor != nullptr ? juce::jmax (0, processor->getLatencySamples()) : 0;
}

juce::MemoryBlock VAudioProcessor::getState() const
{
    // Stays empty without a processor, so callers can treat "no processor" and "no state" alike.
    juce::MemoryBlock state;
    if (processor != nullptr)
        processor->getStateInformation (state);
    return state;
}

bool VAudioProcessor::setState (const juce::MemoryBlock& state)
{
    // An empty state is refused here and never reaches the processor.
    if (processor == nullptr || state.getSize() == 0)
        return false;
    if (auto* internal = getInternalProcessor())
        return internal->applyState (state.getData(), (int) state.getSize());
    processor->setStateInformation (state.getData(), (int) state.getSize());
    return true;
}

juce::File VAudioProcessor::getPresetFolder() const
{
    return VProcessorPresets::getProcessorFolder (identifier, getName());
}

bool VAudioProcessor::savePresetToFile (const juce::File& file) const
{
    return writePresetFile (file).wasOk();
}

juce::Result VAudioProcessor::writePresetFile (const juce::File& file) const
{
    if (processor == nullptr)
        return juce::Result::fail (TRANS ("There is no processor to save."));
    // Both tests are needed: the first respects the mark even when the process could write
    // regardless, and the second catches missing rights. For a file that does not exist yet,
    // hasWriteAccess() judges the parent folder.
    if (isMarkedReadOnly (file) || ! file.hasWriteAccess())
        return juce::Result::fail (TRANS ("The file is read-only."));
    // A plug-in that gives no state (none, a broken chunk, or an exception) saves nothing.
    const auto state = getState();
    if (state.isEmpty())
        return juce::Result::fail (TRANS ("The processor gave no settings to save."));

    // Written beside the file and moved over it, so a failed write leaves the old preset whole.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    {
        // The inner scope closes the stream before the file is moved, as Windows can refuse to
        // move a file that is still open. On an early return the TemporaryFile deletes what was
        // written.
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen())
            return out.getStatus();
        if (! out.write (state.getData(), state.getSize()))
            return juce::Result::fail (TRANS ("The file could not be written."));
        // The stream buffers its data, so a full disk may show up only at the flush; a successful
        // write() alone proves little.
        out.flush();
        if (out.getStatus().failed())
            return out.getStatus();
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail (TRANS ("The file could not be written."));
    return juce::Result::ok();
}

void VAudioProcessor::saveLastUsedPreset()
{
    // Called as an editor closes, with nobody to ask; the log says why the settings were not kept.
    if (! writePreset (VProcessorPresets::lastUsedPresetName))
        VLogger::log ("The last used settings of " + getName() + " could not be written to " + getPresetFolder().getFullPathName());
}

bool VAudioProcessor::savePreset (const juce::String& presetName) const
{
    // Asks for the state up front to tell this failure from a file error, which returns false
    // without a message. A null processor skips the message too and fails later in
    // writePresetFile().
    if (processor != nullptr && getState().isEmpty())
    {
        VMessageBox::showMessageBoxAsync (VMessageBox::warningIcon, VPlatform::makerName,
                                          getName() + ": " + TRANS ("The plug-in gave no settings to save, so the preset was not saved."));
        return false;
    }
    return writePreset (presetName);
}

bool VAudioProcessor::writePreset (const juce::String& presetName) const
{
    const auto folder = getPresetFolder();
    // Creates missing parent folders as well.
    if (! folder.isDirectory() && ! folder.createDirectory())
        return false;
    return savePresetToFile (getPresetFile (presetName));
}

bool VAudioProcessor::loadPresetFromFile (const juce::File& file)
{
    if (processor == nullptr || ! file.existsAsFile())
        return false;

    juce::MemoryBlock state;
    if (! file.loadFileAsData (state) || state.getSize() == 0)
        return false;

    // Passes on a built-in processor's refusal, so a file that was read but not understood also
    // counts as not loaded.
    return setState (state);
}

juce::File VAudioProcessor::getPresetFile (const juce::String& presetName) const
{
    // Saving, loading and removing all build the path here, so a name changed by sanitiseName()
    // still leads to the same file.
    return getPresetFolder().getChildFile (VProcessorPresets::sanitiseName (presetName) + VProcessorPresets::getPresetFileExtension());
}

bool VAudioProcessor::loadPreset (const juce::String& presetName)
{
    // This name stands for the reset and is never looked up on disk.
    if (presetName == VProcessorPresets::defaultPresetName)
    {
        resetToDefaults();
        return true;
    }

    return loadPresetFromFile (getPresetFile (presetName));
}

juce::StringArray VAudioProcessor::getPresetNames() const
{
    juce::StringArray names;
    const auto folder = getPresetFolder();
    if (! folder.isDirectory())
        return names;

    // The search includes sub-folders but keeps only bare file names, in the iterator's order, so
    // the list is unsorted and may hold the same name twice.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*" + VProcessorPresets::getPresetFileExtension(),
                                                            juce::File::findFiles | juce::File::ignoreHiddenFiles))
        names.add (entry.getFile().getFileNameWithoutExtension());

    return names;
}

bool VAudioProcessor::removePreset (const juce::String& presetName)
{
    if (presetName == VProcessorPresets::defaultPresetName || presetName == VProcessorPresets::lastUsedPresetName)
        return false;

    const auto file = getPresetFile (presetName);
    if (! file.existsAsFile() || ! file.deleteFile())
        return false;

    // Reached only once the file is gone; a failed deletion leaves the current settings untouched.
    resetToDefaults();
    return true;
}
