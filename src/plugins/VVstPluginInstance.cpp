#include "plugins/VVstPluginInstance.h"
#include "plugins/VParameterText.h"

#include "document/settings/VLogger.h"
#include "platform/VPlatform.h"
#include "plugins/VVstPluginEditor.h"

// The ABI header marks its function pointers with a Windows calling convention that GCC does not know.
#define __cdecl
#include <distrho/src/xaymar-vst2/vst.h>
#undef __cdecl

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace
{
/** Held while a plug-in is loaded, created, destroyed or unloaded. Plug-in libraries keep their
    instances in globals they change unguarded at these calls (a framework's list of live effects,
    its shared description instance), and batch jobs create and destroy instances on several
    threads at once. Recursive: a failed create destroys its instance while holding it. */
std::recursive_mutex& lifetimeLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// The ABI header names most dispatcher opcodes; the chunk calls it only numbers.
constexpr auto effectGetChunk = VST_EFFECT_OPCODE_17;
constexpr auto effectSetChunk = VST_EFFECT_OPCODE_18;
constexpr auto effectEditorIdle = VST_EFFECT_OPCODE_13;

/** Set while this thread runs a plug-in's processing. */
thread_local bool processingOnThisThread = false;

// Host callback opcodes, which the header only numbers.
enum HostOpcode : int32_t
{
    hostAutomate = 0,
    hostVersion = 1,
    hostIdle = 3,
    hostSizeWindow = 15,
    hostGetSampleRate = 16,
    hostGetBlockSize = 17,
    hostGetAutomationState = 24,
    hostGetVendor = 32,
    hostGetProduct = 33,
    hostGetVendorVersion = 34,
    hostCanDo = 37,
    hostGetLanguage = 38,
    hostUpdateDisplay = 42,
    hostBeginEdit = 43,
    hostEndEdit = 44
};

enum EffectFlag : int32_t
{
    flagHasEditor = 1 << 0,
    flagCanReplacing = 1 << 4,
    flagProgramChunks = 1 << 5,
    flagIsSynth = 1 << 8
};

constexpr int maxChannels = 32;
// Larger editor sizes are taken for a plug-in's fault.
constexpr int maxEditorSize = 16384;
// Larger chunks are taken for a plug-in's fault, not for state.
constexpr intptr_t maxChunkSize = 256 * 1024 * 1024;
// Our parameter state for plug-ins without chunks: this tag, the count, then the values.
constexpr const char parameterStateTag[] = "KVP1";

// The host callback as plug-ins call it: the last argument is a float (the header types it as an
// integer), and the value argument is pointer-sized. It is never read here.
intptr_t hostCallback (vst_effect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float)
{
    try
    {
        if (effect != nullptr && effect->host_internal != nullptr)
            return static_cast<VVstPluginInstance*> (effect->host_internal)->handleHostCall (opcode, index, value, ptr);

        // During the entry point the plug-in does not know its instance yet.
        return opcode == hostVersion ? 2400 : 0;
    }
    catch (...)
    {
        return 0;
    }
}

void copyToPluginString (void* ptr, const char* text)
{
    if (ptr != nullptr)
        std::strcpy (static_cast<char*> (ptr), text);
}

juce::String categoryName (intptr_t category)
{
    switch (category)
    {
        case 1: return "Effect";
        case 2: return "Synth";
        case 3: return "Analyser";
        case 4: return "Mastering";
        case 5: return "Spatial";
        case 6: return "Reverb";
        case 7: return "Surround";
        case 8: return "Restoration";
        case 9: return "Offline";
        case 11: return "Generator";
        default: return {};
    }
}
} // namespace

//==============================================================================
/** The loaded shared object; unloaded when its last instance goes. */
class VVstPluginInstance::Module
{
public:
    using EntryPoint = vst_effect* (*) (vst_host_callback);

    static std::shared_ptr<Module> open (const juce::File& file, juce::String& error)
    {
        ::dlerror();
        void* handle = ::dlopen (file.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            const char* reason = ::dlerror();
            error = reason != nullptr ? juce::String (reason) : juce::String ("cannot load " + file.getFullPathName());
            return {};
        }

        auto entry = reinterpret_cast<EntryPoint> (::dlsym (handle, "VSTPluginMain"));
        if (entry == nullptr)
            entry = reinterpret_cast<EntryPoint> (::dlsym (handle, "main"));

        if (entry == nullptr)
        {
            error = "no VST entry point in " + file.getFullPathName();
            ::dlclose (handle);
            return {};
        }

        return std::shared_ptr<Module> (new Module (handle, entry));
    }

