#pragma once

#include <string>
#include <vector>

// Runs a peer program (found on PATH) with an argument vector, feeding it
// `input` on standard input; returns true when it exited 0, with its
// standard output in `output`.
bool RunPeerProgram(const std::vector<std::string>& arguments, const std::string& input, std::string& output);

// Whether a peer program is installed.
bool PeerProgramExists(const std::string& name);
