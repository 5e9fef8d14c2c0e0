#pragma once

#include "document/engine/VAudioEngineObserver.h"
#include "document/formats/VAudioFileInfo.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

class VAudioEngine;
class VAudioFile;

/** Which file is current after files were opened. Whatever the rule, a file an opening made current
    is current only once its load has succeeded: should it fail, the last file of the same opening
    that can still be shown becomes current instead, else the file that was current before. */
enum class VOpenRule
{
    /** The last file opened becomes current: the user opened it to work on it now (a double click
        in the Browser, a raw import, files dropped from the desktop on the editor, the command
        line). */
    lastOpened,
    /** The last file opened becomes current only when no file is: the user adds files beside the
        one on screen (File > Open, drops on the Files list, files dragged from the Browser's tree). */
    lastOpenedIfNoneIsCurrent,
    /** The current file stays; only the engine's own rule applies, by which the first file opened
        into an empty engine becomes current (the recent files, another start's command line). */
    currentUnchanged
};

/** What is to be opened: the paths the user named, or one file the user picked. */
struct VOpenPaths
{
    /** Files and folders named by the user (dropped, dragged, given on the command line): each
        readable audio file (by its extension, in any case), and every readable audio file below
        each folder, in the order found; anything else is skipped. */
    static VOpenPaths named (const juce::StringArray& paths) { return { paths, true, {} }; }
    /** One file the user picked (in the chooser, the recent files, the Browser, the raw import),
        opened whatever its name, in the format given (an empty record: as the file says). */
    static VOpenPaths picked (const juce::String& path, const VAudioFileInfo& format = {}) { return { { path }, false, format }; }

    juce::StringArray paths;
    bool searched = true;
    VAudioFileInfo format;
};

/** The one way the program opens files the user asks for, whatever started it (a menu, the
    command line, a drop, the Browser): it is the interface's only caller of the engine's openFile,
    and the rule it is given decides which file is current afterwards. It watches the load of the
    file it made current until that load ends, to give the current file back should it fail. The
    application owns it and hands it to the views in VUiContext. Message thread only. */
class VFileOpener : private VAudioEngineObserver
{
public:
    explicit VFileOpener (VAudioEngine& engine);
    ~VFileOpener() override;

    /** Told the path of a file an opening opened whose load then failed, with the reason its error
        box gives (the box is the engine's; the document closes by itself). */
    using LoadFailed = std::function<void (const juce::String& path, const juce::String& reason)>;

    /** Opens what the paths stand for and applies the rule to the last file opened; returns that
        file, or null when none opened. A path that opened nothing (it names nothing, no readable
        audio file, a folder without any, or a file the engine refused) is added to notOpened when
        it is given; each file opened whose load fails later goes to loadFailed when it is given. */
    VAudioFile* open (const VOpenPaths& paths, VOpenRule rule, juce::StringArray* notOpened = nullptr,
                      LoadFailed loadFailed = nullptr);

    /** Whether opening the named paths would find a file to open (asked on every drag move). */
    bool canOpen (const juce::StringArray& namedPaths) const;

private:
    void audioEngineFileStatusChanged (VAudioFile*) override;
    void audioEngineCurrentFileChanged() override;
    void audioEngineFilesChanged() override;
    void showInsteadOf (VAudioFile& failed);
    void forget();

    VAudioEngine& engine;
    /** The files whose failed load someone wants to hear of, until their load has ended. */
    struct WatchedLoad
    {
        VAudioFile* file;
        juce::String path;
        LoadFailed loadFailed;
    };
    std::vector<WatchedLoad> watchedLoads;
    /** The file an opening made current, while its load has not yet ended, and the files to make
        current should that load fail, the first choice last. */
    VAudioFile* awaited = nullptr;
    juce::Array<VAudioFile*> fallbacks;

    JUCE_DECLARE_NON_COPYABLE (VFileOpener)
};