    ~Module() { ::dlclose (handle); }

    /** The plug-in's effect; null with threw set when the entry point threw. */
    vst_effect* createEffect (bool& threw) const
    {
        threw = false;
        try
        {
            return entry (reinterpret_cast<vst_host_callback> (&hostCallback));
        }
        catch (...)
        {
            threw = true;
            return nullptr;
        }
    }

private:
    Module (void* h, EntryPoint e) : handle (h), entry (e) {}

    void* handle;
    EntryPoint entry;
};

//==============================================================================
/** One plug-in parameter; values are read back from the plug-in itself. */
class VVstPluginInstance::Parameter : public juce::HostedAudioProcessorParameter
{
public:
    Parameter (VVstPluginInstance& ownerToUse, int32_t indexToUse)
        : owner (ownerToUse), index (indexToUse)
    {
        defaultValue = getValue();
        name = owner.getPluginString (VST_EFFECT_OPCODE_PARAM_GETNAME, index);
        label = owner.getPluginString (VST_EFFECT_OPCODE_PARAM_GETLABEL, index);
        automatable = owner.dispatch (VST_EFFECT_OPCODE_PARAM_ISAUTOMATABLE, index) != 0;
    }

    float getValue() const override
    {
        if (owner.effect == nullptr || owner.effect->get_parameter == nullptr)
            return 0.0f;
        try
        {
            return juce::jlimit (0.0f, 1.0f, owner.effect->get_parameter (owner.effect, (uint32_t) index));
        }
        catch (...)
        {
            return 0.0f;
        }
    }

    void setValue (float newValue) override
    {
        if (owner.effect == nullptr || owner.effect->set_parameter == nullptr)
            return;
        try
        {
            owner.effect->set_parameter (owner.effect, (uint32_t) index, juce::jlimit (0.0f, 1.0f, newValue));
        }
        catch (...)
        {
        }
    }

    float getDefaultValue() const override { return defaultValue; }
    juce::String getName (int maximumLength) const override { return name.substring (0, maximumLength); }
    juce::String getLabel() const override { return label; }
    bool isAutomatable() const override { return automatable; }

    juce::String getText (float value, int maximumLength) const override
    {
        // The plug-in only formats its current value.
        if (std::abs (value - getValue()) > 1.0e-6f)
            return juce::String (value, 3).substring (0, maximumLength);
        return owner.getPluginString (VST_EFFECT_OPCODE_PARAM_GETVALUE, index).substring (0, maximumLength);
    }

    /** Searched where no audio plays (VVstPluginInstance::findValueForText). */
    float getValueForText (const juce::String& text) const override
    {
        return owner.findValueForText (index, text);
    }

    /** The value at which the plug-in shows the text (VParameterText::shows): its own conversion
        when it then shows the text (lsp's answers in the normalised range for some parameters),
        else a search over the numbers it displays, rising or falling with the value, else a scan
        of what it displays across the range. The current value when none shows it. Sets the
        parameter to every value it tries, then back to what it was. */
    float searchValueForText (const juce::String& text) const
    {
        auto& self = const_cast<Parameter&> (*this);
        const float before = getValue();
        const auto showsTextAt = [&] (float v) { self.setValue (v); return VParameterText::shows (displayed(), text); };

        float found = before;
        bool matched = false;
        juce::HeapBlock<char> buffer (text.getNumBytesAsUTF8() + 1, true);
        text.copyToUTF8 (buffer.get(), text.getNumBytesAsUTF8() + 1);
        if (owner.dispatch (stringToParameterOpcode, index, 0, buffer.get()) != 0 && VParameterText::shows (displayed(), text))
        {
            found = getValue();
            matched = true;
        }

        double wanted = 0.0;
        if (! matched && VParameterText::parseNumber (text, wanted))
        {
            const auto shownAt = [&] (float v)
            {
                self.setValue (v);
                double number = 0.0;
                return VParameterText::parseNumber (displayed(), number) ? number : std::numeric_limits<double>::quiet_NaN();
            };
            const double low = shownAt (0.0f), high = shownAt (1.0f);
            if (! std::isnan (low) && ! std::isnan (high) && low != high)
            {
                const bool rising = low < high;
                float lo = 0.0f, hi = 1.0f;
                for (int i = 0; i < searchSteps; ++i)
                {
                    const float mid = 0.5f * (lo + hi);
                    const double shown = shownAt (mid);
                    ((rising ? shown < wanted : shown > wanted) ? lo : hi) = mid;
                }
                for (const float candidate : { hi, lo })
                    if (! matched && showsTextAt (candidate))
                    {
                        found = candidate;
                        matched = true;
                    }
            }
        }
        for (int i = 0; i <= scanSteps && ! matched; ++i)
            if (showsTextAt ((float) i / scanSteps))
            {
                found = (float) i / scanSteps;
                matched = true;
            }

        self.setValue (before);
        return found;
    }
    juce::String getParameterID() const override { return juce::String (index); }

private:
    /** The plug-in sets the parameter from a text (ptr); non-zero when it did. */
    static constexpr int32_t stringToParameterOpcode = 0x1B;
    static constexpr int searchSteps = 24;
    static constexpr int scanSteps = 200;

