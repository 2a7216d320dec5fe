#pragma once
// The main window's command ids and inter-window messages, one table: its
// menus, keys, MIDI map and child panels send these, and MainDialog (which
// derives from the table) dispatches them by name. The values are stored in
// user files (key and MIDI maps) and sent by panels, so they never change.

#include "InfoBarQueue.h"

#include "VVideoCommandIds.h"

struct MainCommand : VideoCommand {
    // ---- deck commands, deck A and deck B
    static constexpr int kCmdResetEqA = 1185, kCmdResetEqB = 1186;
    static constexpr int kCmdLoopTrackA = 1218, kCmdLoopTrackB = 1233;
    static constexpr int kCmdIncreaseBeatLoopA = 1219, kCmdIncreaseBeatLoopB = 1234;
    static constexpr int kCmdDecreaseBeatLoopA = 1220, kCmdDecreaseBeatLoopB = 1235;
    static constexpr int kCmdPlayPauseA = 1433, kCmdPlayPauseB = 1434;
    // Eight cue points, eight beat loops on them and twelve loop lengths each.
    static constexpr int kCuePoints = 8;
    static constexpr int kFirstDeckCueA = 1439, kFirstDeckCueB = 1447;
    static constexpr int kFirstCueBeatLoopA = 1455, kFirstCueBeatLoopB = 1463;
    static constexpr int kFirstLoopLengthA = 1471, kFirstLoopLengthB = 1483;
    static constexpr int kLoopLengths = 12;
    static constexpr int kCmdCueLockA = 1495, kCmdCueLockB = 1496;
    static constexpr int kSyncToA = 1497, kSyncToB = 1498;
    static constexpr int kCmdHeadphonesA = 1503, kCmdHeadphonesB = 1504;
    static constexpr int kCmdJumpToStartA = 1509, kCmdJumpToStartB = 1510;
    static constexpr int kCmdEditDeckBpmA = 1515, kCmdEditDeckBpmB = 1516;
    static constexpr int kCmdResetDeckA = 1521, kCmdResetDeckB = 1522;
    static constexpr int kCmdClearDeckA = 1527, kCmdClearDeckB = 1528;
    static constexpr int kCmdFreeStyleA = 1533, kCmdFreeStyleB = 1534;
    static constexpr int kCmdVinylA = 1539, kCmdVinylB = 1540;
    static constexpr int kCmdStereoPanA = 1545, kCmdStereoPanB = 1546;
    static constexpr int kCmdEditStereoPanA = 1551, kCmdEditStereoPanB = 1552;
    static constexpr int kCmdSaveLoopA = 1557, kCmdSaveLoopB = 1558;
    static constexpr int kCmdVolumeUpA = 1570, kCmdVolumeUpB = 1571;
    static constexpr int kCmdVolumeDownA = 1576, kCmdVolumeDownB = 1577;
    static constexpr int kCmdPitchLockA = 1586, kCmdPitchLockB = 1587;
    static constexpr int kCmdScratchModeA = 1641, kCmdScratchModeB = 1642;

    // ---- console
    static constexpr int kCmdMasterEffects = 1369;
    static constexpr int kAutoPlay = 1370, kShuffle = 1373, kSafeLiveMode = 1376, kSkipPlayingTrack = 1873;
    static constexpr int kCmdRecord = 1374, kCmdMicrophone = 1375;
    static constexpr int kCmdMasterVolumeUp = 1582, kCmdMasterVolumeDown = 1583;
    static constexpr int kCmdHeadphoneVolumeUp = 1584, kCmdHeadphoneVolumeDown = 1585;
    static constexpr int kCmdCrossfadeLeftStep = 1563, kCmdCrossfadeRightStep = 1564;
    static constexpr int kCmdCrossfadeLeftAuto = 1565, kCmdCrossfadeRightAuto = 1566;
    static constexpr int kCmdCrossfadeLeftFull = 1567, kCmdCrossfadeRightFull = 1568, kCmdCrossfadeCentre = 1569;
    // The console's Strict/FreeStyle button while autoplay runs: a tip only.
    static constexpr int kCmdAutoplayTip = 1748;
    static constexpr int kOpenRecordingFolder = 1410;

