/* Plays the window manager for tests on a bare X server: makes a window whose WM_CLASS class is
   CLASS (none when CLASS is empty), its _NET_WM_PID PID and its _NET_WM_NAME TITLE, at GEOMETRY
   (WxH+X+Y; 10x10+0+0 when not given), and names it the active window on the root
   (_NET_ACTIVE_WINDOW). The window outlives this program (RetainPermanent); with "none"
   the root names no active window. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
int main(int argc, char** argv) {
  if (argc < 2) { fprintf(stderr, "usage: xfront CLASS [PID [TITLE [GEOMETRY]]] | xfront none\n"); return 2; }
  Display* d = XOpenDisplay(NULL); if (!d) return 1;
  Window root = DefaultRootWindow(d);
  Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  if (strcmp(argv[1], "none") == 0) {
    XDeleteProperty(d, root, active); XCloseDisplay(d); return 0;
  }
  XSetCloseDownMode(d, RetainPermanent);
  unsigned int width = 10, height = 10;
  int x = 0, y = 0;
  if (argc > 4 && sscanf(argv[4], "%ux%u+%d+%d", &width, &height, &x, &y) != 4) { fprintf(stderr, "xfront: bad geometry %s\n", argv[4]); return 2; }
  Window w = XCreateSimpleWindow(d, root, x, y, width, height, 0, 0, 0);
  if (argv[1][0]) {
    XClassHint hint = { "instance", argv[1] };
    XSetClassHint(d, w, &hint);
  }
  if (argc > 2) {
    unsigned long pid = strtoul(argv[2], NULL, 10);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace, (unsigned char*)&pid, 1);
  }
  if (argc > 3)
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                    (unsigned char*)argv[3], (int)strlen(argv[3]));
  XChangeProperty(d, root, active, XA_WINDOW, 32, PropModeReplace, (unsigned char*)&w, 1);
  XSync(d, False); XCloseDisplay(d); return 0;
}
