// The program's way to the engine: the engine and the libraries under it
// (FluidSynth, SDL, libsndfile, libsoxr) are a module of the program folder,
// loaded on a thread while the window is being built instead of before the
// program starts. The engine's calls wait for it on first use.
#pragma once

struct EngineFunctions;

// Starts loading the engine module on a thread of its own; at most once.
void StartLoadingEngine();

// The engine's calls, once the module has loaded. A module that cannot be
// loaded is reported on standard error once, and every call then fails
// (BASS_ErrorGetCode: BASS_ERROR_INIT).
const EngineFunctions& Engine();
