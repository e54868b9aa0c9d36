#pragma once
// What the edit forms share about their controls: the form loads on the
// first use of any of them (as the original loaded on first reference), and
// a key on one of its boxes goes through the form's key preview first, then
// the box's own KeyDown and KeyPress.
#include "platform/ui/Interaction.h"

#include <QDialog>
#include <QPointer>
#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <type_traits>
#include <vector>

class QFocusEvent;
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

// A form's handlers for a key on its controls. A KeyDown handler that sets
// the code to 0 uses the key up; an empty handler is not called.
struct PuenteTeclas {
    std::function<void(short &codigo, short shift)> formulario; // the key preview
    std::function<void(short &codigo, short shift)> cajaKeyDown;
    std::function<void(int &ascii)> cajaKeyPress; // none: the box types the key itself
    std::function<bool()> cerrado;                // a handler closed the form
    bool escapeDelFormulario = true; // Escape ends with the preview (the dialog does not take it)
};

// Passes a key press to the form's preview and, when it came to one of its
// boxes (caja not null), to the box's KeyDown and then its KeyPress, which
// may change or cancel the character. True when the event is used up.
bool PasaTecla(const QKeyEvent &k, QLineEdit *caja, const PuenteTeclas &p);

// A form about to show: placed over the middle of the window that opens it.
void CentraSobreActiva(QWidget &formulario);

// A form of bound boxes (txtFields) that loads on its first use: shown,
// run modally or a control handed out through carga_. Until it is loaded,
// and once it is unloaded, events on its controls reach no handler; a key
// on it goes through PasaTecla, a focus change on a box to CambiaFoco.
class FormularioDiferido : public QDialog, public ui::ModalDialog {
    Q_OBJECT
public:
    bool Cargado() const { return carga_.cargado(); }
    // ui::ModalDialog: loaded, then run modally.
    void showModal() override;

protected:
    FormularioDiferido();

    virtual void Form_Load() = 0;
    virtual void Form_KeyDown(short KeyCode, short Shift) = 0;
    virtual void txtFields_KeyDown(int Index, short KeyCode, short Shift) = 0;
    virtual void txtFields_KeyPress(int Index, int &KeyAscii) = 0;
    // A focus event on box indice.
    virtual void CambiaFoco(int indice, const QFocusEvent &e) = 0;
    // A key on o the form settles before its preview: used up (true) or
    // left to the control (false); nothing for the usual road.
    virtual std::optional<bool> TeclaPrevia(QObject *o)
    {
        (void)o;
        return std::nullopt;
    }

    void Carga() { carga_(); }
    int IndiceCaja(QObject *o) const; // -1 when o is no box
    void showEvent(QShowEvent *e) override; // loaded, and placed over its opener
    bool eventFilter(QObject *o, QEvent *e) override;

    CargaAlUsar carga_{[this] { Form_Load(); }};
    bool descargado_ = false;
    // The last key previewed and where: a key a control leaves unused
    // travels on to its parents (a frame), which carry the preview too.
    const QEvent *teclaVista_ = nullptr;
    int teclaVistaKey_ = 0;
    quint64 teclaVistaHora_ = 0;
    QPointer<QObject> vistaEn_;
    std::vector<QLineEdit *> txtFields_; // by index; null where the form has no box
};

} // namespace ctl