    juce::String displayed() const { return owner.getPluginString (VST_EFFECT_OPCODE_PARAM_GETVALUE, index); }

    VVstPluginInstance& owner;
    int32_t index;
    float defaultValue = 0.0f;
    juce::String name, label;
    bool automatable = true;
};

//==============================================================================
std::unique_ptr<VVstPluginInstance> VVstPluginInstance::create (const juce::File& file, double sampleRate, int blockSize,
                                                                juce::String& error, bool* entryPointThrew)
{
    if (entryPointThrew != nullptr)
        *entryPointThrew = false;
    const std::lock_guard<std::recursive_mutex> lifetime (lifetimeLock());
    auto module = Module::open (file, error);
    if (module == nullptr)
        return {};

    bool threw = false;
    auto* effect = module->createEffect (threw);
    if (threw)
    {
        if (entryPointThrew != nullptr)
            *entryPointThrew = true;
        error = "the entry point of " + file.getFullPathName() + " threw an exception";
        return {};
    }
    if (effect == nullptr || effect->magic_number != VST_MAGICNUMBER)
    {
        error = "the entry point of " + file.getFullPathName() + " gave no VST plug-in";
        return {};
    }

    std::unique_ptr<VVstPluginInstance> instance (new VVstPluginInstance (std::move (module), effect, file, sampleRate, blockSize));
    if (instance->numPluginInputs > maxChannels * 4 || instance->numPluginOutputs > maxChannels * 4
        || instance->numPluginInputs < 0 || instance->numPluginOutputs < 0)
    {
        error = file.getFullPathName() + " declares an impossible number of channels";
        return {};
    }

    instance->dispatch (VST_EFFECT_OPCODE_SET_SAMPLE_RATE, 0, 0, nullptr, (float) sampleRate);
    instance->dispatch (VST_EFFECT_OPCODE_SET_BLOCK_SIZE, 0, blockSize);
    return instance;
}

