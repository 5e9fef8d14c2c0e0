// A small VST 2 plug-in for the hosting tests, built in several variants from this one source:
// FIXTURE_NAME (the name it reports), FIXTURE_ABORTS (the entry point aborts the process),
// FIXTURE_HANGS_IN_ENTRY (the entry point never returns), FIXTURE_THROWS_IN_ENTRY (the entry
// point throws), FIXTURE_THROWING_CHUNK (keeps its state as a chunk, and asking for the chunk
// throws), FIXTURE_CRASHES_IN_PROCESS and FIXTURE_HANGS_IN_PROCESS (load cleanly, then abort or
// never return when asked to process audio). Otherwise it passes audio through: 2 inputs,
// 2 outputs, one parameter (the gain, default 1), which it shows in decibels ("-6.02", unit "dB").
// FIXTURE_EDITOR gives it an editor of its own, an X11 window (see Editor below);
// FIXTURE_EDITOR_REFUSES makes the open call of that editor fail, FIXTURE_EDITOR_WITHOUT_WINDOW
// makes it succeed without creating a window.
// When $KLANGORN_FIXTURE_MARKERS names a folder, every call of the entry point appends a line to
// "<FIXTURE_NAME>.loaded" there, so a test can tell whether a scan loaded the file at all; a
// hanging variant appends to "<FIXTURE_NAME>.hanging" when it starts to hang; every
// open and close call of the editor appends "opened" or "closed" to "<FIXTURE_NAME>.editor"; and
// while the editor is open, "<FIXTURE_NAME>.output" holds the gain, the peak of the last block the
// plug-in put out, the number of blocks and of frames it has processed; and every write of the
// gain while the plug-in is resumed (prepared to process) appends the value written to
// "<FIXTURE_NAME>.writes". A call of the entry point or of close
// that starts while another of these runs, on any thread, appends "overlap" to
// "<FIXTURE_NAME>.overlap": plug-in frameworks keep their instances in unguarded globals.
#include <cstddef>
#define __cdecl
#include <distrho/src/xaymar-vst2/vst.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unistd.h>

#ifdef FIXTURE_EDITOR
 #include <X11/Xlib.h>
#endif

#ifndef FIXTURE_NAME
 #define FIXTURE_NAME "Fixture Pass"
#endif

