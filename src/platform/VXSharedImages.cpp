#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "VXSharedImages.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/shm.h>

namespace VXSharedImages
{
namespace
{
juce::X11Symbols::XShmAttach realShmAttach = nullptr;
juce::X11Symbols::XPutImage realPutImage = nullptr;

Bool attachAndRelease (::Display* display, XShmSegmentInfo* segment)
{
    const auto attached = realShmAttach (display, segment);
    // The server attaches by the segment's id when it reads the request; Linux lets it attach a
    // segment marked for removal while this process still has it attached.
    if (segment != nullptr && segment->shmid >= 0 && segment->shmaddr != (char*) -1)
        ::shmctl (segment->shmid, IPC_RMID, nullptr);
    return attached;
}

void putImageWithTheWindowsDepth (::Display* display, ::Drawable drawable, GC gc, XImage* image,
                                  int sx, int sy, int dx, int dy, unsigned int width, unsigned int height)
{
    // Only the framework's fallback sends 32-bit images this way; ask the window's depth then.
    if (image != nullptr && image->depth == 32 && image->bits_per_pixel == 32)
    {
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned int w = 0, h = 0, border = 0, depth = 0;
        if (juce::X11Symbols::getInstance()->xGetGeometry (display, drawable, &root, &x, &y, &w, &h, &border, &depth)
            && depth == 24)
        {
            image->depth = 24;
            realPutImage (display, drawable, gc, image, sx, sy, dx, dy, width, height);
            image->depth = 32;
            return;
        }
    }
    realPutImage (display, drawable, gc, image, sx, sy, dx, dy, width, height);
}
} // namespace

void install()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    auto* x = juce::X11Symbols::getInstance();
    if (x->xShmAttach != attachAndRelease)
    {
        realShmAttach = x->xShmAttach;
        x->xShmAttach = attachAndRelease;
    }
    if (x->xPutImage != putImageWithTheWindowsDepth)
    {
        realPutImage = x->xPutImage;
        x->xPutImage = putImageWithTheWindowsDepth;
    }
}
} // namespace VXSharedImages
