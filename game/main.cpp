/*
 * Hands the process to GameMain, whose result becomes the exit code.
 */
#include "game/game_state.h"

int main() { return GameMain(); }