namespace
{
// The host callback as hosts call it: the value pointer-sized, the last argument a float (the
// header types them otherwise).
using HostCallback = intptr_t (*) (vst_effect*, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
enum HostOpcode : int32_t { hostAutomate = 0, hostSizeWindow = 15, hostUpdateDisplay = 42, hostBeginEdit = 43, hostEndEdit = 44 };

#ifdef FIXTURE_EDITOR
// The editor: a window filled with editorColour. It reports editorWidth x editorHeight; the middle
// mouse button asks the host once for grownWidth x grownHeight, which it takes when the host
// agrees; the left button takes the keyboard focus and sets the gain to clickedGain through the
// host's automation calls; the right button destroys the window (a plug-in whose window goes
// before its editor is closed); the wheel turned up halves the gain and tells the host only through
// its "update display" call. It selects no key events: keys that reach it while it has the
// keyboard focus reach nobody. Its events are handled in the host's idle calls.
constexpr int editorWidth = 320, editorHeight = 180, grownWidth = 400, grownHeight = 240;
constexpr unsigned long editorColour = 0x2e8b57;
constexpr float clickedGain = 0.25f;
constexpr const char* editorWindowName = "Klangorn Fixture Editor";

struct Editor
{
    Display* display = nullptr;
    Window window = 0;
    vst_rect rectangle { 0, 0, (int16_t) editorHeight, (int16_t) editorWidth };
    bool askedToGrow = false;
    std::string lastOutput;
};
#endif

struct FixturePlugin
{
    vst_effect effect {};
    std::atomic<float> gain { 1.0f };
    HostCallback host = nullptr;
    std::atomic<float> lastPeak { 0.0f };
    std::atomic<long> blocks { 0 };
    std::atomic<long long> frames { 0 };
    std::atomic<bool> resumed { false };
   #ifdef FIXTURE_EDITOR
    Editor editor;
   #endif
};

FixturePlugin* fixtureOf (vst_effect* effect)
{
    return static_cast<FixturePlugin*> (effect->effect_internal);
}

/** Appends a line to "<FIXTURE_NAME><suffix>" in the markers folder, when there is one, or
    replaces the file with that line. A replaced file is written beside it and renamed over it, so
    that a test reading it meanwhile finds the old line or the new one, never an emptied file. */
void writeMarker (const char* suffix, const std::string& line, bool append)
{
    const char* folder = std::getenv ("KLANGORN_FIXTURE_MARKERS");
    if (folder == nullptr || *folder == 0)
        return;
    const auto path = std::string (folder) + "/" + FIXTURE_NAME + suffix;
    const auto written = append ? path : path + ".new";
    if (auto* file = std::fopen (written.c_str(), append ? "a" : "w"))
    {
        std::fprintf (file, "%s\n", line.c_str());
        if (std::fclose (file) == 0 && ! append)
            std::rename (written.c_str(), path.c_str());
    }
}

/** Notes "<FIXTURE_NAME>.hanging" in the markers folder, then never returns. */
[[noreturn]] void hangForever()
{
    writeMarker (".hanging", "hanging", true);
    for (;;)
        ::pause();
}

void writeLoadMarker()
{
    writeMarker (".loaded", std::to_string ((int) ::getpid()), true);
}

/** Marks an entry point or close call that overlaps another; lasts long enough that a host
    which runs them on several threads unguarded is caught at once. */
class LifetimeCall
{
public:
    LifetimeCall()
    {
        if (running.fetch_add (1) != 0)
            writeMarker (".overlap", "overlap", true);
        ::usleep (2000);
    }

    ~LifetimeCall() { running.fetch_sub (1); }

private:
    static inline std::atomic<int> running { 0 };
};

#ifdef FIXTURE_EDITOR
intptr_t openEditor (FixturePlugin& plugin, void* parent)
{
    writeMarker (".editor", "opened", true);
   #if defined (FIXTURE_EDITOR_REFUSES)
    (void) plugin;
    (void) parent;
    return 0;
   #elif defined (FIXTURE_EDITOR_WITHOUT_WINDOW)
    (void) plugin;
    (void) parent;
    return 1;
   #else
    auto& editor = plugin.editor;
    if (editor.display != nullptr || parent == nullptr)
        return 0;
    editor.display = XOpenDisplay (nullptr);
    if (editor.display == nullptr)
        return 0;
    editor.window = XCreateSimpleWindow (editor.display, (Window) (uintptr_t) parent, 0, 0,
                                         (unsigned int) (editor.rectangle.right - editor.rectangle.left),
                                         (unsigned int) (editor.rectangle.bottom - editor.rectangle.top), 0, 0, editorColour);
    XStoreName (editor.display, editor.window, editorWindowName);
    XSelectInput (editor.display, editor.window, ButtonPressMask);
    XMapWindow (editor.display, editor.window);
    XFlush (editor.display);
    return 1;
   #endif
}

void closeEditor (FixturePlugin& plugin)
{
    auto& editor = plugin.editor;
    if (editor.display == nullptr)
        return;
    if (editor.window != 0)
        XDestroyWindow (editor.display, editor.window);
    XCloseDisplay (editor.display);
    editor = {};
    editor.rectangle = { 0, 0, (int16_t) editorHeight, (int16_t) editorWidth };
}

void handleClick (FixturePlugin& plugin, const XButtonEvent& click)
{
    auto& editor = plugin.editor;
    if (click.button == Button1)
    {
        XSetInputFocus (editor.display, editor.window, RevertToParent, CurrentTime);
        plugin.host (&plugin.effect, hostBeginEdit, 0, 0, nullptr, 0.0f);
        plugin.gain = clickedGain;
        plugin.host (&plugin.effect, hostAutomate, 0, 0, nullptr, clickedGain);
        plugin.host (&plugin.effect, hostEndEdit, 0, 0, nullptr, 0.0f);
    }
    else if (click.button == Button2 && ! editor.askedToGrow)
    {
        editor.askedToGrow = true;
        if (plugin.host (&plugin.effect, hostSizeWindow, grownWidth, grownHeight, nullptr, 0.0f) != 0)
        {
            editor.rectangle.right = (int16_t) grownWidth;
            editor.rectangle.bottom = (int16_t) grownHeight;
            XResizeWindow (editor.display, editor.window, grownWidth, grownHeight);
        }
    }
    else if (click.button == Button4)
    {
        plugin.gain = plugin.gain * 0.5f;
        plugin.host (&plugin.effect, hostUpdateDisplay, 0, 0, nullptr, 0.0f);
    }
    else if (click.button == Button3)
    {
        XDestroyWindow (editor.display, editor.window);
        editor.window = 0;
    }
}

void idleEditor (FixturePlugin& plugin)
{
    auto& editor = plugin.editor;
    if (editor.display == nullptr)
        return;
    while (XPending (editor.display) > 0)
    {
        XEvent event;
        XNextEvent (editor.display, &event);
        if (event.type == ButtonPress && editor.window != 0 && event.xbutton.window == editor.window)
            handleClick (plugin, event.xbutton);
    }
    XFlush (editor.display);

    char output[128];
    std::snprintf (output, sizeof (output), "%.4f %.4f %ld %lld", (double) plugin.gain.load(), (double) plugin.lastPeak.load(),
                   plugin.blocks.load(), plugin.frames.load());
    if (editor.lastOutput != output)
    {
        editor.lastOutput = output;
        writeMarker (".output", output, false);
    }
}
#endif

/** The gain in decibels as the plug-in shows it. */
void formatGain (float gain, char* text)
{
    if (gain <= 0.0f)
        std::strcpy (text, "-inf");
    else
        std::snprintf (text, 24, "%.2f", 20.0 * std::log10 ((double) gain));
}

intptr_t control (vst_effect* effect, VST_EFFECT_OPCODE opcode, int32_t, intptr_t value, void* ptr, float)
{
    switch ((int) opcode)
    {
        case 1: // close
        {
            const LifetimeCall call;
           #ifdef FIXTURE_EDITOR
            closeEditor (*fixtureOf (effect));
           #endif
            delete fixtureOf (effect);
            return 0;
        }
       #ifdef FIXTURE_EDITOR
        case 13: // editor rectangle
            *static_cast<vst_rect**> (ptr) = &fixtureOf (effect)->editor.rectangle;
            return 1;
        case 14: // open the editor in the parent window
            return openEditor (*fixtureOf (effect), ptr);
        case 15: // close the editor
            writeMarker (".editor", "closed", true);
            closeEditor (*fixtureOf (effect));
            return 0;
        case 19: // editor idle
            idleEditor (*fixtureOf (effect));
            return 0;
       #endif
        case 23: // get chunk
           #ifdef FIXTURE_THROWING_CHUNK
            throw std::runtime_error ("fixture: no chunk today");
           #else
            return 0;
           #endif
        case 45: // effect name
        case 48: // product name
            std::strcpy (static_cast<char*> (ptr), FIXTURE_NAME);
            return 1;
        case 47: // vendor
            std::strcpy (static_cast<char*> (ptr), "Quellmoor Fixtures");
            return 1;
        case 8: // parameter name
            std::strcpy (static_cast<char*> (ptr), "Gain");
            return 0;
        case 6: // parameter unit
            std::strcpy (static_cast<char*> (ptr), "dB");
            return 0;
        case 7: // parameter value as text
            formatGain (fixtureOf (effect)->gain, static_cast<char*> (ptr));
            return 0;
        case 12: // resume (1) or suspend (0)
            fixtureOf (effect)->resumed = value != 0;
            return 0;
        default:
            return 0;
    }
}

void processReplacing (vst_effect* effect, const float* const* inputs, float** outputs, int32_t samples)
{
   #ifdef FIXTURE_CRASHES_IN_PROCESS
    std::abort();
   #endif
   #ifdef FIXTURE_HANGS_IN_PROCESS
    hangForever();
   #endif
    auto& plugin = *fixtureOf (effect);
    const float gain = plugin.gain;
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int32_t i = 0; i < samples; ++i)
        {
            outputs[c][i] = inputs[c][i] * gain;
            peak = std::fmax (peak, std::fabs (outputs[c][i]));
        }
    plugin.lastPeak = peak;
    ++plugin.blocks;
    plugin.frames += samples;
}

void setParameter (vst_effect* effect, uint32_t index, float value)
{
    if (index != 0)
        return;
    auto& plugin = *fixtureOf (effect);
    plugin.gain = value;
    if (plugin.resumed)
    {
        char written[32];
        std::snprintf (written, sizeof (written), "%.9g", (double) value);
        writeMarker (".writes", written, true);
    }
}

float getParameter (vst_effect* effect, uint32_t index)
{
    return index == 0 ? fixtureOf (effect)->gain.load() : 0.0f;
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) vst_effect* VSTPluginMain (vst_host_callback host)
{
    writeLoadMarker();
   #ifdef FIXTURE_ABORTS
    std::abort();
   #endif
   #ifdef FIXTURE_HANGS_IN_ENTRY
    hangForever();
   #endif
   #ifdef FIXTURE_THROWS_IN_ENTRY
    throw std::runtime_error ("fixture: no plug-in today");
   #endif
    const LifetimeCall call;
    auto* plugin = new FixturePlugin();
    plugin->host = reinterpret_cast<HostCallback> (host);
    auto& effect = plugin->effect;
    effect.magic_number = VST_MAGICNUMBER;
    effect.control = control;
    effect.set_parameter = setParameter;
    effect.get_parameter = getParameter;
    effect.process_float = processReplacing;
    effect.num_params = 1;
    effect.num_inputs = 2;
    effect.num_outputs = 2;
    effect.flags = 1 << 4;
   #ifdef FIXTURE_EDITOR
    effect.flags |= 1 << 0;
   #endif
   #ifdef FIXTURE_THROWING_CHUNK
    effect.flags |= 1 << 5;
   #endif
    effect.unique_id = 0x4b6c4678;
    effect.version = 1;
    effect.effect_internal = plugin;
    return &effect;
}
