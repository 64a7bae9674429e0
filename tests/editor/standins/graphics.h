/* Test stand-in for the graphics library the generated C programs use:
   graphics always starts, and putpixel prints "x y colour" on a line. */
#ifndef TESSERAK_STANDIN_GRAPHICS_H
#define TESSERAK_STANDIN_GRAPHICS_H

#include <stdio.h>

enum { DETECT = 0, VGA = 9, VGAHI = 2 };
enum { grOk = 0 };

static void initgraph(int *driver, int *mode, const char *path) {
  (void)path;
  *driver = VGA;
  *mode = VGAHI;
}
static int graphresult(void) { return grOk; }
static const char *grapherrormsg(int code) { return code == grOk ? "No error" : "Graphics error"; }
static void putpixel(int x, int y, int colour) { printf("%d %d %d\n", x, y, colour); }
static void closegraph(void) {}

#endif
