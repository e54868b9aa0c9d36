#pragma once
// What the edit forms share about their controls: the form loads on the
// first use of any of them (as the original loaded on first reference), and
// a key on one of its boxes goes through the form's key preview first, then
// the box's own KeyDown and KeyPress.
#include <QString>

#include <cstddef>
#include <functional>
#include <iterator>
#include <type_traits>

class QKeyEvent;
class QLineEdit;

namespace ctl {

// Runs a form's load once, on the first call; a call made while the load
// itself runs (a control asked for inside it) does not re-enter it.
class CargaAlUsar {
public:
    template <class Carga>
    void Asegura(Carga &&carga)
    {
        if (cargado_ || cargando_)
            return;
        cargando_ = true;
        carga();
        cargando_ = false;
        cargado_ = true;
    }
    bool cargado() const { return cargado_; }

private:
    bool cargado_ = false;
    bool cargando_ = false;
};

// One control of a form's array, or null for an index outside it.
template <class Arreglo>
auto ControlDe(const Arreglo &controles, int index) -> std::remove_cvref_t<decltype(controles[0])>
{
    return index >= 0 && std::size_t(index) < std::size(controles) ? controles[std::size_t(index)] : nullptr;
}

// A form's handlers for a key on its controls.
struct PuenteTeclas {
    std::function<void(short codigo, short shift)> formulario; // the key preview
    std::function<void(short codigo, short shift)> cajaKeyDown;
    std::function<void(int &ascii)> cajaKeyPress;
    std::function<bool()> cerrado; // a handler closed the form
};

// Passes a key press to the form's preview and, when it came to one of its
// boxes (caja not null), to the box's KeyDown and then its KeyPress, which
// may change or cancel the character. Escape is the form's own: the dialog
// does not take it again. True when the event is used up.
bool PasaTecla(const QKeyEvent &k, QLineEdit *caja, const PuenteTeclas &p);

} // namespace ctl
