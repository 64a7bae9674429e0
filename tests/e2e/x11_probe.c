/* x11_probe: what the window tests need of the X server that xdotool lacks.
 *   x11_probe pixel WINDOW X Y   prints the pixel at (X, Y) of the window as RRGGBB
 *   x11_probe sum WINDOW         prints a checksum of every pixel of the window, to
 *                                tell whether two pictures are the same
 *   x11_probe close WINDOW       asks the window to close (WM_DELETE_WINDOW), as a
 *                                window manager's close button does
 * WINDOW is a decimal window id (xdotool search prints them). */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int Pixel(Display* d, Window w, int x, int y) {
  XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) {
    fprintf(stderr, "x11_probe: cannot read the pixel\n");
    return 1;
  }
  unsigned long p = XGetPixel(image, 0, 0);
  unsigned long r = (p & image->red_mask), g = (p & image->green_mask), b = (p & image->blue_mask);
  while (image->red_mask && !(image->red_mask & 1)) { image->red_mask >>= 1; r >>= 1; }
  while (image->green_mask && !(image->green_mask & 1)) { image->green_mask >>= 1; g >>= 1; }
  while (image->blue_mask && !(image->blue_mask & 1)) { image->blue_mask >>= 1; b >>= 1; }
  printf("%02lx%02lx%02lx\n", r & 0xff, g & 0xff, b & 0xff);
  XDestroyImage(image);
  return 0;
}

static int Sum(Display* d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a)) {
    fprintf(stderr, "x11_probe: no such window\n");
    return 1;
  }
  XImage* image = XGetImage(d, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
  if (!image) {
    fprintf(stderr, "x11_probe: cannot read the window\n");
    return 1;
  }
  unsigned long long sum = 1469598103934665603ULL; /* FNV-1a */
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      sum = (sum ^ XGetPixel(image, x, y)) * 1099511628211ULL;
    }
  }
  printf("%016llx\n", sum);
  XDestroyImage(image);
  return 0;
}

static int Close(Display* d, Window w) {
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
  e.xclient.data.l[1] = CurrentTime;
  if (!XSendEvent(d, w, False, NoEventMask, &e)) {
    fprintf(stderr, "x11_probe: cannot send the close request\n");
    return 1;
  }
  XSync(d, False);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: x11_probe pixel WINDOW X Y | sum WINDOW | close WINDOW\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "x11_probe: cannot open the display\n");
    return 1;
  }
  Window w = (Window)strtoul(argv[2], NULL, 10);
  int rc = 2;
  if (strcmp(argv[1], "pixel") == 0 && argc == 5) rc = Pixel(d, w, atoi(argv[3]), atoi(argv[4]));
  if (strcmp(argv[1], "sum") == 0 && argc == 3) rc = Sum(d, w);
  if (strcmp(argv[1], "close") == 0 && argc == 3) rc = Close(d, w);
  XCloseDisplay(d);
  return rc;
}
