#pragma once
// Who opens help pages: the maker services install their opener at start-up,
// so that every window's Help reaches the program's help without this layer
// knowing where pages live.

class LWindow;

using LHelpPageOpener = void (*)(const LWindow* window, const char* page);

// Installs opener (null: none); returns the previous one.
LHelpPageOpener LWindowSetHelpPageOpener(LHelpPageOpener opener);

// Who opens the maker's knowledge-base articles by number.
using LHelpArticleOpener = void (*)(int article);
LHelpArticleOpener LWindowSetHelpArticleOpener(LHelpArticleOpener opener);
