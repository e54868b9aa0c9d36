/*
 * Translates key codes between Qt and VB in both directions and packs Qt's modifier flags into
 * VB's shift mask. Digits, letters and function keys are converted by their offset within a run of
 * consecutive codes; the remaining keys go through one table, scanned from the top. Both
 * directions share that table, so where two Qt keys have the same VB code the earlier row decides
 * the way back.
 */
#include "platform/vb/Constants.h"

#include <array>
#include <utility>

namespace vb {

namespace {

// Keys whose codes are not a plain range.
constexpr std::array<std::pair<int, int>, 36> kKeys{{
    {Qt::Key_Backspace, vbKeyBack},     {Qt::Key_Tab, vbKeyTab},
    {Qt::Key_Backtab, vbKeyTab},        {Qt::Key_Clear, vbKeyClear},
    {Qt::Key_Return, vbKeyReturn},      {Qt::Key_Enter, vbKeyReturn},
    {Qt::Key_Shift, vbKeyShift},        {Qt::Key_Control, vbKeyControl},
    {Qt::Key_Alt, vbKeyMenu},           {Qt::Key_Pause, vbKeyPause},
    {Qt::Key_CapsLock, vbKeyCapital},   {Qt::Key_Escape, vbKeyEscape},
    {Qt::Key_Space, vbKeySpace},        {Qt::Key_PageUp, vbKeyPageUp},
    {Qt::Key_PageDown, vbKeyPageDown},  {Qt::Key_End, vbKeyEnd},
    {Qt::Key_Home, vbKeyHome},          {Qt::Key_Left, vbKeyLeft},
    {Qt::Key_Up, vbKeyUp},              {Qt::Key_Right, vbKeyRight},
    {Qt::Key_Down, vbKeyDown},          {Qt::Key_Select, vbKeySelect},
    {Qt::Key_Print, vbKeyPrint},        {Qt::Key_Execute, vbKeyExecute},
    {Qt::Key_SysReq, vbKeySnapshot},    {Qt::Key_Insert, vbKeyInsert},
    {Qt::Key_Delete, vbKeyDelete},      {Qt::Key_Help, vbKeyHelp},
    {Qt::Key_NumLock, vbKeyNumlock},    {Qt::Key_ScrollLock, vbKeyScrollLock},
    {Qt::Key_Asterisk, vbKeyMultiply},  {Qt::Key_Plus, vbKeyAdd},
    {Qt::Key_Minus, vbKeySubtract},     {Qt::Key_Slash, vbKeyDivide},
    {Qt::Key_Period, vbKeyDecimal},     {Qt::Key_Comma, vbKeySeparator},
}};

} // namespace

int KeyCodeFromQt(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // The keypad flag picks the base: 5 on the main row is vbKey0 + 5, on the keypad vbKeyNumpad0
    // + 5.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return keypad ? vbKeyNumpad0 + (qtKey - Qt::Key_0) : vbKey0 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return vbKeyA + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F16)
        return vbKeyF1 + (qtKey - Qt::Key_F1);
    // Off the keypad these characters have no virtual key of their own.
    if (!keypad && (qtKey == Qt::Key_Asterisk || qtKey == Qt::Key_Plus || qtKey == Qt::Key_Minus ||
                    qtKey == Qt::Key_Slash || qtKey == Qt::Key_Period || qtKey == Qt::Key_Comma))
        return 0;
    for (const auto &[qt, code] : kKeys) {
        if (qt == qtKey)
            return code;
    }
    // 0 stands for a key with no VB code, F17 for example.
    return 0;
}

// The way back loses the keypad: vbKeyNumpad5 and vbKey5 both give Key_5.
int QtKeyFromKeyCode(int keyCode)
{
    if (keyCode >= vbKey0 && keyCode <= vbKey9)
        return Qt::Key_0 + (keyCode - vbKey0);
    if (keyCode >= vbKeyNumpad0 && keyCode <= vbKeyNumpad9)
        return Qt::Key_0 + (keyCode - vbKeyNumpad0);
    if (keyCode >= vbKeyA && keyCode <= vbKeyZ)
        return Qt::Key_A + (keyCode - vbKeyA);
    if (keyCode >= vbKeyF1 && keyCode <= vbKeyF16)
        return Qt::Key_F1 + (keyCode - vbKeyF1);
    // The first matching row wins, so vbKeyTab gives Key_Tab, not Key_Backtab, and vbKeyReturn
    // gives Key_Return, not Key_Enter.
    for (const auto &[qt, code] : kKeys) {
        if (code == keyCode)
            return qt;
    }
    return Qt::Key_unknown;
}

// Each held modifier adds its own bit; the others, such as keypad and Meta, are ignored.
int ShiftFromQt(Qt::KeyboardModifiers modifiers)
{
    int shift = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        shift |= vbShiftMask;
    if (modifiers.testFlag(Qt::ControlModifier))
        shift |= vbCtrlMask;
    if (modifiers.testFlag(Qt::AltModifier))
        shift |= vbAltMask;
    return shift;
}

} // namespace vb
