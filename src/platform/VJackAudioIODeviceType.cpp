#include "platform/VJackAudioIODeviceType.h"

#include <jack/jack.h>

#include <atomic>
#include <dlfcn.h>
#include <type_traits>

namespace
{
/** The client name the framework's device gives itself; the server appends "-NN" when taken. */
constexpr const char* deviceClientName = "JUCEJack";

/** A client of the JACK server of its own, never activated, that reads and changes connections
    between other clients' ports. Its libjack calls are looked up in the library the framework
    loads for its device (the program does not link libjack). */
class JackGraph
{
public:
    /** A client on the server the framework's device uses, or null without one (or without libjack). */
    static std::unique_ptr<JackGraph> open()
    {
        std::unique_ptr<JackGraph> graph (new JackGraph());
        return graph->client != nullptr ? std::move (graph) : nullptr;
    }

    ~JackGraph()
    {
        // Also after its server went away: only the close joins the thread libjack started for
        // the client, which ended when it told of the loss.
        if (client != nullptr)
            fns.clientClose (client);
    }

    /** Names of the clients with ports whose name is the prefix, or the prefix with the "-NN" the
        server adds when the name is taken. */
    juce::StringArray getClientsNamed (const juce::String& prefix) const
    {
        juce::StringArray names;
        for (const auto& port : getPorts (nullptr, 0))
        {
            const auto name = port.upToFirstOccurrenceOf (":", false, false);
            const auto rest = name.fromFirstOccurrenceOf (prefix, false, false);
            if (name.startsWith (prefix) && (rest.isEmpty() || (rest.startsWithChar ('-') && rest.substring (1).containsOnly ("0123456789"))))
                names.addIfNotAlreadyThere (name);
        }
        return names;
    }

    /** Full names of the ports a port is connected to; none when it does not exist. */
    juce::StringArray getConnections (const juce::String& portName) const
    {
        juce::StringArray names;
        if (serverGone.load())
            return names;
        if (auto* port = fns.portByName (client, portName.toRawUTF8()))
            names = takeNames (fns.portGetAllConnections (client, port));
        return names;
    }

    void connect (const juce::String& source, const juce::String& destination) const
    {
        if (! serverGone.load())
            fns.connect (client, source.toRawUTF8(), destination.toRawUTF8());
    }

    void disconnect (const juce::String& source, const juce::String& destination) const
    {
        if (! serverGone.load())
            fns.disconnect (client, source.toRawUTF8(), destination.toRawUTF8());
    }

private:
    struct Functions
    {
        jack_client_t* (*clientOpen) (const char*, jack_options_t, jack_status_t*, ...) = nullptr;
        int (*clientClose) (jack_client_t*) = nullptr;
        void (*onShutdown) (jack_client_t*, JackShutdownCallback, void*) = nullptr;
        const char** (*getPorts) (jack_client_t*, const char*, const char*, unsigned long) = nullptr;
        jack_port_t* (*portByName) (jack_client_t*, const char*) = nullptr;
        const char** (*portGetAllConnections) (const jack_client_t*, const jack_port_t*) = nullptr;
        int (*connect) (jack_client_t*, const char*, const char*) = nullptr;
        int (*disconnect) (jack_client_t*, const char*, const char*) = nullptr;
        void (*free) (void*) = nullptr;

        bool load()
        {
            // Loaded once for the process and kept, as the framework keeps its own handle.
            static void* const library = [] {
                void* handle = dlopen ("libjack.so.0", RTLD_LAZY);
                return handle != nullptr ? handle : dlopen ("libjack.so", RTLD_LAZY);
            }();
            if (library == nullptr)
                return false;
            const auto find = [] (auto& function, const char* name)
            {
                function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (library, name));
                return function != nullptr;
            };
            return find (clientOpen, "jack_client_open") && find (clientClose, "jack_client_close")
                && find (onShutdown, "jack_on_shutdown") && find (getPorts, "jack_get_ports")
                && find (portByName, "jack_port_by_name") && find (portGetAllConnections, "jack_port_get_all_connections")
                && find (connect, "jack_connect") && find (disconnect, "jack_disconnect") && find (free, "jack_free");
        }
    };

    JackGraph()
    {
        if (! fns.load())
            return;
        jack_status_t status {};
        client = fns.clientOpen ("klangorn-ports", JackNoStartServer, &status);
        if (client != nullptr)
            fns.onShutdown (client, [] (void* graph) { static_cast<JackGraph*> (graph)->serverGone = true; }, this);
    }

