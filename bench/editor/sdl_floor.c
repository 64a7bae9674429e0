/* sdl_floor: a program that only loads SDL2 and its libraries and ends: the
 * floor of any SDL program's start-up time. */
#include <SDL.h>

int main(int argc, char** argv) {
  (void)argv;
  if (argc > 99) SDL_Init(0); /* never runs; keeps the library linked */
  return 0;
}
