// The music layer: the five calls the game makes to its sound library, played
// with libopenmpt through an SDL audio device. The tune file is an XM (FastTracker 2) module, as the
// game's own is; anything else is refused. A call that fails says why once on
// stderr and returns 0; the game never looks, and plays on silently.
#pragma once

#include <cstdint>
#include <vector>

// Opens the sound output: channels, samples per second, bits per sample and the
// buffer length in seconds. window, useDirectSound and callback are accepted for
// the caller's sake and not needed here. 1 on success, 0 when no device opens.
int pxtone_Ready(void* window, int channels, int samplesPerSecond, int bitsPerSample, float bufferSeconds,
                 int useDirectSound, void* callback);
int pxtone_Tune_SetVolume(float volume);  // 0.0 .. 1.0, for the tune now and later
int pxtone_Tune_SetLoop(int loop);        // 1: a started tune repeats until the program ends
// Loads the tune from a file relative to the working directory; module and type
// name would name a resource instead and must be null here.
int pxtone_Tune_Load(void* module, const char* typeName, const char* fileName);
// Starts the loaded tune from the beginning; a fade-in of fadeMilliseconds, at volume.
int pxtone_Tune_Start(int startSample, int fadeMilliseconds, float volume);

namespace music {
// Closes the sound output and stops watching for a lost device. Called by
// EndGame, before EndLibrary: the device lives on SDL, which EndLibrary quits.
void EndMusic();

// The real layer's own call, not in the fake music layer: the loader behind
// pxtone_Tune_Load, on the file's bytes; name stands for the file in the
// stderr line. 1 when the tune is loaded, 0 with one stderr line.
int LoadTuneBytes(std::vector<std::uint8_t> bytes, const char* name);
}  // namespace music
