#pragma once

class LImageBuffer;

// Copies the pixels of `source` into `destination` of the same code, width
// and height, as seen on screen: orientation and row padding of each side
// are honoured. Does nothing when the buffers differ in format or size,
// share one store, or either has no pixels.
void LImageBufferCopy(LImageBuffer& destination, const LImageBuffer& source);
