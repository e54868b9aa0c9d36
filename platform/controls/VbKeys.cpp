#include "platform/controls/VbKeys.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace ctl {

short vbKeyCode(const QKeyEvent &e)
{
    const int k = e.key();
    const bool pad = e.modifiers() & Qt::KeypadModifier;
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return short(pad ? vbKey::Numpad0 + (k - Qt::Key_0) : '0' + (k - Qt::Key_0));
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return short('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return short(vbKey::F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace: return vbKey::Back;
    case Qt::Key_Tab: case Qt::Key_Backtab: return vbKey::Tab;
    case Qt::Key_Clear: return vbKey::Clear;
    case Qt::Key_Return: case Qt::Key_Enter: return vbKey::Return;
    case Qt::Key_Shift: return vbKey::Shift;
    case Qt::Key_Control: return vbKey::Control;
    case Qt::Key_Alt: return vbKey::Menu;
    case Qt::Key_Pause: return vbKey::Pause;
    case Qt::Key_CapsLock: return vbKey::Capital;
    case Qt::Key_Escape: return vbKey::Escape;
    case Qt::Key_Space: return vbKey::Space;
    case Qt::Key_PageUp: return vbKey::PageUp;
    case Qt::Key_PageDown: return vbKey::PageDown;
    case Qt::Key_End: return vbKey::End;
    case Qt::Key_Home: return vbKey::Home;
    case Qt::Key_Left: return vbKey::Left;
    case Qt::Key_Up: return vbKey::Up;
    case Qt::Key_Right: return vbKey::Right;
    case Qt::Key_Down: return vbKey::Down;
    case Qt::Key_Insert: return vbKey::Insert;
    case Qt::Key_Delete: return vbKey::Delete;
    case Qt::Key_Asterisk: return pad ? vbKey::Multiply : 56;
    case Qt::Key_Plus: return pad ? vbKey::Add : 187;
    case Qt::Key_Minus: return pad ? vbKey::Subtract : 189;
    case Qt::Key_Period: return pad ? vbKey::Decimal : 190;
    case Qt::Key_Slash: return pad ? vbKey::Divide : 191;
    case Qt::Key_Semicolon: return 186;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Comma: return 188;
    case Qt::Key_QuoteLeft: return 192;
    case Qt::Key_BracketLeft: return 219;
    case Qt::Key_Backslash: return 220;
    case Qt::Key_BracketRight: return 221;
    case Qt::Key_Apostrophe: return 222;
    default: return 0;
    }
}

short vbShift(Qt::KeyboardModifiers m)
{
    short s = 0;
    if (m & Qt::ShiftModifier)
        s |= 1;
    if (m & Qt::ControlModifier)
        s |= 2;
    if (m & Qt::AltModifier)
        s |= 4;
    return s;
}

short vbButton(Qt::MouseButtons b)
{
    short s = 0;
    if (b & Qt::LeftButton)
        s |= 1;
    if (b & Qt::RightButton)
        s |= 2;
    if (b & Qt::MiddleButton)
        s |= 4;
    return s;
}

short vbKeyAscii(const QKeyEvent &e)
{
    // Enter, Escape and Backspace type their control characters; Tab moves
    // the focus instead. A character outside Latin-1 has no code page value
    // the program could compare against.
    switch (e.key()) {
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Backspace: return 8;
    default: break;
    }
    const QString t = e.text();
    if (t.size() != 1)
        return 0;
    const char16_t ch = t.at(0).unicode();
    if (ch < 32 && !(e.modifiers() & Qt::ControlModifier))
        return 0;
    return ch <= 0xFF ? short(ch) : short('?');
}

bool FiltraCaracter(const QKeyEvent &e, QLineEdit *caja, const std::function<void(int &)> &filtro)
{
    int ascii = vbKeyAscii(e);
    if (ascii == 0)
        return false;
    const int antes = ascii;
    filtro(ascii);
    if (ascii == antes)
        return false;
    if (ascii != 0)
        caja->insert(QString(QChar(ascii)));
    return true;
}

} // namespace ctl