VVstPluginInstance::VVstPluginInstance (std::shared_ptr<Module> moduleToUse, vst_effect* effectToUse, const juce::File& fileToUse,
                                        double sampleRate, int blockSize)
    : AudioPluginInstance (BusesProperties()
                               .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      module (std::move (moduleToUse)), effect (effectToUse), file (fileToUse)
{
    // The plug-in may ask for the rate and block size while it opens.
    setRateAndBufferSizeDetails (sampleRate, blockSize);
    effect->host_internal = this;
    dispatch (VST_EFFECT_OPCODE_CREATE);

    numPluginInputs = effect->num_inputs;
    numPluginOutputs = effect->num_outputs;
    uniqueId = effect->unique_id;
    isSynth = (effect->flags & flagIsSynth) != 0;

    name = getPluginString (VST_EFFECT_OPCODE_EFFECT_NAME);
    product = getPluginString (VST_EFFECT_OPCODE_PRODUCT_NAME);
    if (name.isEmpty())
        name = product.isNotEmpty() ? product : file.getFileNameWithoutExtension();
    vendor = getPluginString (VST_EFFECT_OPCODE_VENDOR_NAME);
    const auto categoryCode = dispatch (VST_EFFECT_OPCODE_EFFECT_CATEGORY);
    category = categoryName (categoryCode);
    shell = categoryCode == VST_CATEGORY_CONTAINER;

    const auto vendorVersion = dispatch (VST_EFFECT_OPCODE_VENDOR_VERSION);
    if (vendorVersion > 0)
        version = juce::String ((juce::int64) vendorVersion);

    const int numParameters = juce::jlimit (0, 100000, (int) effect->num_params);
    for (int32_t i = 0; i < numParameters; ++i)
        addHostedParameter (std::make_unique<Parameter> (*this, i));
}

VVstPluginInstance::~VVstPluginInstance()
{
    cancelPendingUpdate();
    textSearchInstance.reset();
    setMains (false);
    const std::lock_guard<std::recursive_mutex> lifetime (lifetimeLock());
    dispatch (VST_EFFECT_OPCODE_DESTROY);
    // From here on the parameters (deleted by the base class) no longer call into the plug-in.
    effect = nullptr;
    module.reset();
}

intptr_t VVstPluginInstance::dispatch (int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) const
{
    if (effect == nullptr || effect->control == nullptr)
        return 0;

    try
    {
        return effect->control (effect, static_cast<VST_EFFECT_OPCODE> (opcode), index, value, ptr, opt);
    }
    catch (...)
    {
        return 0;
    }
}

juce::String VVstPluginInstance::getPluginString (int32_t opcode, int32_t index) const
{
    // Plug-ins write past the ABI's nominal lengths; give them room and terminate ourselves.
    char text[512] = {};
    dispatch (opcode, index, 0, text);
    text[sizeof (text) - 1] = 0;
    return juce::String (juce::CharPointer_UTF8 (text)).trim();
}

float VVstPluginInstance::findValueForText (int32_t index, const juce::String& text)
{
    auto* parameter = dynamic_cast<Parameter*> (getParameters()[index]);
    if (parameter == nullptr)
        return 0.0f;

    // The search tries values on a second instance that never plays; trying them here would
    // let the blocks processed meanwhile run on them.
    if (textSearchInstance == nullptr && ! textSearchFailed)
    {
        juce::String error;
        textSearchInstance = create (file, getSampleRate() > 0.0 ? getSampleRate() : 44100.0, juce::jmax (1, getBlockSize()), error);
        if (textSearchInstance == nullptr || textSearchInstance->getParameters().size() != getParameters().size())
        {
            textSearchFailed = true;
            textSearchInstance.reset();
            VLogger::log ("Typed values of the plug-in " + name + " are not taken: no second instance to search them on. " + error);
        }
    }
    if (textSearchInstance == nullptr)
        return parameter->getValue();

    juce::MemoryBlock state;
    getStateInformation (state);
    textSearchInstance->setStateInformation (state.getData(), (int) state.getSize());
    auto* searched = dynamic_cast<Parameter*> (textSearchInstance->getParameters()[index]);
    return searched != nullptr ? searched->searchValueForText (text) : parameter->getValue();
}

bool VVstPluginInstance::keepsStateAsChunk() const noexcept
{
    return effect != nullptr && (effect->flags & flagProgramChunks) != 0;
}

void VVstPluginInstance::setMains (bool on)
{
    if (mainsOn == on)
        return;
    mainsOn = on;

    // The "suspend" opcode takes 1 to resume processing and 0 to suspend it.
    if (on)
    {
        dispatch (VST_EFFECT_OPCODE_SUSPEND, 0, 1);
        dispatch (VST_EFFECT_OPCODE_PROCESS_BEGIN);
    }
    else
    {
        dispatch (VST_EFFECT_OPCODE_PROCESS_END);
        dispatch (VST_EFFECT_OPCODE_SUSPEND, 0, 0);
    }
}

void VVstPluginInstance::fillInPluginDescription (juce::PluginDescription& description) const
{
    description.name = name;
    description.descriptiveName = product.isNotEmpty() ? product : name;
    description.pluginFormatName = formatName;
    description.category = category;
    description.manufacturerName = vendor;
    description.version = version;
    description.fileOrIdentifier = file.getFullPathName();
    description.lastFileModTime = file.getLastModificationTime();
    description.lastInfoUpdateTime = juce::Time::getCurrentTime();
    description.uniqueId = description.deprecatedUid = (int) uniqueId;
    description.isInstrument = isSynth;
    description.numInputChannels = numPluginInputs;
    description.numOutputChannels = numPluginOutputs;
    description.hasSharedContainer = false;
}

void VVstPluginInstance::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const int blockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
    setMains (false);
    setRateAndBufferSizeDetails (sampleRate, blockSize);
    dispatch (VST_EFFECT_OPCODE_SET_SAMPLE_RATE, 0, 0, nullptr, (float) sampleRate);
    dispatch (VST_EFFECT_OPCODE_SET_BLOCK_SIZE, 0, blockSize);

    silentInputs.setSize (juce::jmax (1, numPluginInputs), blockSize);
    silentInputs.clear();
    outputs.setSize (juce::jmax (1, numPluginOutputs), blockSize);
    outputs.clear();
    inputPointers.calloc ((size_t) juce::jmax (1, numPluginInputs));
    outputPointers.calloc ((size_t) juce::jmax (1, numPluginOutputs));
    preparedBlockSize = blockSize;

    setMains (true);
}

