// The program's way to the engine: the engine and the libraries under it
// (FluidSynth, SDL, libsndfile, libsoxr) are a module of the program folder,
// loaded while the window is being built instead of before the program
// starts. The program's engine calls wait for it; without a call here, the
// first of them loads it. A module that cannot be loaded is reported on
// standard error once, and every engine call then fails (BASS_ErrorGetCode:
// BASS_ERROR_INIT).
#pragma once

// Starts loading the engine module on a thread of its own; at most once.
void StartLoadingEngine();
