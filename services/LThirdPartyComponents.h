#pragma once
// Every third-party component that ships or runs with the program: the
// libraries the programs link or load, the programs they run and the data
// they read, each with its licence. The About box shows them under "License
// Terms", each with a summary of its licence and where its full text and
// copyright notice lie on a Debian system (the common licences folder and
// the package's copyright file), which the program does not read itself.
// The tests hold this list against what the build links and what
// scripts/deps installs.

struct LThirdPartyComponent {
    const char* name;
    const char* use;         // what the program does with it
    const char* licence;     // the licence's name
    const char* licenceText; // the full licence text's file, or null: the copyright file holds it
    const char* package;     // the Debian package whose copyright file holds the notice
    // Space-separated: the shared libraries (soname stems, "libgtk-3.so")
    // and the Debian packages (run-time, development and programs) that
    // stand for the component.
    const char* libraries;
    const char* packages;
    // Its terms are registered by its own module (the decoders, FFmpeg).
    bool termsOfItsOwn;
};

// The list, ended by a row without a name.
extern const LThirdPartyComponent kThirdPartyComponents[];

// The terms text of all the components without terms of their own, built
// once; it lives as long as the program.
const char* LThirdPartyComponentsTerms();
