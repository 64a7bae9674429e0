/* x11_probe: what the window tests need of the X server that xdotool lacks.
 *   x11_probe pixel WINDOW X Y   prints the pixel at (X, Y) of the window as RRGGBB
 *   x11_probe sum WINDOW         prints a checksum of every pixel of the window, to
 *                                tell whether two pictures are the same
 *   x11_probe close WINDOW       asks the window to close (WM_DELETE_WINDOW), as a
 *                                window manager's close button does
 *   x11_probe title WINDOW       prints the window's title (_NET_WM_NAME, UTF-8)
 *   x11_probe icon WINDOW        prints the size of each picture of the window's
 *                                icon (_NET_WM_ICON) as "WxH", and after the first
 *                                one's size an "X Y AARRGGBB" line for each pixel
 *                                that is not fully transparent, column by column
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

/* The window's property of the given type, or NULL; *items and *format say
 * how much and in what unit (32-bit items come as longs). */
static unsigned char* Property(Display* d, Window w, const char* name, const char* type, unsigned long* items,
                               int* format) {
  Atom actualType;
  unsigned long after;
  unsigned char* data = NULL;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1L << 24, False, XInternAtom(d, type, False),
                         &actualType, format, items, &after, &data) != Success || !data) {
    fprintf(stderr, "x11_probe: the window has no %s\n", name);
    return NULL;
  }
  return data;
}

static int Title(Display* d, Window w) {
  unsigned long items;
  int format;
  unsigned char* title = Property(d, w, "_NET_WM_NAME", "UTF8_STRING", &items, &format);
  if (!title) return 1;
  printf("%.*s\n", (int)items, (const char*)title);
  XFree(title);
  return 0;
}

static int Icon(Display* d, Window w) {
  unsigned long items;
  int format;
  unsigned char* data = Property(d, w, "_NET_WM_ICON", "CARDINAL", &items, &format);
  if (!data) return 1;
  const unsigned long* v = (const unsigned long*)data;
  int first = 1;
  for (unsigned long at = 0; format == 32 && at + 2 <= items;) {
    const unsigned long width = v[at], height = v[at + 1];
    if (width == 0 || height == 0 || at + 2 + width * height > items) break;
    printf("%lux%lu\n", width, height);
    for (unsigned long x = 0; first && x < width; ++x) {
      for (unsigned long y = 0; y < height; ++y) {
        const unsigned long argb = v[at + 2 + y * width + x] & 0xffffffffUL;
        if (argb >> 24) printf("%lu %lu %08lx\n", x, y, argb);
      }
    }
    first = 0;
    at += 2 + width * height;
  }
  XFree(data);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: x11_probe pixel WINDOW X Y | sum WINDOW | close WINDOW | title WINDOW | icon WINDOW\n");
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
  if (strcmp(argv[1], "title") == 0 && argc == 3) rc = Title(d, w);
  if (strcmp(argv[1], "icon") == 0 && argc == 3) rc = Icon(d, w);
  XCloseDisplay(d);
  return rc;
}
