/*
 * Drives the plug-in scan from the parent's side, with the built program running as a real child
 * process, and checks the message format on its own. A test sends an init message naming search
 * folders, then polls the recorded replies until the expected status has arrived. Replies come in
 * on the connection thread, so the recorded messages are shared with the test thread under a lock.
 * Parent and child also share the plug-in list file on disk, which the tests read to see what a
 * scan has stored.
 */
#include "PluginTestSupport.h"

#include "document/VSettingKeys.h"
#include "plugins/VPluginListSettings.h"
#include "plugins/VPluginScanProtocol.h"
#include "plugins/VPluginScanSlaveProcess.h"

#include <KlangornTestSupport.h>

using namespace klangorn::test;
using namespace VPluginScanProtocol;

namespace
{
/** The parent end of a conversation with the built program as scan child, recording every message. */
class ScanChildConnection : public juce::ChildProcessCoordinator
{
public:
    // The child is killed here and not left to the base class, because the members and the
    // override that incoming messages use still exist at this point. It also ends the child when a
    // failed ASSERT leaves a test early.
    ~ScanChildConnection() override { killWorkerProcess(); }

    bool launch() { return launchWorkerProcess (scanChildExecutable(), childIdentifier, connectionTimeoutMs); }

    // Runs on the connection thread. On a list update the list file is read at once, before the
    // message is recorded, so the snapshot shows what the file held when the update arrived and
    // not what later files of the scan added.
    void handleMessageFromWorker (const juce::MemoryBlock& bytes) override
    {
        auto message = decodeScanMessage (bytes);
        // Held over both the snapshot and the recording, so a test that sees a status through
        // statuses() also finds the snapshot belonging to it.
        const juce::ScopedLock sl (lock);
        if (message.getProperty (Property::status).toString() == Status::listUpdate)
            listFileAtUpdate.add (VPluginListSettings::getInstance()->getFile().loadFileAsString());
        received.push_back (message);
    }

    void handleConnectionLost() override { lost = true; }

    void send (const juce::ValueTree& message) { sendMessageToWorker (encodeScanMessage (message)); }

    // Folders travel as a count plus numbered properties, SearchPath0, SearchPath1 and so on. The
    // type can be changed to one the child does not scan.
    void sendInit (const juce::StringArray& folders, const juce::String& type = "VST")
    {
        auto init = makeMessage (messageType, Status::init);
        init.setProperty (Property::pluginType, type, nullptr);
        writeList (init, Property::numSearchPaths, Property::searchPath, folders, false);
        send (init);
    }

    // Returns a copy in order of arrival, so callers can search and compare it without holding the
    // lock while further messages come in.
    juce::StringArray statuses() const
    {
        const juce::ScopedLock sl (lock);
        juce::StringArray result;
        for (const auto& m : received)
            result.add (m.getProperty (Property::status).toString());
        return result;
    }

    // Gives an invalid tree when the status has not arrived; its properties then read as empty
    // text, so a comparison with "0" fails and does not crash.
    juce::ValueTree first (const char* status) const
    {
        const juce::ScopedLock sl (lock);
        for (const auto& m : received)
            if (m.getProperty (Property::status).toString() == status)
                return m;
        return {};
    }

    /** Waits (on this thread; the connection thread delivers) until the status has arrived count times. */
    bool waitFor (const char* status, int count = 1, int timeoutMs = 60000) const
    {
        // Counts from the start of the conversation and not from this call, so a status that
        // arrived earlier satisfies the wait at once. The limit adds up the sleeps only: 60000 ms
        // means up to 6000 looks at the list.
        for (int waited = 0; waited < timeoutMs; waited += 10)
        {
            int seen = 0;
            for (const auto& s : statuses())
                seen += s == status ? 1 : 0;
            if (seen >= count)
                return true;
            juce::Thread::sleep (10);
        }
        return false;
    }

    // One entry for each list update, holding the whole text of the list file at that moment.
    juce::StringArray listFileAtUpdate;
    std::atomic<bool> lost { false };

private:
    juce::CriticalSection lock;
    std::vector<juce::ValueTree> received;
};

class VPluginScanChild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both files go before the launch, so that neither plug-ins listed nor crashes noted by an
        // earlier test can influence this child's scan.
        listFile().deleteFile();
        listFile().getSiblingFile (crashListFileName).deleteFile();
        ASSERT_TRUE (child.launch());
        // Tests may send as soon as the child has greeted. A failed ASSERT in SetUp keeps the test
        // body from running.
        ASSERT_TRUE (child.waitFor (Status::helloWorld));
    }

    static juce::File listFile() { return VPluginListSettings::getInstance()->getFile(); }

    /** A folder holding copies of the pass-through fixture named A.so, B.so, ... */
    juce::File folderWithPlugins (int count)
    {
        // EXPECT is used because ASSERT cannot leave a function that returns a value. The letters
        // limit count to 26; a count of 20 gives A.so to T.so.
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE (fixturePlugin ("pass").copyFileTo (folder.getFile().getChildFile (juce::String::charToString ((juce::juce_wchar) ('A' + i)) + ".so")));
        return folder.getFile();
    }

    // Declared before the child so that it is destroyed after it: the child process has ended by
    // the time the folder with its plug-ins goes.
    TempFolder folder;
    ScanChildConnection child;
};
} // namespace