void VVstPluginInstance::releaseResources()
{
    setMains (false);
}

void VVstPluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (effect == nullptr || preparedBlockSize == 0 || ! mainsOn)
        return;

    const int numChannels = buffer.getNumChannels();
    const bool replacing = (effect->flags & flagCanReplacing) != 0 && effect->process_float != nullptr;
    if (! replacing && effect->process == nullptr)
        return;
    const juce::ScopedValueSetter<bool> processing (processingOnThisThread, true);

    for (int start = 0; start < buffer.getNumSamples(); start += preparedBlockSize)
    {
        const int length = juce::jmin (preparedBlockSize, buffer.getNumSamples() - start);

        for (int i = 0; i < numPluginInputs; ++i)
        {
            if (i < numChannels)
                inputPointers[i] = buffer.getReadPointer (i, start);
            else
            {
                // Cleared every block: a plug-in may have written into what it was given.
                silentInputs.clear (i, 0, length);
                inputPointers[i] = silentInputs.getReadPointer (i);
            }
        }

        for (int i = 0; i < numPluginOutputs; ++i)
            outputPointers[i] = outputs.getWritePointer (i);

        try
        {
            if (replacing)
                effect->process_float (effect, inputPointers.get(), outputPointers.get(), (int32_t) length);
            else
            {
                // The old accumulating call adds to its outputs.
                outputs.clear (0, length);
                effect->process (effect, inputPointers.get(), outputPointers.get(), (int32_t) length);
            }
        }
        catch (...)
        {
            return;
        }

        for (int c = 0; c < juce::jmin (numChannels, numPluginOutputs); ++c)
            buffer.copyFrom (c, start, outputs, c, 0, length);
    }
}

bool VVstPluginInstance::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannels();
    const auto out = layouts.getMainOutputChannels();
    return in == out && in >= 1 && in <= maxChannels;
}

double VVstPluginInstance::getTailLengthSeconds() const
{
    const auto samples = dispatch (VST_EFFECT_OPCODE_TAIL_SAMPLES);
    const auto rate = getSampleRate();
    return samples > 1 && rate > 0.0 ? (double) samples / rate : 0.0;
}

bool VVstPluginInstance::declaresEditor() const noexcept
{
    return effect != nullptr && (effect->flags & flagHasEditor) != 0;
}

bool VVstPluginInstance::hasEditor() const
{
    return declaresEditor() && ! editorFailed;
}

juce::AudioProcessorEditor* VVstPluginInstance::createEditor()
{
    if (! hasEditor())
        return nullptr;

    juce::String failure;
    auto editor = VVstPluginEditor::open (*this, failure);
    if (editor == nullptr)
    {
        // From now on the processor window shows the plug-in's parameters.
        editorFailed = true;
        VLogger::log ("The editor of the plug-in " + name + " " + failure + ": its parameters are shown instead");
    }
    return editor.release();
}

juce::Rectangle<int> VVstPluginInstance::getEditorRectangle() const
{
    vst_rect* rectangle = nullptr;
    dispatch (VST_EFFECT_OPCODE_WINDOW_GETRECT, 0, 0, &rectangle);
    if (rectangle == nullptr)
        return {};
    const int width = rectangle->right - rectangle->left, height = rectangle->bottom - rectangle->top;
    if (width <= 0 || height <= 0 || width > maxEditorSize || height > maxEditorSize)
        return {};
    return { width, height };
}

bool VVstPluginInstance::openEditorWindow (unsigned long parentWindow, VVstPluginEditor& editor)
{
    {
        const juce::ScopedLock lock (editorLock);
        openEditor = &editor;
    }
    return dispatch (VST_EFFECT_OPCODE_WINDOW_CREATE, 0, 0, reinterpret_cast<void*> ((uintptr_t) parentWindow)) != 0;
}

void VVstPluginInstance::idleEditorWindow()
{
    dispatch (effectEditorIdle);
    if (displayUpdatePending.exchange (false))
        handleAsyncUpdate();
}