    // ---- audio library
    static constexpr int kCmdAddMusicFiles = 1397;
    static constexpr int kCmdAddMusicFolder = 1400;
    static constexpr int kCmdImportCD = 1402;
    static constexpr int kCmdAddPlaylist = 1403;
    static constexpr int kCmdRemoveFiles = 1406;
    static constexpr int kCmdClearFiles = 1407;
    static constexpr int kCmdExportLibrary = 1408;
    static constexpr int kAddToDeckA = 1411, kAddToDeckB = 1412, kAddToFreestDeck = 1422;
    static constexpr int kCmdEditSelectedTrackBpm = 1417;
    static constexpr int kCmdEditComment = 1418;
    static constexpr int kCmdEditPlayCount = 1419;
    static constexpr int kContextMenu = 1421;
    static constexpr int kCmdEditWithTovik = 1427;
    static constexpr int kCmdOpenTrackLocation = 1432;
    static constexpr int kCmdImportITunes = 1693;
    static constexpr int kCmdScanTracksBpm = 1746;
    static constexpr int kCmdResetTracksBpm = 1747;
    static constexpr int kCmdValidatePlaylist = 1862;
    static constexpr int kCmdSetTrackFilePaths = 1863;
    static constexpr int kCmdCacheTracks = 1866;
    static constexpr int kCmdFeedToDeckA = 1867, kCmdFeedToDeckB = 1868, kCmdFeedToNone = 1869;
    // The audio library's list asks for the background update while the
    // mouse is held in it.
    static constexpr int kCmdStartBackgroundUpdate = 1870;
    static constexpr int kCmdStopBackgroundUpdate = 1871;

    // ---- loops and samples; the pads' play, stop and play/stop toggle.
    static constexpr int kCmdAddSamples = 1398;
    static constexpr int kCmdClearSamples = 1399;
    static constexpr int kCmdAddSampleFolder = 1401;
    static constexpr int kCmdImportSampleList = 1404;
    static constexpr int kCmdDownloadSamples = 1405;
    static constexpr int kCmdExportSampleList = 1409;
    static constexpr int kCmdRemoveSamples = 1692;
    static constexpr int kCmdEditSampleBpm = 1804;
    static constexpr int kCmdEditSampleWithTovik = 1805;
    static constexpr int kCmdMoveSampleToTop = 1806;
    static constexpr int kSamplePads = 8;
    static constexpr int kFirstPlaySample = 1665, kFirstStopSample = 1673, kFirstTogglePlaySample = 1854;

    // ---- effect chains: the deck effect chain and the Master Effects window
    static constexpr int kCmdAddDeckEffect = 1697;
    static constexpr int kCmdRemoveDeckEffect = 1700;
    static constexpr int kCmdRefreshAvailableEffects = 1703;
    static constexpr int kCmdClearDeckEffects = 1706;
    static constexpr int kCmdExportEffectChain = 1709;
    static constexpr int kCmdImportEffectChain = 1712;
    static constexpr int kCmdCloseMasterEffects = 1808;
    static constexpr int kCmdAddMasterEffect = 1809;
    static constexpr int kCmdRemoveMasterEffect = 1810;
    static constexpr int kCmdClearMasterEffects = 1811;
    static constexpr int kCmdEffectsChanged = 1872;
    // Sent to the window itself: only the refresh of enabled states.
    static constexpr int kRefreshControls = 1872;

    // ---- floating windows. Each pair (undock, dock) toggles: the panel
    // floats when its window is hidden or was never opened, docks otherwise.
    static constexpr int kCmdUndockLibrary = 1681;
    static constexpr int kCmdDockLibrary = 1682;
    static constexpr int kCmdUndockSamples = 1683;
    static constexpr int kCmdDockSamples = 1684;
    static constexpr int kCmdUndockEffects = 1685;
    static constexpr int kCmdDockEffects = 1686;

    // ---- tabs, info bar and other programs
    static constexpr int kCmdTabChanged = 1424, kCmdTabContextMenu = 1425;
    static constexpr int kCmdSelectLibraryTab = 1850, kCmdSelectSamplesTab = 1851, kCmdSelectEffectsTab = 1852,
                         kCmdSelectVideoTab = 1853;
    static constexpr int kCmdHideInfoBarMessage = InfoBarQueue::kCloseCommand;
    static constexpr int kRunTovik = 1426;
    static constexpr int kCmdRunMarrow = 1428, kCmdRunSayleRecorder = 1429, kCmdRunQuillet = 1430;
    static constexpr int kCmdRunBrannock = 1802, kCmdRunFerrule = 1803;
    static constexpr int kPreferences = 1431;

    // ---- the application and Help menus
    static constexpr int kCmdShowWelcome = 9601;
    // File > Raw Audio Format...: how headerless files (".raw", ".snd") are
    // read; loading onto a deck never asks.
    static constexpr int kCmdRawAudioFormat = 9602;
    static constexpr int kCmdHelpIndex = 9020;
    // The Help menu's pages of the maker and the update check.
    static constexpr int kCmdProductHomePage = 3333;
    static constexpr int kCmdSupportPage = 3336;
    static constexpr int kCmdMakerHomePage = 3339;
    static constexpr int kCmdCheckForNewVersion = 9405;
    // File > Edit BPM of a Track...: a track's tempo and first beat, typed,
    // tapped or detected, stored as the user's values in the BPM database.
    static constexpr int kCmdEditTrackBPM = 9603;
    // Help > About Vorn: the About box (modeless, one per main window).
    static constexpr int kCmdAboutBox = 9406;
    // Help > Vorn Software Suite...: the maker's other programs and tasks.
    static constexpr int kCmdSoftwareSuite = 98;
    // Help > Install Related Tools...: offered while one of them is missing.
    static constexpr int kCmdInstallRelatedTools = 9002;

