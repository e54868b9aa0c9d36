#pragma once
// The runtime's named constants: message-box styles and answers, key codes,
// shift masks, compare modes, colours and the control characters.
#include <QString>
#include <QtCore/qnamespace.h>

namespace vb {

// Message-box buttons.
constexpr int vbOKOnly = 0;
constexpr int vbOKCancel = 1;
constexpr int vbAbortRetryIgnore = 2;
constexpr int vbYesNoCancel = 3;
constexpr int vbYesNo = 4;
constexpr int vbRetryCancel = 5;
// Icons.
constexpr int vbCritical = 16;
constexpr int vbQuestion = 32;
constexpr int vbExclamation = 48;
constexpr int vbInformation = 64;
// Default button and modality flags.
constexpr int vbDefaultButton1 = 0;
constexpr int vbDefaultButton2 = 256;
constexpr int vbDefaultButton3 = 512;
constexpr int vbDefaultButton4 = 768;
constexpr int vbApplicationModal = 0;
constexpr int vbSystemModal = 4096;
constexpr int vbMsgBoxHelpButton = 16384;
constexpr int vbMsgBoxSetForeground = 65536;
constexpr int vbMsgBoxRight = 524288;
constexpr int vbMsgBoxRtlReading = 1048576;
// Masks to take a style apart.
constexpr int vbButtonsMask = 0x0F;
constexpr int vbIconMask = 0xF0;
constexpr int vbDefaultButtonMask = 0xF00;

// Message-box answers.
constexpr int vbOK = 1;
constexpr int vbCancel = 2;
constexpr int vbAbort = 3;
constexpr int vbRetry = 4;
constexpr int vbIgnore = 5;
constexpr int vbYes = 6;
constexpr int vbNo = 7;

// Compare modes of InStr, InStrRev, Replace, Split, StrComp.
constexpr int vbBinaryCompare = 0;
constexpr int vbTextCompare = 1;

// Key codes (KeyDown / KeyUp).
constexpr int vbKeyLButton = 1;
constexpr int vbKeyRButton = 2;
constexpr int vbKeyCancel = 3;
constexpr int vbKeyMButton = 4;
constexpr int vbKeyBack = 8;
constexpr int vbKeyTab = 9;
constexpr int vbKeyClear = 12;
constexpr int vbKeyReturn = 13;
constexpr int vbKeyShift = 16;
constexpr int vbKeyControl = 17;
constexpr int vbKeyMenu = 18;
constexpr int vbKeyPause = 19;
constexpr int vbKeyCapital = 20;
constexpr int vbKeyEscape = 27;
constexpr int vbKeySpace = 32;
constexpr int vbKeyPageUp = 33;
constexpr int vbKeyPageDown = 34;
constexpr int vbKeyEnd = 35;
constexpr int vbKeyHome = 36;
constexpr int vbKeyLeft = 37;
constexpr int vbKeyUp = 38;
constexpr int vbKeyRight = 39;
constexpr int vbKeyDown = 40;
constexpr int vbKeySelect = 41;
constexpr int vbKeyPrint = 42;
constexpr int vbKeyExecute = 43;
constexpr int vbKeySnapshot = 44;
constexpr int vbKeyInsert = 45;
constexpr int vbKeyDelete = 46;
constexpr int vbKeyHelp = 47;
constexpr int vbKey0 = 48, vbKey1 = 49, vbKey2 = 50, vbKey3 = 51, vbKey4 = 52;
constexpr int vbKey5 = 53, vbKey6 = 54, vbKey7 = 55, vbKey8 = 56, vbKey9 = 57;
constexpr int vbKeyA = 65, vbKeyB = 66, vbKeyC = 67, vbKeyD = 68, vbKeyE = 69, vbKeyF = 70;
constexpr int vbKeyG = 71, vbKeyH = 72, vbKeyI = 73, vbKeyJ = 74, vbKeyK = 75, vbKeyL = 76;
constexpr int vbKeyM = 77, vbKeyN = 78, vbKeyO = 79, vbKeyP = 80, vbKeyQ = 81, vbKeyR = 82;
constexpr int vbKeyS = 83, vbKeyT = 84, vbKeyU = 85, vbKeyV = 86, vbKeyW = 87, vbKeyX = 88;
constexpr int vbKeyY = 89, vbKeyZ = 90;
constexpr int vbKeyNumpad0 = 96, vbKeyNumpad1 = 97, vbKeyNumpad2 = 98, vbKeyNumpad3 = 99;
constexpr int vbKeyNumpad4 = 100, vbKeyNumpad5 = 101, vbKeyNumpad6 = 102, vbKeyNumpad7 = 103;
constexpr int vbKeyNumpad8 = 104, vbKeyNumpad9 = 105;
constexpr int vbKeyMultiply = 106;
constexpr int vbKeyAdd = 107;
constexpr int vbKeySeparator = 108;
constexpr int vbKeySubtract = 109;
constexpr int vbKeyDecimal = 110;
constexpr int vbKeyDivide = 111;
constexpr int vbKeyF1 = 112, vbKeyF2 = 113, vbKeyF3 = 114, vbKeyF4 = 115;
constexpr int vbKeyF5 = 116, vbKeyF6 = 117, vbKeyF7 = 118, vbKeyF8 = 119;
constexpr int vbKeyF9 = 120, vbKeyF10 = 121, vbKeyF11 = 122, vbKeyF12 = 123;
constexpr int vbKeyF13 = 124, vbKeyF14 = 125, vbKeyF15 = 126, vbKeyF16 = 127;
constexpr int vbKeyNumlock = 144;
constexpr int vbKeyScrollLock = 145;

// Shift argument of KeyDown / MouseDown.
constexpr int vbShiftMask = 1;
constexpr int vbCtrlMask = 2;
constexpr int vbAltMask = 4;
// Button argument of the mouse events.
constexpr int vbLeftButton = 1;
constexpr int vbRightButton = 2;
constexpr int vbMiddleButton = 4;

// Colours: BGR longs, red in the low byte.
constexpr long vbBlack = 0x000000;
constexpr long vbRed = 0x0000FF;
constexpr long vbGreen = 0x00FF00;
constexpr long vbYellow = 0x00FFFF;
constexpr long vbBlue = 0xFF0000;
constexpr long vbMagenta = 0xFF00FF;
constexpr long vbCyan = 0xFFFF00;
constexpr long vbWhite = 0xFFFFFF;
// System colours: the high bit set, the low byte the system colour index.
constexpr long vbScrollBars = 0x80000000L;
constexpr long vbDesktop = 0x80000001L;
constexpr long vbActiveTitleBar = 0x80000002L;
constexpr long vbInactiveTitleBar = 0x80000003L;
constexpr long vbMenuBar = 0x80000004L;
constexpr long vbWindowBackground = 0x80000005L;
constexpr long vbWindowFrame = 0x80000006L;
constexpr long vbMenuText = 0x80000007L;
constexpr long vbWindowText = 0x80000008L;
constexpr long vbTitleBarText = 0x80000009L;
constexpr long vbActiveBorder = 0x8000000AL;
constexpr long vbInactiveBorder = 0x8000000BL;
constexpr long vbApplicationWorkspace = 0x8000000CL;
constexpr long vbHighlight = 0x8000000DL;
constexpr long vbHighlightText = 0x8000000EL;
constexpr long vbButtonFace = 0x8000000FL;
constexpr long vbButtonShadow = 0x80000010L;
constexpr long vbGrayText = 0x80000011L;
constexpr long vbButtonText = 0x80000012L;
constexpr long vbInactiveCaptionText = 0x80000013L;
constexpr long vb3DHighlight = 0x80000014L;
constexpr long vb3DDKShadow = 0x80000015L;
constexpr long vb3DLight = 0x80000016L;
constexpr long vbInfoText = 0x80000017L;
constexpr long vbInfoBackground = 0x80000018L;

// Control characters.
inline const QString vbCr = QStringLiteral("\r");
inline const QString vbLf = QStringLiteral("\n");
inline const QString vbCrLf = QStringLiteral("\r\n");
inline const QString vbNewLine = QStringLiteral("\r\n");
inline const QString vbTab = QStringLiteral("\t");
inline const QString vbNullChar = QString(QChar(0));

// The VB key code of a Qt key (0 for a key VB has no code for). With the
// keypad modifier, digits and operators give the numeric-pad codes.
int KeyCodeFromQt(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The Qt key of a VB key code (Qt::Key_unknown when there is none).
int QtKeyFromKeyCode(int keyCode);
// The Shift argument (vbShiftMask | vbCtrlMask | vbAltMask) of Qt modifiers.
int ShiftFromQt(Qt::KeyboardModifiers modifiers);

} // namespace vb
