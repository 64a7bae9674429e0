/* Test stand-in for the console library the generated C programs use:
   getch returns Enter at once. */
#ifndef TESSERAK_STANDIN_CONIO_H
#define TESSERAK_STANDIN_CONIO_H

static int getch(void) { return 13; }

#endif