    // ---- inter-window messages from the decks, the console, the lists and
    // the panels (a is the deck, 0 or 1, unless noted; the video panel's are
    // in VideoCommand)
    static constexpr int kMessageDeckUnloaded = 1;
    static constexpr int kMessageCueMoved = 2;           // b: the cue point
    static constexpr int kMessageEditDeckBpm = 3;
    static constexpr int kMessageCrossfader = 4;         // a: the position
    static constexpr int kMessageStopConverting = 5;
    static constexpr int kMessageRefreshControls = 6;
    static constexpr int kMessageSyncTime = 8;           // b: the play time in ms
    static constexpr int kMessageApplyPan = 9;
    static constexpr int kMessageMidiEvent = 10;         // a: the command, b: the event
    static constexpr int kMessageResetSyncDisplay = 11;
    static constexpr int kMessageCuePause = 12;
    static constexpr int kMessageHeadphonesShared = 13;
    static constexpr int kMessageTrackComment = 14;      // a: the item, b: the text
    static constexpr int kMessageCountPlay = 16;
    static constexpr int kMessageRecord = 17;
    static constexpr int kMessageSeekDeck = 18;          // a: the position, b: the deck
    static constexpr int kMessagePlaySample = 19;        // a: the clip
    static constexpr int kMessageStopSample = 20;
    static constexpr int kMessageSampleVolume = 22;
    static constexpr int kMessageSampleLoop = 23;
    static constexpr int kMessageAddSamples = 24;
    static constexpr int kMessageRemoveSamples = 25;
    static constexpr int kMessageSamplesRemoved = 26;    // a: the removed clips
    static constexpr int kMessageClearSamples = 27;
    static constexpr int kMessageSampleSync = 28;
    static constexpr int kMessageSampleSelection = 29;
    static constexpr int kMessageSampleSearchChanged = 30;
    static constexpr int kMessageSamplePitch = 32;
    static constexpr int kMessageResetDeck = 34;
    static constexpr int kMessageMasterEffectsClosed = 35;
    static constexpr int kMessageSafeModeRefused = 36;
    static constexpr int kMessageSafeLivePlay = 37;
    static constexpr int kMessageTrackPlayCount = 38;    // a: the item, b: the text
    static constexpr int kMessageMoveLibraryRows = 39;
    static constexpr int kMessageFeedTo = 40;
    static constexpr int kMessageEditState = 41;         // a: 1 while no text field is edited
    static constexpr int kMessageFilesDroppedOnLibrary = 42;
    static constexpr int kMessageTrackDragStart = 43;
    static constexpr int kMessageTrackDragMove = 44;
    static constexpr int kMessageTrackDragEnd = 45;
    static constexpr int kMessageLibrarySearchChanged = 46;
    static constexpr int kMessageDownloadSamples = 47;
    static constexpr int kMessageDeckTime = 48;          // b: the play time in ms
    static constexpr int kMessageEditPan = 50;
    static constexpr int kMessageTutorial = 51;          // a: the tutorial event
    static constexpr int kMessageDeckFailed = 52;
    static constexpr int kMessageFilesDroppedOnSamples = 53;
    static constexpr int kMessageSafeLiveJump = 54;
    static constexpr int kMessageSafeLiveGuard = 55;
    static constexpr int kMessageSaveAllCuePoints = 58;
    static constexpr int kMessageAddTrackToDeck = 59;    // b: the item
    static constexpr int kMessageLibrarySortCompleted = 64;
    static constexpr int kMessageEnableDeckTiming = 69;  // b: on
    static constexpr int kMessageClearDeck = 81;
    static constexpr int kMessageBeatMode = 84;
    static constexpr int kMessageScratchStart = 85;
    static constexpr int kMessageScratchEnd = 86;
    static constexpr int kMessageRefusedAutoPlay = 87;
    static constexpr int kMessagePlayDeck = 88;
    static constexpr int kMessagePauseDeck = 89;
    static constexpr int kMessageScratch = 91;
    static constexpr int kMessagePitch = 92;
    static constexpr int kMessagePitchBend = 93;
    static constexpr int kMessageSync = 94;
    static constexpr int kMessageUnsync = 95;
    static constexpr int kMessagePitchLock = 96;
    static constexpr int kMessageSetCrossfader = 97;     // a: the position
    static constexpr int kMessageCue = 106;              // b: the cue point
    static constexpr int kMessageClearCue = 107;
    static constexpr int kMessageApplyBeatLoop = 108;
    static constexpr int kMessageClearBeatLoop = 109;
    static constexpr int kMessageEqualiserChanged = 110;
    static constexpr int kMessageLoopLengthChanged = 111;
    static constexpr int kMessageToggleCueLock = 112;
    static constexpr int kMessageCueCleared = 113;
    static constexpr int kMessageMicrophone = 115;
    static constexpr int kMessageVinylMode = 116;
    static constexpr int kMessageSaveLoop = 117;
};
