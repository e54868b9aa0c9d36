#pragma once
// What the edit forms share about their controls: the form loads on the
// first use of any of them (as the original loaded on first reference), and
// a key on one of its boxes goes through the form's key preview first, then
// the box's own KeyDown and KeyPress.
#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <type_traits>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace ctl {

// One control of a form's array, or null for an index outside it.
template <class Arreglo>
auto ControlDe(const Arreglo &controles, int index) -> std::remove_cvref_t<decltype(controles[0])>
{
    return index >= 0 && std::size_t(index) < std::size(controles) ? controles[std::size_t(index)] : nullptr;
}

// The control of the list with that name (case aside), or null.
template <class Control>
Control *PorNombre(std::initializer_list<Control *> controles, const QString &nombre)
{
    for (Control *c : controles)
        if (c->objectName().compare(nombre, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

// Runs a form's load once, on the first call or the first control handed
// out through it; a call made while the load itself runs (a control asked
// for inside it) does not re-enter it.
class CargaAlUsar {
public:
    explicit CargaAlUsar(std::function<void()> carga) : carga_(std::move(carga)) {}

    void operator()()
    {
        if (cargado_ || cargando_)
            return;
        cargando_ = true;
        carga_();
        cargando_ = false;
        cargado_ = true;
    }
    // The form loaded, then the control (or the array, or its element).
    template <class Control>
    Control *operator()(Control *control)
    {
        (*this)();
        return control;
    }
    template <class Arreglo>
    const Arreglo &operator()(const Arreglo &controles)
    {
        (*this)();
        return controles;
    }
    template <class Arreglo>
    auto operator()(const Arreglo &controles, int index)
    {
        (*this)();
        return ControlDe(controles, index);
    }

    bool cargado() const { return cargado_; }

private:
    std::function<void()> carga_;
    bool cargado_ = false;
    bool cargando_ = false;
};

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

// A form about to show: placed over the middle of the window that opens it.
void CentraSobreActiva(QWidget &formulario);

} // namespace ctl
