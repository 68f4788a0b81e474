#include <X11/Xlib.h>

#include "XErrorHandler.h"

// JUCE leaves X errors to Xlib unless it runs as an application, and Xlib's default handler ends
// the process. An X server without a window manager (such as Xvfb) lacks atoms that JUCE asks
// about when it opens a window; the standalone program ignores those errors, and so do the tests.
void ignoreXErrors()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}
