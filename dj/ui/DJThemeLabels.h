#pragma once
// Theme labels by what they paint: the numbers DJTheme's GetColour,
// GetBrush, GetPen and GetFont take (Cn, Bn, Pn, Fn), named for the views
// that draw with them.

namespace DJColour {
constexpr int kWaveMessageText = 35;                  // "Converting ..." and the load hint
constexpr int kWaveTextBoxText = 36;                  // "Auto Play mode on", "Master"
constexpr int kWaveBeatStart = 67, kWaveBeatEnd = 68; // beat colouring; the grid lines take the start
constexpr int kWarningWaveBeatStart = 69, kWarningWaveBeatEnd = 70;
constexpr int kLoopWaveBeatStart = 74, kLoopWaveBeatEnd = 75;
constexpr int kDragLabelText = 80;
} // namespace DJColour

namespace DJBrush {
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
constexpr int kWaveLabel = 1;    // cue numbers, text boxes, the drag label
constexpr int kPreviewHint = 3;
constexpr int kWaveMessage = 6;  // "Converting ..."
} // namespace DJFont
