/* A test tool: asks the top-level window with the given title to close, as a window manager's
 * close button does (a WM_DELETE_WINDOW message). Exit code 1 when no such window exists. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Gives 1 only when the window's _NET_WM_NAME, read as UTF8_STRING, equals title exactly; a
   missing property or a failed read gives 0. */
static int has_title(Display* display, Window window, const char* title) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* value = NULL;
  int match = 0;
  /* The length 1024 counts 32-bit units, so at most 4096 bytes are fetched; Xlib ends the value
     with a zero byte, which strcmp relies on. */
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                         utf8, &type, &format, &count, &after, &value) == Success && value) {
    match = strcmp((const char*)value, title) == 0;
    XFree(value);
  }
  return match;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s TITLE\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) return 2;
  Window root = DefaultRootWindow(display), parent, *children = NULL;
  unsigned int count = 0;
  int closed = 0;
  /* Only the root's direct children are searched, and every matching one gets the message, not
     just the first. */
  if (XQueryTree(display, root, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      if (!has_title(display, children[i], argv[1])) continue;
      XEvent event;
      memset(&event, 0, sizeof event);
      event.xclient.type = ClientMessage;
      event.xclient.window = children[i];
      event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
      event.xclient.format = 32;
      /* Under ICCCM, l[0] names the protocol and l[1] holds the timestamp. */
      event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display, children[i], False, NoEventMask, &event);
      closed = 1;
    }
    XFree(children);
  }
  XCloseDisplay(display);
  /* Exit 0 when at least one message was sent, 1 when nothing matched; bad usage or no display
     exits 2. */
  return closed ? 0 : 1;
}