    juce::StringArray getPorts (const char* pattern, unsigned long flags) const
    {
        return serverGone.load() ? juce::StringArray() : takeNames (fns.getPorts (client, pattern, nullptr, flags));
    }

    juce::StringArray takeNames (const char** names) const
    {
        juce::StringArray result;
        if (names == nullptr)
            return result;
        for (auto** name = names; *name != nullptr; ++name)
            result.add (juce::CharPointer_UTF8 (*name));
        fns.free (names);
        return result;
    }

    Functions fns;
    jack_client_t* client = nullptr;
    std::atomic<bool> serverGone { false };
};
} // namespace

//==============================================================================
/** The framework's device, forwarded, with the connections of its ports kept across a reopen. The
    callback it runs is handed this device, not the framework's. */
class VJackAudioIODeviceType::Device : public juce::AudioIODevice,
                                       private juce::AudioIODeviceCallback
{
public:
    Device (std::unique_ptr<juce::AudioIODevice> framework, std::unique_ptr<JackGraph> connections, juce::String client,
            juce::String input, juce::String output)
        : juce::AudioIODevice (framework->getName(), framework->getTypeName()),
          graph (std::move (connections)), inner (std::move (framework)), clientName (std::move (client)),
          inputName (std::move (input)), outputName (std::move (output))
    {
    }

    ~Device() override
    {
        // The framework's client goes before the one that reads its connections.
        inner.reset();
        graph.reset();
    }

    juce::AudioIODevice& getFrameworkDevice() { return *inner; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int bufferSize) override
    {
        // The framework's open closes the device first, and its ports lose every connection.
        std::vector<Port> ports;
        if (graph != nullptr && inner->isOpen())
            ports = readPorts();
        auto error = inner->open (inputs, outputs, rate, bufferSize);
        if (error.isNotEmpty())
            return error;
        for (const auto& port : ports)
            restore (port, (port.isInput ? inputs : outputs)[port.channel]);
        openInputs = inputs;
        openOutputs = outputs;
        return error;
    }

    void close() override { inner->close(); }
    bool isOpen() override { return inner->isOpen(); }

    void start (juce::AudioIODeviceCallback* callback) override
    {
        if (callback == nullptr)
        {
            stop();
            return;
        }
        if (callback == target && inner->isPlaying())
            return;
        // The callback changes only while the framework calls none.
        inner->stop();
        target = callback;
        inner->start (this);
    }

    void stop() override { inner->stop(); }
    bool isPlaying() override { return inner->isPlaying(); }

    juce::StringArray getOutputChannelNames() override { return inner->getOutputChannelNames(); }
    juce::StringArray getInputChannelNames() override { return inner->getInputChannelNames(); }
    juce::Array<double> getAvailableSampleRates() override { return inner->getAvailableSampleRates(); }
    juce::Array<int> getAvailableBufferSizes() override { return inner->getAvailableBufferSizes(); }
    int getDefaultBufferSize() override { return inner->getDefaultBufferSize(); }
    juce::String getLastError() override { return inner->getLastError(); }
    int getCurrentBufferSizeSamples() override { return inner->getCurrentBufferSizeSamples(); }
    double getCurrentSampleRate() override { return inner->getCurrentSampleRate(); }
    int getCurrentBitDepth() override { return inner->getCurrentBitDepth(); }
    juce::BigInteger getActiveOutputChannels() const override { return inner->getActiveOutputChannels(); }
    juce::BigInteger getActiveInputChannels() const override { return inner->getActiveInputChannels(); }
    int getOutputLatencyInSamples() override { return inner->getOutputLatencyInSamples(); }
    int getInputLatencyInSamples() override { return inner->getInputLatencyInSamples(); }
    bool hasControlPanel() const override { return inner->hasControlPanel(); }
    bool showControlPanel() override { return inner->showControlPanel(); }
    bool setAudioPreprocessingEnabled (bool enabled) override { return inner->setAudioPreprocessingEnabled (enabled); }
    int getXRunCount() const noexcept override { return inner->getXRunCount(); }

private:
    /** One port of the device's client and what it was connected to. Its name and place follow the
        framework's device (JUCE 7.0.5, juce_linux_JackAudio.cpp), which registers "in_1", "in_2", ...
        for the input device's channels, then "out_1", ... for the output device's, each in the
        order its device lists its channels. */
    struct Port
    {
        juce::String name;       // ours, "client:in_1"
        juce::String own;        // the device client's port its channel stands for, "system:capture_1"
        int channel = 0;
        bool isInput = false;
        juce::StringArray connections;
    };

    std::vector<Port> readPorts() const
    {
        std::vector<Port> ports;
        const auto add = [&] (bool isInput, const juce::StringArray& channels, const juce::String& device)
        {
            for (int channel = 0; channel < channels.size(); ++channel)
            {
                Port port;
                port.name = clientName + (isInput ? ":in_" : ":out_") + juce::String (channel + 1);
                port.own = device + ":" + channels[channel];
                port.channel = channel;
                port.isInput = isInput;
                port.connections = graph->getConnections (port.name);
                ports.push_back (std::move (port));
            }
        };
        add (true, inner->getInputChannelNames(), inputName);
        add (false, inner->getOutputChannelNames(), outputName);
        return ports;
    }

    /** Gives a reopened port the connections it had. Its channel's own port follows the choice when
        the choice changed (the framework connected it if chosen) and stays as it was otherwise: a
        connection the user removed is not made again. */
    void restore (const Port& port, bool chosen) const
    {
        auto wanted = port.connections;
        if (chosen != (port.isInput ? openInputs : openOutputs)[port.channel])
        {
            wanted.removeString (port.own);
            if (chosen)
                wanted.add (port.own);
        }
        const auto now = graph->getConnections (port.name);
        const auto change = [&] (const juce::String& other, bool add)
        {
            const auto& source = port.isInput ? other : port.name;
            const auto& destination = port.isInput ? port.name : other;
            if (add)
                graph->connect (source, destination);
            else
                graph->disconnect (source, destination);
        };
        for (const auto& other : wanted)
            if (! now.contains (other))
                change (other, true);
        for (const auto& other : now)
            if (! wanted.contains (other))
                change (other, false);
    }

    // Audio thread: passed straight on. The target changes only while the framework calls none.
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override
    {
        target->audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override { target->audioDeviceAboutToStart (this); }
    void audioDeviceStopped() override { target->audioDeviceStopped(); }
    void audioDeviceError (const juce::String& message) override { target->audioDeviceError (message); }

    std::unique_ptr<JackGraph> graph;
    std::unique_ptr<juce::AudioIODevice> inner;
    const juce::String clientName, inputName, outputName;
    juce::AudioIODeviceCallback* target = nullptr;
    juce::BigInteger openInputs, openOutputs;
};

//==============================================================================
std::unique_ptr<VJackAudioIODeviceType> VJackAudioIODeviceType::create()
{
    std::unique_ptr<juce::AudioIODeviceType> framework (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    if (framework == nullptr)
        return nullptr;
    return std::unique_ptr<VJackAudioIODeviceType> (new VJackAudioIODeviceType (std::move (framework)));
}

VJackAudioIODeviceType::VJackAudioIODeviceType (std::unique_ptr<juce::AudioIODeviceType> framework)
    : juce::AudioIODeviceType (framework->getTypeName()), inner (std::move (framework))
{
    inner->addListener (this);
}

VJackAudioIODeviceType::~VJackAudioIODeviceType()
{
    inner->removeListener (this);
}

void VJackAudioIODeviceType::scanForDevices() { inner->scanForDevices(); }
juce::StringArray VJackAudioIODeviceType::getDeviceNames (bool wantInputNames) const { return inner->getDeviceNames (wantInputNames); }
int VJackAudioIODeviceType::getDefaultDeviceIndex (bool forInput) const { return inner->getDefaultDeviceIndex (forInput); }
bool VJackAudioIODeviceType::hasSeparateInputsAndOutputs() const { return inner->hasSeparateInputsAndOutputs(); }

int VJackAudioIODeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    auto* ours = dynamic_cast<Device*> (device);
    return ours != nullptr ? inner->getIndexOfDevice (&ours->getFrameworkDevice(), asInput) : -1;
}

juce::AudioIODevice* VJackAudioIODeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    // The framework's device does not say its client's name: it is the one client of that name
    // the creation added. When that is unclear, the device reopens as the framework's does.
    auto graph = JackGraph::open();
    const auto before = graph != nullptr ? graph->getClientsNamed (deviceClientName) : juce::StringArray();
    std::unique_ptr<juce::AudioIODevice> framework (inner->createDevice (outputDeviceName, inputDeviceName));
    if (framework == nullptr)
        return nullptr;

    juce::StringArray added;
    if (graph != nullptr)
        for (const auto& name : graph->getClientsNamed (deviceClientName))
            if (! before.contains (name))
                added.add (name);
    if (added.size() != 1)
        graph.reset();
    return new Device (std::move (framework), std::move (graph), added[0], inputDeviceName, outputDeviceName);
}
