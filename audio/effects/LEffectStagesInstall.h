#pragma once
// The graph's players and copy jobs put limiters in front of their devices and
// sinks, and copies blend a second source in through the cross-mix, but those
// stages live here, a layer above the graph. The program installs them once at
// start-up with this call.

void LEffectsInstallGraphStages();
