#pragma once
// The program's own icon, drawn in code: two platters on a dark tile.

// Makes it the icon of every window.
void LAppIconInstallAsDefault();
