#pragma once
// The command ids and inter-window messages of the main window by name: its
// menus, the key and MIDI command lists, the built-in controller maps and the
// child panels send these, and the window dispatches them. The values are
// stored in user files (key and MIDI maps) and sent by panels, so they never
// change. The video panel's own ids are in VideoCommand (dj/ui), which the
// window's table takes in beside this one.

struct CommandId {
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
    // A per-deck command has six ids in a row, deck A's first and B's next;
    // the last four belong to decks this window does not have, and the MIDI
    // processor treats the whole run alike. The beat-loop ids repeat per deck
    // fifteen apart.
    static constexpr int kDeckSlots = 6;
    static constexpr int kDeckLoopIdStride = 15;

    // ---- MIDI controls: sliders, knobs and jog wheels only a controller sends
    static constexpr int kCmdMasterVolumeSlider = 1592, kCmdHeadphoneVolumeSlider = 1593;
    static constexpr int kCmdVolumeSliderA = 1594, kCmdVolumeSliderB = 1595;
    static constexpr int kCmdCrossfadeSlider = 1600;
    static constexpr int kCmdPitchSliderA = 1601, kCmdPitchSliderB = 1602;
    static constexpr int kCmdDragWaveformA = 1607, kCmdDragWaveformB = 1608;
    // Five equaliser bands, low to high, deck A then deck B within a band:
    // the knobs, then the kills.
    static constexpr int kEqBands = 5;
    static constexpr int kCmdEqLowA = 1609, kCmdEqLowB = 1610, kCmdEqLowMidA = 1611, kCmdEqLowMidB = 1612;
    static constexpr int kCmdEqMidA = 1613, kCmdEqMidB = 1614, kCmdEqHighMidA = 1615, kCmdEqHighMidB = 1616;
    static constexpr int kCmdEqHighA = 1617, kCmdEqHighB = 1618;
    static constexpr int kCmdKillEqLowA = 1619, kCmdKillEqLowB = 1620, kCmdKillEqLowMidA = 1621,
                         kCmdKillEqLowMidB = 1622;
    static constexpr int kCmdKillEqMidA = 1623, kCmdKillEqMidB = 1624, kCmdKillEqHighMidA = 1625,
                         kCmdKillEqHighMidB = 1626;
    static constexpr int kCmdKillEqHighA = 1627, kCmdKillEqHighB = 1628;
    static constexpr int kCmdBendPlusA = 1629, kCmdBendPlusB = 1630;
    static constexpr int kCmdBendMinusA = 1635, kCmdBendMinusB = 1636;
    static constexpr int kCmdStartScratchingA = 1647, kCmdStartScratchingB = 1648;
    static constexpr int kCmdStopScratchingA = 1653, kCmdStopScratchingB = 1654;
    static constexpr int kCmdToggleScratchingA = 1659, kCmdToggleScratchingB = 1660;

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
    // The info bar's close box.
    static constexpr int kCmdHideInfoBarMessage = 1717;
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
    // The Help menu's links to pages, one id each (LHelpLinks).
    static constexpr int kFirstHelpLink = 9021, kLastHelpLink = 9039;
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

// Every command id above once, as runs of consecutive ids (a single id is a
// run of one). kRefreshControls shares kCmdEffectsChanged's id and is not
// listed again. Tables of commands take their ids from here only.
struct CommandRun {
    int first, count;
};
inline constexpr CommandRun kCommandRuns[] = {
    { CommandId::kCmdResetEqA, 1 }, { CommandId::kCmdResetEqB, 1 },
    { CommandId::kCmdLoopTrackA, 1 }, { CommandId::kCmdLoopTrackB, 1 },
    { CommandId::kCmdIncreaseBeatLoopA, 1 }, { CommandId::kCmdIncreaseBeatLoopB, 1 },
    { CommandId::kCmdDecreaseBeatLoopA, 1 }, { CommandId::kCmdDecreaseBeatLoopB, 1 },
    { CommandId::kCmdPlayPauseA, 1 }, { CommandId::kCmdPlayPauseB, 1 },
    { CommandId::kFirstDeckCueA, CommandId::kCuePoints }, { CommandId::kFirstDeckCueB, CommandId::kCuePoints },
    { CommandId::kFirstCueBeatLoopA, CommandId::kCuePoints }, { CommandId::kFirstCueBeatLoopB, CommandId::kCuePoints },
    { CommandId::kFirstLoopLengthA, CommandId::kLoopLengths },
    { CommandId::kFirstLoopLengthB, CommandId::kLoopLengths },
    { CommandId::kCmdCueLockA, 1 }, { CommandId::kCmdCueLockB, 1 },
    { CommandId::kSyncToA, 1 }, { CommandId::kSyncToB, 1 },
    { CommandId::kCmdHeadphonesA, 1 }, { CommandId::kCmdHeadphonesB, 1 },
    { CommandId::kCmdJumpToStartA, 1 }, { CommandId::kCmdJumpToStartB, 1 },
    { CommandId::kCmdEditDeckBpmA, 1 }, { CommandId::kCmdEditDeckBpmB, 1 },
    { CommandId::kCmdResetDeckA, 1 }, { CommandId::kCmdResetDeckB, 1 },
    { CommandId::kCmdClearDeckA, 1 }, { CommandId::kCmdClearDeckB, 1 },
    { CommandId::kCmdFreeStyleA, 1 }, { CommandId::kCmdFreeStyleB, 1 },
    { CommandId::kCmdVinylA, 1 }, { CommandId::kCmdVinylB, 1 },
    { CommandId::kCmdStereoPanA, 1 }, { CommandId::kCmdStereoPanB, 1 },
    { CommandId::kCmdEditStereoPanA, 1 }, { CommandId::kCmdEditStereoPanB, 1 },
    { CommandId::kCmdSaveLoopA, 1 }, { CommandId::kCmdSaveLoopB, 1 },
    { CommandId::kCmdVolumeUpA, 1 }, { CommandId::kCmdVolumeUpB, 1 },
    { CommandId::kCmdVolumeDownA, 1 }, { CommandId::kCmdVolumeDownB, 1 },
    { CommandId::kCmdPitchLockA, 1 }, { CommandId::kCmdPitchLockB, 1 },
    { CommandId::kCmdScratchModeA, 1 }, { CommandId::kCmdScratchModeB, 1 },
    { CommandId::kCmdMasterVolumeSlider, 1 }, { CommandId::kCmdHeadphoneVolumeSlider, 1 },
    { CommandId::kCmdVolumeSliderA, 1 }, { CommandId::kCmdVolumeSliderB, 1 },
    { CommandId::kCmdCrossfadeSlider, 1 },
    { CommandId::kCmdPitchSliderA, 1 }, { CommandId::kCmdPitchSliderB, 1 },
    { CommandId::kCmdDragWaveformA, 1 }, { CommandId::kCmdDragWaveformB, 1 },
    { CommandId::kCmdEqLowA, 1 }, { CommandId::kCmdEqLowB, 1 },
    { CommandId::kCmdEqLowMidA, 1 }, { CommandId::kCmdEqLowMidB, 1 },
    { CommandId::kCmdEqMidA, 1 }, { CommandId::kCmdEqMidB, 1 },
    { CommandId::kCmdEqHighMidA, 1 }, { CommandId::kCmdEqHighMidB, 1 },
    { CommandId::kCmdEqHighA, 1 }, { CommandId::kCmdEqHighB, 1 },
    { CommandId::kCmdKillEqLowA, 1 }, { CommandId::kCmdKillEqLowB, 1 },
    { CommandId::kCmdKillEqLowMidA, 1 }, { CommandId::kCmdKillEqLowMidB, 1 },
    { CommandId::kCmdKillEqMidA, 1 }, { CommandId::kCmdKillEqMidB, 1 },
    { CommandId::kCmdKillEqHighMidA, 1 }, { CommandId::kCmdKillEqHighMidB, 1 },
    { CommandId::kCmdKillEqHighA, 1 }, { CommandId::kCmdKillEqHighB, 1 },
    { CommandId::kCmdBendPlusA, 1 }, { CommandId::kCmdBendPlusB, 1 },
    { CommandId::kCmdBendMinusA, 1 }, { CommandId::kCmdBendMinusB, 1 },
    { CommandId::kCmdStartScratchingA, 1 }, { CommandId::kCmdStartScratchingB, 1 },
    { CommandId::kCmdStopScratchingA, 1 }, { CommandId::kCmdStopScratchingB, 1 },
    { CommandId::kCmdToggleScratchingA, 1 }, { CommandId::kCmdToggleScratchingB, 1 },
    { CommandId::kCmdMasterEffects, 1 }, { CommandId::kAutoPlay, 1 }, { CommandId::kShuffle, 1 },
    { CommandId::kSafeLiveMode, 1 }, { CommandId::kSkipPlayingTrack, 1 },
    { CommandId::kCmdRecord, 1 }, { CommandId::kCmdMicrophone, 1 },
    { CommandId::kCmdMasterVolumeUp, 1 }, { CommandId::kCmdMasterVolumeDown, 1 },
    { CommandId::kCmdHeadphoneVolumeUp, 1 }, { CommandId::kCmdHeadphoneVolumeDown, 1 },
    { CommandId::kCmdCrossfadeLeftStep, 1 }, { CommandId::kCmdCrossfadeRightStep, 1 },
    { CommandId::kCmdCrossfadeLeftAuto, 1 }, { CommandId::kCmdCrossfadeRightAuto, 1 },
    { CommandId::kCmdCrossfadeLeftFull, 1 }, { CommandId::kCmdCrossfadeRightFull, 1 },
    { CommandId::kCmdCrossfadeCentre, 1 },
    { CommandId::kCmdAutoplayTip, 1 }, { CommandId::kOpenRecordingFolder, 1 },
    { CommandId::kCmdAddMusicFiles, 1 }, { CommandId::kCmdAddMusicFolder, 1 }, { CommandId::kCmdImportCD, 1 },
    { CommandId::kCmdAddPlaylist, 1 }, { CommandId::kCmdRemoveFiles, 1 }, { CommandId::kCmdClearFiles, 1 },
    { CommandId::kCmdExportLibrary, 1 }, { CommandId::kAddToDeckA, 1 }, { CommandId::kAddToDeckB, 1 },
    { CommandId::kAddToFreestDeck, 1 }, { CommandId::kCmdEditSelectedTrackBpm, 1 },
    { CommandId::kCmdEditComment, 1 }, { CommandId::kCmdEditPlayCount, 1 }, { CommandId::kContextMenu, 1 },
    { CommandId::kCmdEditWithTovik, 1 }, { CommandId::kCmdOpenTrackLocation, 1 },
    { CommandId::kCmdImportITunes, 1 }, { CommandId::kCmdScanTracksBpm, 1 },
    { CommandId::kCmdResetTracksBpm, 1 }, { CommandId::kCmdValidatePlaylist, 1 },
    { CommandId::kCmdSetTrackFilePaths, 1 }, { CommandId::kCmdCacheTracks, 1 },
    { CommandId::kCmdFeedToDeckA, 1 }, { CommandId::kCmdFeedToDeckB, 1 }, { CommandId::kCmdFeedToNone, 1 },
    { CommandId::kCmdStartBackgroundUpdate, 1 }, { CommandId::kCmdStopBackgroundUpdate, 1 },
    { CommandId::kCmdAddSamples, 1 }, { CommandId::kCmdClearSamples, 1 }, { CommandId::kCmdAddSampleFolder, 1 },
    { CommandId::kCmdImportSampleList, 1 }, { CommandId::kCmdDownloadSamples, 1 },
    { CommandId::kCmdExportSampleList, 1 }, { CommandId::kCmdRemoveSamples, 1 },
    { CommandId::kCmdEditSampleBpm, 1 }, { CommandId::kCmdEditSampleWithTovik, 1 },
    { CommandId::kCmdMoveSampleToTop, 1 },
    { CommandId::kFirstPlaySample, CommandId::kSamplePads }, { CommandId::kFirstStopSample, CommandId::kSamplePads },
    { CommandId::kFirstTogglePlaySample, CommandId::kSamplePads },
    { CommandId::kCmdAddDeckEffect, 1 }, { CommandId::kCmdRemoveDeckEffect, 1 },
    { CommandId::kCmdRefreshAvailableEffects, 1 }, { CommandId::kCmdClearDeckEffects, 1 },
    { CommandId::kCmdExportEffectChain, 1 }, { CommandId::kCmdImportEffectChain, 1 },
    { CommandId::kCmdCloseMasterEffects, 1 }, { CommandId::kCmdAddMasterEffect, 1 },
    { CommandId::kCmdRemoveMasterEffect, 1 }, { CommandId::kCmdClearMasterEffects, 1 },
    { CommandId::kCmdEffectsChanged, 1 },
    { CommandId::kCmdUndockLibrary, 1 }, { CommandId::kCmdDockLibrary, 1 },
    { CommandId::kCmdUndockSamples, 1 }, { CommandId::kCmdDockSamples, 1 },
    { CommandId::kCmdUndockEffects, 1 }, { CommandId::kCmdDockEffects, 1 },
    { CommandId::kCmdTabChanged, 1 }, { CommandId::kCmdTabContextMenu, 1 },
    { CommandId::kCmdSelectLibraryTab, 1 }, { CommandId::kCmdSelectSamplesTab, 1 },
    { CommandId::kCmdSelectEffectsTab, 1 }, { CommandId::kCmdSelectVideoTab, 1 },
    { CommandId::kCmdHideInfoBarMessage, 1 }, { CommandId::kRunTovik, 1 },
    { CommandId::kCmdRunMarrow, 1 }, { CommandId::kCmdRunSayleRecorder, 1 }, { CommandId::kCmdRunQuillet, 1 },
    { CommandId::kCmdRunBrannock, 1 }, { CommandId::kCmdRunFerrule, 1 }, { CommandId::kPreferences, 1 },
    { CommandId::kCmdShowWelcome, 1 }, { CommandId::kCmdRawAudioFormat, 1 }, { CommandId::kCmdHelpIndex, 1 },
    { CommandId::kFirstHelpLink, CommandId::kLastHelpLink - CommandId::kFirstHelpLink + 1 },
    { CommandId::kCmdProductHomePage, 1 }, { CommandId::kCmdSupportPage, 1 }, { CommandId::kCmdMakerHomePage, 1 },
    { CommandId::kCmdCheckForNewVersion, 1 }, { CommandId::kCmdEditTrackBPM, 1 }, { CommandId::kCmdAboutBox, 1 },
    { CommandId::kCmdSoftwareSuite, 1 }, { CommandId::kCmdInstallRelatedTools, 1 },
};

constexpr bool IsNamedCommand(int id)
{
    for (const CommandRun& run : kCommandRuns)
        if (id >= run.first && id < run.first + run.count)
            return true;
    return false;
}

// Every message id above once.
inline constexpr int kMessageIds[] = {
    CommandId::kMessageDeckUnloaded, CommandId::kMessageCueMoved, CommandId::kMessageEditDeckBpm,
    CommandId::kMessageCrossfader, CommandId::kMessageStopConverting, CommandId::kMessageRefreshControls,
    CommandId::kMessageSyncTime, CommandId::kMessageApplyPan, CommandId::kMessageMidiEvent,
    CommandId::kMessageResetSyncDisplay, CommandId::kMessageCuePause, CommandId::kMessageHeadphonesShared,
    CommandId::kMessageTrackComment, CommandId::kMessageCountPlay, CommandId::kMessageRecord,
    CommandId::kMessageSeekDeck, CommandId::kMessagePlaySample, CommandId::kMessageStopSample,
    CommandId::kMessageSampleVolume, CommandId::kMessageSampleLoop, CommandId::kMessageAddSamples,
    CommandId::kMessageRemoveSamples, CommandId::kMessageSamplesRemoved, CommandId::kMessageClearSamples,
    CommandId::kMessageSampleSync, CommandId::kMessageSampleSelection, CommandId::kMessageSampleSearchChanged,
    CommandId::kMessageSamplePitch, CommandId::kMessageResetDeck, CommandId::kMessageMasterEffectsClosed,
    CommandId::kMessageSafeModeRefused, CommandId::kMessageSafeLivePlay, CommandId::kMessageTrackPlayCount,
    CommandId::kMessageMoveLibraryRows, CommandId::kMessageFeedTo, CommandId::kMessageEditState,
    CommandId::kMessageFilesDroppedOnLibrary, CommandId::kMessageTrackDragStart, CommandId::kMessageTrackDragMove,
    CommandId::kMessageTrackDragEnd, CommandId::kMessageLibrarySearchChanged, CommandId::kMessageDownloadSamples,
    CommandId::kMessageDeckTime, CommandId::kMessageEditPan, CommandId::kMessageTutorial,
    CommandId::kMessageDeckFailed, CommandId::kMessageFilesDroppedOnSamples, CommandId::kMessageSafeLiveJump,
    CommandId::kMessageSafeLiveGuard, CommandId::kMessageSaveAllCuePoints, CommandId::kMessageAddTrackToDeck,
    CommandId::kMessageLibrarySortCompleted, CommandId::kMessageEnableDeckTiming, CommandId::kMessageClearDeck,
    CommandId::kMessageBeatMode, CommandId::kMessageScratchStart, CommandId::kMessageScratchEnd,
    CommandId::kMessageRefusedAutoPlay, CommandId::kMessagePlayDeck, CommandId::kMessagePauseDeck,
    CommandId::kMessageScratch, CommandId::kMessagePitch, CommandId::kMessagePitchBend, CommandId::kMessageSync,
    CommandId::kMessageUnsync, CommandId::kMessagePitchLock, CommandId::kMessageSetCrossfader,
    CommandId::kMessageCue, CommandId::kMessageClearCue, CommandId::kMessageApplyBeatLoop,
    CommandId::kMessageClearBeatLoop, CommandId::kMessageEqualiserChanged, CommandId::kMessageLoopLengthChanged,
    CommandId::kMessageToggleCueLock, CommandId::kMessageCueCleared, CommandId::kMessageMicrophone,
    CommandId::kMessageVinylMode, CommandId::kMessageSaveLoop,
};
