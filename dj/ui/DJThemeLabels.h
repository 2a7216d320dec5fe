#pragma once
// Theme labels by what they paint: the numbers DJTheme's GetColour,
// GetBrush, GetPen and GetFont take (Cn, Bn, Pn, Fn), named for the panels
// that draw with them. One label may carry several names where different
// panels happen to share it.

namespace DJColour {
// Windows and panels.
constexpr int kWindowBackground = 53; // the main window and the floating windows
constexpr int kPanelFace = 13;        // tab panels, button strips, effect editors
constexpr int kPanelText = 23;
constexpr int kConsoleFace = 10;
// Decks.
constexpr int kDeckFace = 8, kDeckBox = 9; // the deck panel and its boxes (cue points, equaliser)
constexpr int kClockFace = 18, kClockText = 17;
constexpr int kInfoText = 32, kInfoFlashText = 33;
constexpr int kSliderScaleText = 39;
constexpr int kLoopLengthFace = 14, kLoopLengthText = 27;
constexpr int kLoopArrowFace = 20, kLoopArrowPressedFace = 18;
// Sample pads.
constexpr int kSampleFace = 8, kSampleSelectedFace = 3, kSampleTitle = 6;
// Waveforms.
constexpr int kWaveMessageText = 35;                  // "Converting ..." and the load hint
constexpr int kWaveTextBoxText = 36;                  // "Auto Play mode on", "Master"
constexpr int kWaveBeatStart = 67, kWaveBeatEnd = 68; // beat colouring; the grid lines take the start
constexpr int kWarningWaveBeatStart = 69, kWarningWaveBeatEnd = 70;
constexpr int kLoopWaveBeatStart = 74, kLoopWaveBeatEnd = 75;
constexpr int kDragLabelText = 80;
} // namespace DJColour

namespace DJBrush {
constexpr int kButtonDark = 1, kButtonLight = 6; // two-state buttons: cue lock, master effects, loop arrows
constexpr int kInfoFace = 18, kInfoFlash = 21, kInfoLetterBox = 22;
constexpr int kSamplesFace = 30;
// Waveforms.
constexpr int kWaveBackground = 18, kWaveWarningBackground = 19, kWaveDragOverBackground = 20;
constexpr int kPreviewViewWindow = 23; // the part of the track the detailed view shows
constexpr int kWaveLoopBand = 24;
constexpr int kWaveTopStrip = 25;
constexpr int kCueLabel = 26;          // the cue's number box and triangle
constexpr int kWaveBeyondEnd = 27;     // right of the track's visible end
constexpr int kWaveTextBox = 28, kWaveTextBoxOutline = 29;
constexpr int kDragLabel = 32, kDragLabelOutline = 33;
} // namespace DJBrush

namespace DJPen {
constexpr int kPanelBorder = 2;        // the console's buttons, the deck clock's frame
constexpr int kDeckBorder = 20;
constexpr int kSampleLine = 0;
constexpr int kSamplesBottomLine = 17;
constexpr int kEffectsTopLine = 18;
// Waveforms.
constexpr int kCueLabelOutline = 0;
constexpr int kWave = 7;         // columns without beat information
constexpr int kWaveWarning = 8;  // the same, the play head and the centre line near the end
constexpr int kWarningBeatTick = 9;
constexpr int kLoopWave = 10;    // columns inside the loop (in the preview: inside the view window)
constexpr int kCentreLine = 11;
constexpr int kPlayHead = 12;
constexpr int kCueMarker = 13;
constexpr int kBeatTick = 14;    // drawn in the deck's colour
} // namespace DJPen

namespace DJFont {
constexpr int kLabel = 1;        // cue numbers, text boxes, the drag label, loop lengths
constexpr int kText = 3;         // the deck's information strip, the preview's load hint
constexpr int kInfoLetter = 5;   // the deck's letter
constexpr int kWaveMessage = 6;  // "Converting ..."
constexpr int kSampleTitle = 7;
constexpr int kSliderScale = 11;
} // namespace DJFont
