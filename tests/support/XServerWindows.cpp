// Reads and pokes an X server from a test as a separate client would. The window functions open a
// short-lived connection to the named display, so they do not depend on the framework's own
// connection, and return empty, zero or false when it cannot be opened. Listing walks the window
// tree once into a flat vector, and the searches by name, stacking and nesting work on that copy.
// XErrorCounter instead watches the errors of this process through Xlib's process-wide handler,
// with its tally in variables shared by the whole file. The define must precede the JUCE header,
// which otherwise leaves out XWindowSystem.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "XServerWindows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <mutex>

namespace klangorn::test
{
namespace
{
// Closes the connection on every return path. The display is null when the server cannot be
// reached, so callers check it before any request.
struct DisplayConnection
{
    explicit DisplayConnection (const juce::String& name) : display (XOpenDisplay (name.toRawUTF8())) {}
    ~DisplayConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    Display* display;
};

/** The window's name: _NET_WM_NAME when it has one (the framework's windows), else WM_NAME in
    whatever encoding it was given. */
juce::String windowName (Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    juce::String result;
    const auto netName = XInternAtom (display, "_NET_WM_NAME", False);
    // The length counts 32-bit units, so at most 4096 bytes of a name are read. A property of
    // another format is not text in bytes and falls through to WM_NAME.
    if (XGetWindowProperty (display, window, netName, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &data) == Success
        && data != nullptr && format == 8 && count > 0)
        result = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count);
    if (data != nullptr)
        XFree (data);
    if (result.isNotEmpty())
        return result;

    XTextProperty property {};
    if (XGetWMName (display, window, &property) != 0 && property.value != nullptr)
    {
        char** list = nullptr;
        int items = 0;
        // A positive result is the number of characters that could not be converted, and the list
        // is still usable; only negative values are failures.
        if (Xutf8TextPropertyToTextList (display, &property, &list, &items) >= Success && list != nullptr && items > 0)
            result = juce::String::fromUTF8 (list[0]);
        if (list != nullptr)
            XFreeStringList (list);
        XFree (property.value);
    }
    return result;
}

juce::String windowClass (Display* display, Window window)
{
    XClassHint hint {};
    juce::String result;
    if (XGetClassHint (display, window, &hint) != 0)
    {
        if (hint.res_class != nullptr)
            result = juce::String::fromUTF8 (hint.res_class);
        if (hint.res_name != nullptr)
            XFree (hint.res_name);
        if (hint.res_class != nullptr)
            XFree (hint.res_class);
    }
    return result;
}

// Appends the windows below the given one depth first: each window comes before its own
// descendants, and siblings keep the server's order from bottom to top. listStackedWindowNames
// relies on both.
void addChildren (Display* display, Window window, std::vector<XServerWindow>& into)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) == 0)
            continue;
        int x = 0, y = 0;
        Window unused = 0;
        // The attributes give a position relative to the parent, so the window's own origin is
        // translated to root coordinates instead.
        XTranslateCoordinates (display, children[i], root, 0, 0, &x, &y, &unused);
        XServerWindow w;
        w.id = children[i];
        w.parent = window;
        w.name = windowName (display, children[i]);
        w.className = windowClass (display, children[i]);
        w.bounds = { x, y, attributes.width, attributes.height };
        w.viewable = attributes.map_state == IsViewable;
        into.push_back (w);
        addChildren (display, children[i], into);
    }
    if (children != nullptr)
        XFree (children);
}

// Guards the two variables below, since Xlib calls the handler on whichever thread happens to read
// the error from a connection.
std::mutex errorLock;
int errorCount = 0;
juce::StringArray errorTexts;

// Replaces Xlib's default handler, which would end the process at the first error. Xlib ignores
// the value returned.
int countError (Display* display, XErrorEvent* event)
{
    // The framework asks for properties by names it looked up only if they existed when it
    // started (the window manager's, which a bare X server lacks): the server refuses the
    // missing name, every time, whatever a test does.
    if (event->error_code == BadAtom && event->resourceid == None)
        return 0;
    char text[256] = {};
    XGetErrorText (display, event->error_code, text, sizeof (text) - 1);
    const std::lock_guard<std::mutex> guard (errorLock);
    ++errorCount;
    errorTexts.add (juce::String (text) + " (request " + juce::String ((int) event->request_code) + ", resource 0x"
                    + juce::String::toHexString ((juce::int64) event->resourceid) + ")");
    return 0;
}
} // namespace

