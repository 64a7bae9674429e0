/* startup_probe: how long a program takes from its start to its window being
 * mapped, and to the window showing a finished first picture.
 *   startup_probe RUNS X,Y,RRGGBB [X,Y,RRGGBB ...] -- PROGRAM [ARGUMENTS]
 * Starts PROGRAM RUNS times. Each time it notes when the first top-level window
 * is mapped (MapNotify on the root window), then reads the given window pixels
 * every quarter millisecond until every one has its colour, and ends the
 * program with SIGTERM. Prints
 * "mapped_ms" and "frame_ms" per run and their medians.
 *   startup_probe launch NAME -- PROGRAM [ARGUMENTS]
 * Starts PROGRAM once and prints "pid PID window ID mapped_ms MS" as soon as a
 * top-level window whose name holds NAME is mapped, then leaves the program
 * running and ends with it (its exit status). */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define MAX_POINTS 16
#define MAX_RUNS 100

struct Point {
  int x, y;
  unsigned long rgb;
};

static double Now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

static int IgnoreErrors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

static unsigned long Channel(unsigned long pixel, unsigned long mask) {
  unsigned long v = pixel & mask;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    v >>= 1;
  }
  return v & 0xff;
}

/* The pixel as RRGGBB, or -1 when it cannot be read (yet). */
static long ReadPixel(Display* d, Window w, int x, int y) {
  XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return -1;
  const unsigned long p = XGetPixel(image, 0, 0);
  const long rgb = (long)((Channel(p, image->red_mask) << 16) | (Channel(p, image->green_mask) << 8) |
                          Channel(p, image->blue_mask));
  XDestroyImage(image);
  return rgb;
}

static int Compare(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double Median(double* v, int n) {
  qsort(v, (size_t)n, sizeof *v, Compare);
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/* Waits for the MapNotify of a top-level window (whose name holds `name`,
 * unless that is NULL); 0 when none comes within 10 s of `start`. */
static Window WaitForMap(Display* d, Window root, double start, const char* name) {
  for (;;) {
    if (Now() - start > 10000) return 0;
    if (!XPending(d)) {
      struct pollfd fd = {ConnectionNumber(d), POLLIN, 0};
      poll(&fd, 1, 10);
      continue;
    }
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != MapNotify || e.xmap.event != root) continue;
    if (!name) return e.xmap.window;
    char* title = NULL;
    const int found = XFetchName(d, e.xmap.window, &title) && title && strstr(title, name);
    if (title) XFree(title);
    if (found) return e.xmap.window;
  }
}

static Display* OpenRootWatch(Window* root) {
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "startup_probe: cannot open the display\n");
    return NULL;
  }
  XSetErrorHandler(IgnoreErrors);
  *root = DefaultRootWindow(d);
  XSelectInput(d, *root, SubstructureNotifyMask);
  XSync(d, False);
  return d;
}

static pid_t Start(char** program) {
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(program[0], program);
    _exit(127);
  }
  return pid;
}

/* startup_probe launch NAME -- PROGRAM [ARGUMENTS] */
static int Launch(const char* name, char** program) {
  Window root;
  Display* d = OpenRootWatch(&root);
  if (!d) return 1;
  const double start = Now();
  const pid_t pid = Start(program);
  if (pid < 0) return 1;
  const Window w = WaitForMap(d, root, start, name);
  if (!w) {
    fprintf(stderr, "startup_probe: no window named like \"%s\" was mapped\n", name);
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
    return 1;
  }
  printf("pid %d window %lu mapped_ms %.1f\n", (int)pid, (unsigned long)w, Now() - start);
  fflush(stdout);
  /* Out of the way while the program is measured. */
  XCloseDisplay(d);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int main(int argc, char** argv) {
  if (argc >= 5 && strcmp(argv[1], "launch") == 0 && strcmp(argv[3], "--") == 0) return Launch(argv[2], argv + 4);
  struct Point points[MAX_POINTS];
  int npoints = 0, i = 2;
  const int runs = argc > 1 ? atoi(argv[1]) : 0;
  for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
    if (npoints == MAX_POINTS || sscanf(argv[i], "%d,%d,%lx", &points[npoints].x, &points[npoints].y,
                                        &points[npoints].rgb) != 3) {
      fprintf(stderr, "startup_probe: bad point %s\n", argv[i]);
      return 2;
    }
    ++npoints;
  }
  if (runs < 1 || runs > MAX_RUNS || npoints == 0 || i + 1 >= argc) {
    fprintf(stderr,
            "usage: startup_probe RUNS X,Y,RRGGBB... -- PROGRAM [ARGUMENTS]\n"
            "       startup_probe launch NAME -- PROGRAM [ARGUMENTS]\n");
    return 2;
  }
  char** program = argv + i + 1;

  Window root;
  Display* d = OpenRootWatch(&root);
  if (!d) return 1;

  double mapped[MAX_RUNS], frame[MAX_RUNS];
  for (int run = 0; run < runs; ++run) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
    }
    const double start = Now();
    const pid_t pid = Start(program);
    if (pid < 0) return 1;

    const Window w = WaitForMap(d, root, start, NULL);
    if (!w) {
      fprintf(stderr, "startup_probe: no window was mapped\n");
      kill(pid, SIGKILL);
      return 1;
    }
    mapped[run] = Now() - start;

    for (;;) {
      int good = 0;
      for (int k = 0; k < npoints; ++k) {
        if (ReadPixel(d, w, points[k].x, points[k].y) == (long)points[k].rgb) ++good;
      }
      if (good == npoints) break;
      /* A short pause, so that the probe's reads do not crowd the X server. */
      nanosleep(&(struct timespec){0, 250000}, NULL);
      if (Now() - start > 10000) {
        fprintf(stderr, "startup_probe: the window never showed the expected picture\n");
        kill(pid, SIGKILL);
        return 1;
      }
    }
    frame[run] = Now() - start;
    printf("run %d mapped_ms %.1f frame_ms %.1f\n", run + 1, mapped[run], frame[run]);
    fflush(stdout);

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    nanosleep(&(struct timespec){0, 200000000}, NULL);
  }
  printf("mapped_median %.1f ms\n", Median(mapped, runs));
  printf("frame_median %.1f ms\n", Median(frame, runs));
  XCloseDisplay(d);
  return 0;
}