TEST (VPluginScanProtocol, MessagesSurviveTheRoundTripAndBadBytesGiveAnInvalidTree)
{
    auto message = makeMessage (messageType, Status::init);
    message.setProperty (Property::pluginType, "VST", nullptr);
    writeList (message, Property::numSearchPaths, Property::searchPath, { "/usr/lib/vst", "/tmp/a b" }, false);

    const auto bytes = encodeScanMessage (message);
    const auto back = decodeScanMessage (bytes);
    EXPECT_TRUE (back.isEquivalentTo (message));
    EXPECT_EQ (readList (back, Property::numSearchPaths, Property::searchPath, maxSearchPaths),
               juce::StringArray ({ "/usr/lib/vst", "/tmp/a b" }));

    juce::MemoryBlock truncated (bytes.getData(), bytes.getSize() - 3);
    // The lengths are passed explicitly because the data may contain zero bytes; read as a C
    // string, the block starting with X would end after that letter.
    juce::MemoryBlock garbage ("\xff\xff\xff\xff\x7f\x01\x02", 7);
    // A tree claiming 2^31 - 1 children.
    juce::MemoryBlock hugeCount ("X\0\0\xff\xff\xff\xff\x7f", 8);
    for (const auto* bad : { &truncated, &garbage, &hugeCount })
        EXPECT_FALSE (decodeScanMessage (*bad).isValid());
    EXPECT_FALSE (decodeScanMessage ({}).isValid());
}

TEST (VPluginScanProtocol, ClaimedCountsReadOnlyTheEntriesPresent)
{
    // Entries 0 and 2 exist but 1 does not. Reading ends at the gap, so /c.so is left out and the
    // huge count causes no long loop; a negative count gives an empty list.
    auto message = makeMessage (replyType, Status::finished);
    message.setProperty (Property::numFailedPlugins, "2147483647", nullptr);
    message.setProperty ("FailedPlugin0", "/a.so", nullptr);
    message.setProperty ("FailedPlugin2", "/c.so", nullptr);
    EXPECT_EQ (readList (message, Property::numFailedPlugins, Property::failedPlugin, maxFailedPlugins),
               juce::StringArray ({ "/a.so" }));

    message.setProperty (Property::numFailedPlugins, -5, nullptr);
    EXPECT_TRUE (readList (message, Property::numFailedPlugins, Property::failedPlugin, maxFailedPlugins).isEmpty());
}

TEST (VPluginScanProtocol, OrdinaryCommandLinesStartNoScanChild)
{
    // The last two resemble a scan option but are incomplete, and must still lead to an ordinary
    // program start.
    for (const char* commandLine : { "", "song.wav", "--VPluginScanner", "--VPluginScan:" })
        EXPECT_FALSE (startPluginScanSlave (commandLine)) << commandLine;
}

TEST_F (VPluginScanChild, EmptyFolderFinishesWithNoFailuresAndNoTesting)
{
    child.sendInit ({ folder.getFile().getFullPathName() });
    ASSERT_TRUE (child.waitFor (Status::finished));
    EXPECT_FALSE (child.statuses().contains (Status::testing));
    EXPECT_EQ (child.first (Status::finished).getProperty (Property::numFailedPlugins).toString(), "0");
}

TEST_F (VPluginScanChild, TestingFollowsEveryFileButTheLast)
{
    child.sendInit ({ folderWithPlugins (3).getFullPathName() });
    ASSERT_TRUE (child.waitFor (Status::finished));

    const auto statuses = child.statuses();
    int testing = 0;
    for (const auto& s : statuses)
        testing += s == Status::testing ? 1 : 0;
    // Three files give two testing messages, and by the same rule a single file gives none.
    EXPECT_EQ (testing, 2) << statuses.joinIntoString (" ");
    EXPECT_EQ (statuses[statuses.size() - 1], Status::finished);
    EXPECT_TRUE (child.first (Status::testing).getProperty (Property::pluginName).toString().isNotEmpty());
}

TEST_F (VPluginScanChild, SingleFileSendsNoTestingAndTheListFileHoldsItBeforeListUpdate)
{
    child.sendInit ({ folderWithPlugins (1).getFullPathName() });
    ASSERT_TRUE (child.waitFor (Status::finished));
    EXPECT_FALSE (child.statuses().contains (Status::testing));

    // Besides guarding the index below, this proves that an update arrived. Without it the order
    // check at the end would also pass for a missing update, since indexOf then gives -1.
    ASSERT_FALSE (child.listFileAtUpdate.isEmpty());
    EXPECT_TRUE (child.listFileAtUpdate[child.listFileAtUpdate.size() - 1].contains ("Fixture Pass"));
    // Every update came after the file was written: none saw a list without the plug-in but the
    // first ones, which may announce nothing new.
    EXPECT_LT (child.statuses().indexOf (Status::listUpdate), child.statuses().indexOf (Status::finished));
}

