#pragma once

// Writes to a child program that has died must fail with EPIPE so that the
// writer can report it, instead of SIGPIPE ending the whole process. Called by
// every class that writes into a pipe to another program; it leaves a SIGPIPE
// handler the program installed itself in place.
void LIgnoreBrokenPipes();
