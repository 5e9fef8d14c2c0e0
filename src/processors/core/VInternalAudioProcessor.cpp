/*
 * Carries parameter values from controls, presets and saved state into a processor, and back out
 * as XML or a binary chunk. The setters, the reset and the loader all end in setParameter, which
 * stores the value, refreshes the bound control and then calls parameterChanged. Saved state is
 * the settings XML behind a short header, and applyState checks that header before the XML reaches
 * loadSettingsFromXml. The processor lock guards the document pointer when the document closes and
 * is held for a whole load or reset; the table of editor creators is shared by all processors and
 * has a lock of its own.
 */
#include "processors/core/VInternalAudioProcessor.h"


#include "document/VAudioFile.h"

#include <cmath>
#include <map>

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!" in little-endian byte order
// Four bytes of magic followed by four bytes of text length.
constexpr int stateHeaderSize = 8;

// Built on first use, so a registration made during static initialisation finds it ready whatever
// the order of the source files. Callers hold editorRegistryLock while they use the reference.
std::map<juce::String, VInternalAudioProcessor::EditorCreator>& editorRegistry()
{
    static std::map<juce::String, VInternalAudioProcessor::EditorCreator> registry;
    return registry;
}

juce::CriticalSection& editorRegistryLock()
{
    static juce::CriticalSection registryLock;
    return registryLock;
}
} // namespace

VInternalAudioProcessor::VInternalAudioProcessor (const juce::String& nameToUse, const juce::String& identifierToUse)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      name (nameToUse),
      identifier (identifierToUse)
{
}

VInternalAudioProcessor::~VInternalAudioProcessor()
{
    VAudioFile::bindCloseListener (*this, audioFile, nullptr, lock);
}

void VInternalAudioProcessor::setAudioFile (VAudioFile* file)
{
    VAudioFile::bindCloseListener (*this, audioFile, file, lock);
}

void VInternalAudioProcessor::audioFileClosing (VAudioFile& file)
{
    const juce::ScopedLock sl (lock);
    // By the time the lock is held the processor may be bound to another document, and that
    // binding must survive.
    if (audioFile != &file)
        return;
    audioFile = nullptr;
    audioFileClosed();
}

const juce::String VInternalAudioProcessor::getName() const
{
    return name;
}

void VInternalAudioProcessor::setParameter (int index, float normalisedValue)
{
    auto* parameter = getParameterAt (index);
    if (parameter == nullptr)
        return;

    parameter->setValue (normalisedValue);

    // A control that is writing the value itself already shows it; refreshing it here would feed
    // its own change back to it.
    if (! parameter->isChangingFromControl())
        updateParameterControl (index);

    // Read back from the parameter, so parameterChanged gets the value as stored and not the raw
    // argument.
    const double plainValue = parameter->getPlainValue();
    if (! parameterChangesTakeLock())
    {
        parameterChanged (index, plainValue);
        return;
    }

    // The lock is recursive, which lets resetParametersToDefault and loadSettingsFromXml come
    // through here while they hold it.
    const juce::ScopedLock sl (lock);
    parameterChanged (index, plainValue);
}

// Null for a negative or too large index, and also for a parameter that is not a QMParameter, so
// callers need this one check.
QMParameter* VInternalAudioProcessor::getParameterAt (int index) const
{
    const auto& parameters = getParameters();
    if (! juce::isPositiveAndBelow (index, parameters.size()))
        return nullptr;
    return dynamic_cast<QMParameter*> (parameters.getUnchecked (index));
}

void VInternalAudioProcessor::addQMParameter (QMParameter* parameter)
{
    addParameter (parameter);
}

void VInternalAudioProcessor::pushAllParameters()
{
    const auto& parameters = getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        // Writes each stored value back to its own parameter; the point is that parameterChanged
        // runs and listeners hear of it.
        const float normalised = parameters.getUnchecked (i)->getValue();
        setParameter (i, normalised);
        sendParamChangeMessageToListeners (i, normalised);
    }
}

void VInternalAudioProcessor::setParameterValue (int index, float plainValue, bool notify)
{
    auto* parameter = getParameterAt (index);
    if (parameter == nullptr)
        return;

    setNormalisedParameterValue (index, parameter->convertToNormalised (plainValue), notify);
}