// Uses no fixture class because the markers folder must be in the environment before the child is
// launched, and SetUp would launch it too early.
TEST (VPluginScanChildEditor, APluginWithAnEditorIsListedWithoutItsEditorBeingOpened)
{
    // The fixture notes each open call of its editor in the markers folder, which the child
    // (started with this process's environment) is told.
    TempFolder plugins, markers;
    ASSERT_TRUE (fixturePlugin ("editor").copyFileTo (plugins["Editor.so"]));
    VPluginListSettings::getInstance()->getFile().deleteFile();
    {
        const ScopedEnv markersFolder ("KLANGORN_FIXTURE_MARKERS", markers.getFile().getFullPathName().toRawUTF8());
        ScanChildConnection child;
        ASSERT_TRUE (child.launch());
        ASSERT_TRUE (child.waitFor (Status::helloWorld));
        child.sendInit ({ plugins.getFile().getFullPathName() });
        ASSERT_TRUE (child.waitFor (Status::finished));
    }
    // The loaded marker also proves that the child knew the markers folder; only then does the
    // missing editor marker mean anything.
    EXPECT_TRUE (markers["Fixture Editor.loaded"].existsAsFile()) << "the child loaded the plug-in";
    EXPECT_FALSE (markers["Fixture Editor.editor"].existsAsFile()) << "and never opened its editor";
    EXPECT_TRUE (VPluginListSettings::getInstance()->getFile().loadFileAsString().contains ("Fixture Editor"));
}

TEST_F (VPluginScanChild, OtherPluginTypeLeavesTheChildIdleUntilCancel)
{
    child.sendInit ({ folderWithPlugins (2).getFullPathName() }, "LV2");
    child.send (makeMessage (messageType, Status::cancel));
    ASSERT_TRUE (child.waitFor (Status::finishedOnCancel));
    // The exact list matters: had the init started a scan, testing, listUpdate or finished would
    // appear between or after these two.
    EXPECT_EQ (child.statuses(), juce::StringArray ({ Status::helloWorld, Status::finishedOnCancel }));
}

TEST_F (VPluginScanChild, CancelBeforeInitAnswersWithNoFiles)
{
    child.send (makeMessage (messageType, Status::cancel));
    ASSERT_TRUE (child.waitFor (Status::finishedOnCancel));
    EXPECT_EQ (child.first (Status::finishedOnCancel).getProperty (Property::numFailedPlugins).toString(), "0");
}

TEST_F (VPluginScanChild, CancelDuringAScanAnswersFinishedOnCancelThenFinished)
{
    // Twenty files keep the child busy long enough for the cancel, sent without waiting, to meet a
    // running scan. The scan then still closes with its own finished message.
    child.sendInit ({ folderWithPlugins (20).getFullPathName() });
    child.send (makeMessage (messageType, Status::cancel));
    ASSERT_TRUE (child.waitFor (Status::finished));

    const auto statuses = child.statuses();
    ASSERT_TRUE (statuses.contains (Status::finishedOnCancel)) << statuses.joinIntoString (" ");
    EXPECT_LT (statuses.indexOf (Status::finishedOnCancel), statuses.indexOf (Status::finished));
}

TEST_F (VPluginScanChild, SecondInitDuringAScanChangesNothing)
{
    TempFolder other;
    fixturePlugin ("pass").copyFileTo (other["Z.so"]);

    child.sendInit ({ folderWithPlugins (3).getFullPathName() });
    // Sent right behind the first init, so it arrives while three files are being scanned; Z.so
    // must not join them.
    child.sendInit ({ other.getFile().getFullPathName() });
    ASSERT_TRUE (child.waitFor (Status::finished));

    // The list is stored as XML nested inside the named value of the property file, hence the two
    // steps down. If a step finds nothing the list stays empty, and the count of 3 fails.
    juce::KnownPluginList list;
    if (auto xml = juce::parseXML (listFile()))
        if (auto* pluginList = xml->getChildByAttribute ("name", VSettingKeys::pluginList))
            if (auto* inner = pluginList->getFirstChildElement())
                list.recreateFromXml (*inner);
    EXPECT_EQ (list.getNumTypes(), 3);
    EXPECT_EQ (list.getTypeForFile (other["Z.so"].getFullPathName()), nullptr);
}

TEST_F (VPluginScanChild, HugeSearchPathCountDoesNotHang)
{
    auto init = makeMessage (messageType, Status::init);
    init.setProperty (Property::pluginType, "VST", nullptr);
    // One folder is present although the count claims 2147483647. The child must stop at the first
    // missing entry and finish within the wait's time limit.
    init.setProperty (Property::numSearchPaths, 2147483647, nullptr);
    init.setProperty ("SearchPath0", folderWithPlugins (1).getFullPathName(), nullptr);
    child.send (init);
    EXPECT_TRUE (child.waitFor (Status::finished));
}
