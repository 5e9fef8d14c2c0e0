// The JACK server going away under the engine: a dummy server of this test's own (under a private
// server name, so the machine's shared server is never touched), killed by its process id during
// playback and during recording, then started again. A take cut short so is said to be kept.

#include "EngineTestSupport.h"

#include "document/actions/VRecordAction.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace klangorn::test;

namespace
{
/** jackd on the dummy backend (48000 Hz, 512-frame periods) under a server name of its own. */
class PrivateJackServer
{
public:
    PrivateJackServer (juce::String serverName, juce::File logFile) : name (std::move (serverName)), log (std::move (logFile)) {}
    ~PrivateJackServer()
    {
        kill();
        // Clients whose server went away leave their semaphores; these belong to this server alone.
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/dev/shm"), false, "jack_sem.*_" + name + "_*"))
            entry.getFile().deleteFile();
    }

    /** Starts the server and waits until it shows both stereo port pairs of its "system" client:
        the server takes clients a moment before its driver has registered them, and a device
        opened then has no channels. */
    bool start()
    {
        std::vector<std::string> arguments { "jackd", "-n", name.toStdString(), "-d", "dummy", "-r", "48000", "-p", "512" };
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back (argument.data());
        argv.push_back (nullptr);
        const auto logPath = log.getFullPathName().toStdString();

        pid = ::fork();
        if (pid == 0)
        {
            // The server ends with this test process, even when the test dies.
            ::prctl (PR_SET_PDEATHSIG, SIGTERM);
            const int output = ::open (logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (output >= 0)
            {
                ::dup2 (output, 1);
                ::dup2 (output, 2);
            }
            ::execvp ("jackd", argv.data());
            ::_exit (127);
        }
        if (pid < 0)
            return false;
        return pumpMessagesUntil ([] { return isJackServerRunning() && hasSystemPorts(); });
    }

    /** Ends the server by its process id. SIGTERM rather than SIGKILL: a killed server would leave
        its entry in the machine's JACK registry and its shared memory behind. Its clients learn
        of the end exactly as when it crashes: the connection goes. */
    void kill()
    {
        if (pid <= 0)
            return;
        ::kill (pid, SIGTERM);
        ::waitpid (pid, nullptr, 0);
        pid = -1;
    }

    juce::String getLog() const { return log.loadFileAsString(); }

private:
    static bool hasSystemPorts()
    {
        std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
        jack->scanForDevices();
        std::unique_ptr<juce::AudioIODevice> device (jack->createDevice ("system", "system"));
        return device != nullptr && device->getInputChannelNames().size() >= 2 && device->getOutputChannelNames().size() >= 2;
    }

    juce::String name;
    juce::File log;
    pid_t pid = -1;
};
} // namespace

TEST (JackServerLoss, PlaybackAndRecordingEndWhenTheServerGoesAndPlayAgainWhenItIsBack)
{
    ScopedEnv noTestDevice (VTestAudioDeviceType::environmentVariable, nullptr);
    ScopedEnv serverName ("JACK_DEFAULT_SERVER", "klangorn-test-" + juce::String (::getpid()));
    ScopedEnv noAutostart ("JACK_NO_START_SERVER", "1");
    TempFolder folder;
    PrivateJackServer server (juce::SystemStats::getEnvironmentVariable ("JACK_DEFAULT_SERVER", {}), folder["jackd.log"]);
    // Without a JACK client library for this build (the 32-bit one) or without jackd, this is
    // skipped like every JACK test.
    juce::DynamicLibrary jackLibrary;
    if (jackLibrary.open ("libjack.so.0"))
        server.start();
    KLANGORN_REQUIRE_JACK_SERVER();

    auto* engine = VAudioEngine::getInstance();
    auto* device = engine->getDeviceManager().getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->getName(), "system");
    auto* file = openTestDocument (folder, 48000.0, 10 * 48000);
    ASSERT_NE (file, nullptr);
    TransportRecorder recorder;

    // Playback: the server goes, and the engine stops as a stop by the user would.
    engine->startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying() && engine->getPlayPosition() > 0; }));
    server.kill();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! engine->isPlaying(); }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return recorder.count ("playbackState") == 2; }));

    // A play request without a server says so.
    engine->startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.getBoxes().size() == 1; }));
    EXPECT_TRUE (recorder.getBoxes()[0].contains ("No audio interface selected")) << recorder.getBoxes()[0];
    EXPECT_FALSE (engine->isPlaying());

    // The server is back: the next play request opens it again and plays.
    ASSERT_TRUE (server.start()) << server.getLog();
    engine->setPlayPosition (0);
    engine->startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying() && engine->getPlayPosition() > 4800; }))
        << recorder.getBoxes().joinIntoString ("\n");
    engine->stopPlayback();

    // Recording: the frames captured before the server went stay, in whole device blocks.
    const auto lengthBefore = file->getLength();
    const int entriesBefore = file->getNumHistoryEntries();
    engine->setPlayPosition (1000);
    engine->toggleRecording();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return engine->isPlaying(); }));
    auto* action = file->getRecording();
    ASSERT_NE (action, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return file->getLength() >= lengthBefore + 3 * 48000; }));
    pumpMessages (300);   // part of the next block
    server.kill();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! engine->isRecording() && ! engine->isPlaying(); }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return file->getRecording() == nullptr; }));
    // The user is told that the take ended and is kept, once.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return recorder.getBoxes().size() == 2; })) << recorder.getBoxes().joinIntoString ("\n");
    const auto said = recorder.getBoxes()[1];
    EXPECT_TRUE (said.contains ("Recording stopped") && said.contains ("kept") && said.contains (file->getFileName()))
        << said;

    const auto recorded = file->getLength() - lengthBefore;
    EXPECT_GT (recorded, 3 * 48000);
    EXPECT_EQ (recorded % 512, 0) << recorded;
    EXPECT_EQ (recorded, action->getOutputCache().getNumFrames());
    EXPECT_EQ (file->getNumHistoryEntries(), entriesBefore + 1);
    ASSERT_TRUE (file->undo());
    EXPECT_EQ (file->getLength(), lengthBefore);
    EXPECT_EQ (recorder.getBoxes().size(), 2);
}
