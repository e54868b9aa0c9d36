#pragma once
// Keyboard and mouse codes in the form the program's event handlers take
// them: virtual-key codes (KeyCode), the Shift argument (1 Shift, 2 Ctrl,
// 4 Alt), mouse buttons (1 left, 2 right, 4 middle) and the typed character
// (KeyAscii, 0 when the key types none).
#include <Qt>

#include <functional>

class QKeyEvent;
class QLineEdit;

namespace ctl {

namespace vbKey {
constexpr short Back = 8, Tab = 9, Clear = 12, Return = 13, Shift = 16, Control = 17, Menu = 18,
                Pause = 19, Capital = 20, Escape = 27, Space = 32, PageUp = 33, PageDown = 34,
                End = 35, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40, Insert = 45,
                Delete = 46, Numpad0 = 96, Multiply = 106, Add = 107, Subtract = 109,
                Decimal = 110, Divide = 111, F1 = 112, F2 = 113, F3 = 114, F4 = 115, F5 = 116,
                F6 = 117, F7 = 118, F8 = 119, F9 = 120, F10 = 121, F11 = 122, F12 = 123;
} // namespace vbKey

short vbKeyCode(const QKeyEvent &e);
short vbShift(Qt::KeyboardModifiers m);
short vbButton(Qt::MouseButtons b);
short vbKeyAscii(const QKeyEvent &e);

// The KeyPress step of a form's text box: the character the key types goes
// through the form's filter; a changed character is typed instead and 0
// drops it. True when the filter changed it (the box must not see the key).
bool FiltraCaracter(const QKeyEvent &e, QLineEdit *caja, const std::function<void(int &)> &filtro);

} // namespace ctl