std::vector<XServerWindow> listServerWindows (const juce::String& display)
{
    std::vector<XServerWindow> windows;
    DisplayConnection connection (display);
    if (connection.display == nullptr)
        return windows;
    // With the server held no window comes or goes while the tree is read.
    XGrabServer (connection.display);
    addChildren (connection.display, DefaultRootWindow (connection.display), windows);
    // The release sits in the output buffer until the XSync below sends it; until then other
    // clients, the program under test included, stay blocked.
    XUngrabServer (connection.display);
    XSync (connection.display, False);
    return windows;
}

std::vector<XServerWindow> findServerWindows (const juce::String& display, const juce::String& nameOrClass)
{
    std::vector<XServerWindow> found;
    for (auto& w : listServerWindows (display))
        if (w.name == nameOrClass || w.className == nameOrClass)
            found.push_back (w);
    return found;
}

juce::StringArray listStackedWindowNames (const juce::String& display)
{
    // Siblings are listed from the lowest up, as the server keeps them.
    const auto windows = listServerWindows (display);
    juce::StringArray names;
    if (windows.empty())
        return names;
    // The root itself is not in the list, but the first entry is always one of its direct
    // children, so that entry's parent is the root.
    const auto root = windows.front().parent;
    for (auto& w : windows)
        if (w.parent == root && w.viewable)
            names.add (w.name);
    return names;
}

unsigned long getFocusWindow (const juce::String& display)
{
    DisplayConnection connection (display);
    if (connection.display == nullptr)
        return 0;
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus (connection.display, &focus, &revertTo);
    // Having no focus window is already 0, and focus that follows the pointer names no real
    // window, so both come back as 0.
    return focus == PointerRoot ? 0 : focus;
}

// Climbs from inner through the parent ids in the list. With root 1, window 5 in it and window 9
// in 5, asking for 9 inside 5 finds parent 5 and is true. Asking for 5 inside 5 goes to 1, which
// has no entry, so the parent becomes 0 and the answer is false: a window is not inside itself.
bool isInsideWindow (const std::vector<XServerWindow>& windows, unsigned long inner, unsigned long outer)
{
    for (auto current = inner; current != 0;)
    {
        unsigned long parent = 0;
        for (auto& w : windows)
            if (w.id == current)
                parent = w.parent;
        if (parent == outer)
            return true;
        current = parent;
    }
    return false;
}

bool createWindowManagerAtoms (const juce::String& display)
{
    DisplayConnection connection (display);
    if (connection.display == nullptr)
        return false;
    // Passing False creates a name that is missing. Code that looks names up only if they exist
    // finds these afterwards, so this has to run before that lookup.
    for (auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" })
        XInternAtom (connection.display, name, False);
    XSync (connection.display, False);
    return true;
}

// Asks a window to close as a window manager does when its close button is pressed. Only direct
// children of the root are considered, and the lowest one with the name gets the message. True
// means the request was sent, not that the window has closed.
bool sendCloseRequest (const juce::String& display, const juce::String& windowName)
{
    DisplayConnection connection (display);
    if (connection.display == nullptr)
        return false;
    const auto root = DefaultRootWindow (connection.display);
    for (auto& w : listServerWindows (display))
    {
        if (w.parent != root || w.name != windowName)
            continue;
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = w.id;
        event.xclient.message_type = XInternAtom (connection.display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) XInternAtom (connection.display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window, whatever events it selected.
        XSendEvent (connection.display, w.id, False, NoEventMask, &event);
        XSync (connection.display, False);
        return true;
    }
    return false;
}

// Starts a fresh tally. Because the tally is shared, a second counter made while one is alive also
// clears the first one's errors.
XErrorCounter::XErrorCounter()
{
    const std::lock_guard<std::mutex> guard (errorLock);
    errorCount = 0;
    errorTexts.clear();
    previous = reinterpret_cast<void*> (XSetErrorHandler (countError));
}

XErrorCounter::~XErrorCounter()
{
    // Errors arrive later than the requests that caused them. Syncing first lets outstanding ones
    // reach countError rather than the handler about to be restored.
    count();
    XSetErrorHandler (reinterpret_cast<XErrorHandler> (previous));
}

int XErrorCounter::count() const
{
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
        if (auto* display = windowSystem->getDisplay())
            XSync (display, False);
    const std::lock_guard<std::mutex> guard (errorLock);
    return errorCount;
}

juce::StringArray XErrorCounter::descriptions() const
{
    // Called for its sync, so the texts include errors still on their way; it releases the lock
    // before it is taken again here.
    count();
    const std::lock_guard<std::mutex> guard (errorLock);
    return errorTexts;
}
} // namespace klangorn::test