void VInternalAudioProcessor::setNormalisedParameterValue (int index, float normalised, bool notify)
{
    auto* parameter = getParameterAt (index);
    if (parameter == nullptr)
        return;

    // An automatable parameter is set through its owner, under the index it has there, and is
    // announced whatever notify says. For the others the change stays with this processor and
    // notify decides.
    if (parameter->isAutomatable())
    {
        auto* owner = parameter->getOwner() != nullptr ? parameter->getOwner() : this;
        const int ownIndex = parameter->getParameterIndex();
        // The flag has to surround the setParameter call, which reads it to skip the control's
        // refresh. Left raised, it would keep later changes from reaching the control.
        parameter->setChangingFromControl (true);
        owner->setParameter (ownIndex, normalised);
        owner->sendParamChangeMessageToListeners (ownIndex, normalised);
        parameter->setChangingFromControl (false);
        return;
    }

    setParameter (index, normalised);
    if (notify)
        sendParamChangeMessageToListeners (index, normalised);
}

void VInternalAudioProcessor::updateParameterControl (int index)
{
    // No look at the active editor here: that takes the framework's editor lock, which an opening
    // editor holds while it reads this processor under its locks, and callers hold those locks.
    // The control asks on the message thread instead.
    if (auto* parameter = getParameterAt (index))
        parameter->notifyBoundControl();
}

void VInternalAudioProcessor::processOffline (juce::AudioBuffer<float>&, juce::AudioBuffer<float>&)
{
}

void VInternalAudioProcessor::resetParametersToDefault()
{
    // Held over the whole loop, so code that takes this lock sees either the old set of values or
    // the defaults, not a mixture.
    const juce::ScopedLock sl (lock);
    const auto& parameters = getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters.getUnchecked (i);
        const float normalised = parameter->getDefaultValue();
        auto* qm = dynamic_cast<QMParameter*> (parameter);
        // Takes the same way through the owner as setNormalisedParameterValue but without raising
        // the control flag, so bound controls do follow the reset.
        auto* owner = qm != nullptr && qm->getOwner() != nullptr ? qm->getOwner() : this;
        owner->setParameter (parameter->getParameterIndex(), normalised);
        owner->sendParamChangeMessageToListeners (parameter->getParameterIndex(), normalised);
    }
}

// "Time and Pitch" becomes "Time_and_Pitch_SETTINGS"; XML does not allow blanks in an element
// name.
juce::String VInternalAudioProcessor::getSettingsTagFor (const juce::String& processorName)
{
    return processorName.replace (" ", "_") + "_SETTINGS";
}

std::unique_ptr<juce::XmlElement> VInternalAudioProcessor::saveSettingsToXml()
{
    const juce::ScopedLock sl (lock);
    auto element = std::make_unique<juce::XmlElement> (getSettingsTagFor (name));

    for (auto* p : getParameters())
    {
        if (auto* parameter = dynamic_cast<QMParameter*> (p))
        {
            const auto& parameterName = parameter->getParameterName();
            // The normalised value is what loadSettingsFromXml reads back, by parameter name, so
            // renaming a parameter makes it miss the value in older settings. The plain value and
            // skew beside it are not read there.
            element->setAttribute (parameterName, (double) parameter->getValue());
            element->setAttribute (parameterName + "_denormalized", (double) parameter->getPlainValue());
            element->setAttribute (parameterName + "_skew", (double) parameter->getSkew());
        }
    }

    return element;
}

void VInternalAudioProcessor::loadSettingsFromXml (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    if (! element->getTagName().equalsIgnoreCase (getSettingsTagFor (name)))
        return;

    const auto& parameters = getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = dynamic_cast<QMParameter*> (parameters.getUnchecked (i));
        if (parameter == nullptr)
            continue;

        // Starts from the present value, so a parameter the element does not mention keeps its
        // setting but is still pushed below.
        double value = parameter->getValue();
        if (element->hasAttribute (parameter->getParameterName()))
        {
            // A shared preset must not bring "nan" or "inf" into the audio: such values count as missing.
            const double stored = element->getDoubleAttribute (parameter->getParameterName(), value);
            if (std::isfinite (stored))
                value = stored;
        }

        // The stored normalised value itself, not its plain value converted back, so that a
        // round trip gives the same value to the last bit.
        parameter->setValue ((float) value);
        // Asked for explicitly because the call below raises the control flag for automatable
        // parameters, and setParameter then leaves the control alone.
        updateParameterControl (i);
        // Brings the stored value to parameterChanged. False keeps non-automatable parameters
        // quiet; automatable ones are announced all the same.
        setNormalisedParameterValue (i, parameter->getValue(), false);
    }
}

void VInternalAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    auto element = saveSettingsToXml();
    if (element == nullptr)
        return;

    // Written here rather than with the framework's helper, which would add an XML declaration.
    const auto text = element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const auto numBytes = text.getNumBytesAsUTF8();

    destination.reset();
    // False makes the stream write from the start of the block instead of appending. The block
    // gets its final size when the stream is destroyed at the end of the function.
    juce::MemoryOutputStream out (destination, false);
    out.writeInt ((int) stateMagic);
    // The count leaves out the closing zero byte: 100 bytes of text make a chunk of 8 + 100 + 1 =
    // 109 bytes.
    out.writeInt ((int) numBytes);
    out.write (text.toRawUTF8(), numBytes);
    out.writeByte (0);
}

void VInternalAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    applyState (data, sizeInBytes);
}

bool VInternalAudioProcessor::applyState (const void* data, int sizeInBytes)
{
    // At least one byte must follow the header, so 8 bytes are refused and 9 go on to the next
    // check.
    if (data == nullptr || sizeInBytes <= stateHeaderSize)
        return false;

    if (juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return false;

    const auto count = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (count <= 0)
        return false;

    // The stored count is capped by the bytes present: a count of 500 in a block of 108 bytes
    // reads 100. Text cut short this way then fails to parse, and nothing is changed.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + stateHeaderSize,
                                              juce::jmin (count, sizeInBytes - stateHeaderSize));
    const auto element = juce::parseXML (text);
    // The tag is checked here as well because loadSettingsFromXml returns nothing, and the caller
    // has to learn that the settings belong to another processor.
    if (element == nullptr || ! element->getTagName().equalsIgnoreCase (getSettingsTagFor (name)))
        return false;
    loadSettingsFromXml (element.get());
    return true;
}

bool VInternalAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto output = layout.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layout.getMainInputChannelSet() == output;
}

void VInternalAudioProcessor::registerEditor (const juce::String& processorIdentifier, EditorCreator creator)
{
    const juce::ScopedLock sl (editorRegistryLock());
    // A second registration for the same identifier replaces the first.
    editorRegistry()[processorIdentifier] = std::move (creator);
}

juce::AudioProcessorEditor* VInternalAudioProcessor::createEditor()
{
    // The creator is copied out and called after the registry lock is released, so building an
    // editor, which may take other locks, does not hold up the registry.
    EditorCreator creator;
    {
        const juce::ScopedLock sl (editorRegistryLock());
        auto it = editorRegistry().find (identifier);
        if (it != editorRegistry().end())
            creator = it->second;
    }
    return creator ? creator (*this) : nullptr;
}

bool VInternalAudioProcessor::hasEditor() const
{
    const juce::ScopedLock sl (editorRegistryLock());
    return editorRegistry().count (identifier) > 0;
}

// When it returns false, start and end are left as they were.
bool VInternalAudioProcessor::getPreviewRange (juce::int64& start, juce::int64& end) const
{
    if (audioFile == nullptr)
        return false;

    // Called from processBlock on the audio thread: read the lock-free copies only.
    const auto selection = audioFile->getSelectionWithoutLocking();
    if (selection.getStart() >= 0 && ! selection.isEmpty())
    {
        start = selection.getStart();
        end = selection.getEnd();
    }
    else
    {
        // Without a selection the last frame lies outside, as the editor's edit range is drawn.
        start = 0;
        // A document of 1000 frames gives [0, 999), so frame 999 is outside; an empty one gives an
        // end of -1, below the start.
        end = audioFile->getCacheMap().getLengthWithoutLocking() - 1;
    }
    return true;
}

double VInternalAudioProcessor::getReadyDocumentRateOr (double fallback) const
{
    // Without a document, or with one that is not ready yet, the caller's own rate stands.
    if (auto* file = audioFile; file != nullptr && file->getStatus() == statusReady)
        return (double) file->getSampleRate();
    return fallback;
}
