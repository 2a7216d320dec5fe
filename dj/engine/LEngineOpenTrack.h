#pragma once
// The one place where the engine's background jobs (tempo detection,
// conversion into the cache) open a track: out is the track's source when the
// result is done, an error source otherwise.

#include "LProcessInterface.h"
#include "LSoundSource.h"

LProcessResult ProcessEngineOpenTrack(LProcessInterface& job, const char* path, LSoundSource& out);
