// The Audio page's channel ticks on a real JACK server (the harness's dummy server, named by
// JACK_DEFAULT_SERVER) while another client is connected to the program's ports: clicks on the
// ticks, connections read back with jack_lsp -c.
#include "preferences/PreferencesTestSupport.h"

#include "EngineTestSupport.h"
#include "PlaybackTestSupport.h"

#include <map>

using namespace klangorn::test;

namespace
{
using Connections = std::map<juce::String, juce::StringArray>;

/** Every port of the server with the ports it is connected to, sorted. */
Connections readConnections()
{
    juce::ChildProcess lsp;
    if (! lsp.start (juce::StringArray { "jack_lsp", "-c" }))
        return {};
    juce::StringArray lines;
    lines.addLines (lsp.readAllProcessOutput());
    Connections result;
    juce::String port;
    for (const auto& line : lines)
    {
        if (line.trim().isEmpty())
            continue;
        if (juce::CharacterFunctions::isWhitespace (line[0]))
            result[port].add (line.trim());
        else
            result[port = line.trim()];
    }
    for (auto& entry : result)
        entry.second.sort (false);
    return result;
}

/** The ports a port is connected to, sorted and joined by ", ". */
juce::String connectionsOf (const juce::String& port)
{
    const auto all = readConnections();
    const auto found = all.find (port);
    return found != all.end() ? found->second.joinIntoString (", ") : "(no such port)";
}

bool runJackTool (const juce::StringArray& command)
{
    juce::ChildProcess tool;
    return tool.start (command) && tool.waitForProcessToFinish (10000) && tool.getExitCode() == 0;
}

/** The engine on the real device types, as the program starts, on the server's "system". */
struct JackEngine
{
    JackEngine()
    {
        releaseEngine();
        engine = VAudioEngine::getInstance();
    }

    ~JackEngine()
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        releaseEngine();
        useTestAudioDeviceByDefault();
    }

    /** The views' context refers to the engine: it goes first (the next view makes a new one). */
    static void releaseEngine()
    {
        delete ProgramUiContext::current();
        VAudioEngine::deleteInstance();
    }

    ScopedEnv noTestDevice { VTestAudioDeviceType::environmentVariable, nullptr };
    VAudioEngine* engine = nullptr;
};

/** A client of the server with one output port, "<name>:120_bpm". */
struct OtherClient
{
    OtherClient() { started = metro.start (juce::StringArray { "jack_metro", "-n", name, "-b", "120" }, 0); }
    ~OtherClient() { metro.kill(); }

    const juce::String name = "klangorn-test-metro";
    const juce::String port = name + ":120_bpm";
    juce::ChildProcess metro;
    bool started = false;
};
} // namespace

TEST (JackChannelTicks, TickingWorksWhateverIsConnectedAndKeepsTheUsersConnections)
{
    KLANGORN_REQUIRE_JACK_SERVER();
    JackEngine jack;
    auto& manager = jack.engine->getDeviceManager();
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    ASSERT_EQ (manager.getCurrentAudioDevice()->getName(), "system");

    // The program's client: the one with an "in_1" port.
    juce::String client;
    for (const auto& entry : readConnections())
        if (entry.first.endsWith (":in_1"))
        {
            ASSERT_TRUE (client.isEmpty()) << "two clients with in_1: " << client << ", " << entry.first;
            client = entry.first.upToLastOccurrenceOf (":", false, false);
        }
    ASSERT_TRUE (client.isNotEmpty());
    const auto in1 = client + ":in_1", in2 = client + ":in_2", out1 = client + ":out_1", out2 = client + ":out_2";
    EXPECT_EQ (connectionsOf (in1), "system:capture_1");
    EXPECT_EQ (connectionsOf (in2), "system:capture_2");

    OtherClient other;
    ASSERT_TRUE (other.started);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return readConnections().count (other.port) == 1; }));
    const auto otherAndCapture2 = other.port + ", system:capture_2";

    PreferencesWindow prefs;
    auto* page = prefs.showPage<VAudioDeviceSetupView> (1);
    ASSERT_NE (page, nullptr);
    const auto list = [page] (bool inputs) {
        auto* panel = page->getSettingsPanel();
        return panel == nullptr ? nullptr : inputs ? panel->getInputChannelList() : panel->getOutputChannelList();
    };
    const auto clickTick = [&] (bool inputs, int row) {
        auto* box = list (inputs);
        ASSERT_NE (box, nullptr);
        const int rowHeight = box->getRowHeight();
        clickAt (*box, { box->getTickX() - 6, row * rowHeight + rowHeight / 2 });
    };
    ASSERT_NE (list (true), nullptr);
    ASSERT_TRUE (list (true)->isChannelActive (1));

    // The second input unticked; then another program's output is connected to it.
    clickTick (true, 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! list (true)->isChannelActive (1); }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return connectionsOf (in2).isEmpty(); })) << connectionsOf (in2);
    ASSERT_TRUE (runJackTool ({ "jack_connect", other.port, in2 }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager.getCurrentAudioDevice()->getActiveInputChannels().toInteger() == 3; }));

    // Ticked again: the tick takes, and the system's connection is made beside the other program's.
    clickTick (true, 1);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return list (true)->isChannelActive (1); })) << "the tick does not take";
    EXPECT_TRUE (pumpMessagesUntil ([&] { return connectionsOf (in2) == otherAndCapture2; })) << connectionsOf (in2);
    EXPECT_EQ (connectionsOf (in1), "system:capture_1");

    // The user removes the system's connection of the first input. Unticked again, the second
    // input loses only the system's connection, and the first stays as the user left it.
    ASSERT_TRUE (runJackTool ({ "jack_disconnect", "system:capture_1", in1 }));
    clickTick (true, 1);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! list (true)->isChannelActive (1); }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return connectionsOf (in2) == other.port; })) << connectionsOf (in2);
    EXPECT_EQ (connectionsOf (in1), "") << "a connection the user removed is made again";
    EXPECT_TRUE (list (true)->isChannelActive (0));

    // An output unticked reopens the device too: the inputs keep what they had.
    ASSERT_NE (list (false), nullptr);
    clickTick (false, 1);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! list (false)->isChannelActive (1); }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return connectionsOf (out2).isEmpty(); })) << connectionsOf (out2);
    EXPECT_EQ (connectionsOf (out1), "system:playback_1");
    EXPECT_EQ (connectionsOf (in2), other.port);
    EXPECT_EQ (connectionsOf (in1), "");
}
