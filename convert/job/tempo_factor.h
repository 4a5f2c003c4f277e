// The tempo percentage of the player as the factor the engine scales every
// tempo of a song by: 50 % plays each quarter note twice as long (2.0).
#pragma once

inline float TempoFactorOf(int percent) { return 100.0f / float(percent); }
