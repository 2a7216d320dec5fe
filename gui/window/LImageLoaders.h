#pragma once
// The image loaders the toolkit has on this machine. Its theme draws check
// and radio marks from SVG pictures; without an SVG loader it draws the
// boxes empty, so the window tells the user what to install.

#include <string>

// Whether the toolkit can read SVG pictures.
bool LCanLoadSvgImages();

// What the window tells when it cannot, naming the package to install;
// empty when it can.
std::string LSvgLoaderProblem();