void VVstPluginInstance::handleAsyncUpdate()
{
    // What changed is unknown: the listeners read the state again (the preset bar compares it).
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

void VVstPluginInstance::closeEditorWindow()
{
    {
        const juce::ScopedLock lock (editorLock);
        openEditor = nullptr;
    }
    dispatch (VST_EFFECT_OPCODE_WINDOW_DESTROY);
}

void VVstPluginInstance::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
    if (effect == nullptr)
        return;

    if (keepsStateAsChunk())
    {
        void* chunk = nullptr;
        const auto size = dispatch (effectGetChunk, 0, 0, &chunk);
        if (chunk != nullptr && size > 0 && size <= maxChunkSize)
            destData.append (chunk, (size_t) size);
        return;
    }

    juce::MemoryOutputStream stream (destData, false);
    stream.write (parameterStateTag, 4);
    const auto& parameters = getParameters();
    stream.writeInt (parameters.size());
    for (auto* parameter : parameters)
        stream.writeFloat (parameter->getValue());
}

void VVstPluginInstance::setStateInformation (const void* data, int sizeInBytes)
{
    if (effect == nullptr || data == nullptr || sizeInBytes <= 0)
        return;

    if (keepsStateAsChunk())
    {
        dispatch (effectSetChunk, 0, sizeInBytes, const_cast<void*> (data));
    }
    else
    {
        juce::MemoryInputStream stream (data, (size_t) sizeInBytes, false);
        char tag[4] = {};
        if (stream.read (tag, 4) != 4 || std::memcmp (tag, parameterStateTag, 4) != 0)
            return;

        const auto& parameters = getParameters();
        const int count = stream.readInt();
        if (count < 0 || (juce::int64) count * 4 > stream.getNumBytesRemaining())
            return;

        for (int i = 0; i < juce::jmin (count, parameters.size()); ++i)
            parameters.getUnchecked (i)->setValue (stream.readFloat());
    }

    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

intptr_t VVstPluginInstance::handleHostCall (int32_t opcode, int32_t index, intptr_t value, void* ptr)
{
    switch (opcode)
    {
        case hostAutomate:
            // The value the plug-in passes is not read (see hostCallback); ask the plug-in itself.
            if (auto* parameter = getParameters()[index])
                parameter->sendValueChangedMessageToListeners (parameter->getValue());
            return 0;
        case hostVersion: return 2400;
        case hostSizeWindow: return requestEditorSize (index, value) ? 1 : 0;
        case hostCanDo:
            // Of the host's abilities a plug-in may ask about, only this one is offered.
            return ptr != nullptr && std::strcmp (static_cast<const char*> (ptr), "sizeWindow") == 0 ? 1 : 0;
        case hostGetSampleRate: return (intptr_t) getSampleRate();
        case hostGetBlockSize: return (intptr_t) getBlockSize();
        case hostGetAutomationState: return 1;
        case hostGetVendor: copyToPluginString (ptr, VPlatform::makerName); return 1;
        case hostGetProduct: copyToPluginString (ptr, VPlatform::applicationName); return 1;
        case hostGetVendorVersion: return VPlatform::applicationVersionNumber;
        case hostGetLanguage: return 1;
        case hostBeginEdit:
        case hostEndEdit:
            if (auto* parameter = getParameters()[index])
            {
                if (opcode == hostBeginEdit)
                    parameter->beginChangeGesture();
                else
                    parameter->endChangeGesture();
            }
            return 0;
        case hostUpdateDisplay:
            // Posting a message could wait for the message queue's lock: a call from the
            // processing thread waits for the editor's next idle call instead.
            if (processingOnThisThread)
                displayUpdatePending = true;
            else
                triggerAsyncUpdate();
            return 1;
        case hostIdle:
        default:
            return 0;
    }
}

bool VVstPluginInstance::requestEditorSize (int32_t width, intptr_t height)
{
    if (width <= 0 || height <= 0 || width > maxEditorSize || height > maxEditorSize)
        return false;

    const auto forward = [&]
    {
        if (openEditor == nullptr)
            return false;
        openEditor->requestSize ((int) width, (int) height);
        return true;
    };

    // The editor pointer changes only on the message thread: there it is read without the lock,
    // so a request made while the editor is being resized or closed cannot wait for itself.
    if (juce::MessageManager::existsAndIsCurrentThread())
        return forward();
    const juce::ScopedLock lock (editorLock);
    return forward();
}
