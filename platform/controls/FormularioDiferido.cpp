#include "platform/controls/FormularioDiferido.h"

#include "platform/controls/VbKeys.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace ctl {

bool PasaTecla(const QKeyEvent &k, QLineEdit *caja, const PuenteTeclas &p)
{
    const short tecla = vbKeyCode(k);
    const short shift = vbShift(k.modifiers());
    short codigo = tecla;
    // A key without a code (a letter such as "ñ") is not one a handler
    // cancelled: only a code it set to 0 uses the key up.
    const auto usada = [&] { return (p.cerrado && p.cerrado()) || (tecla != 0 && codigo == 0); };
    if (p.formulario)
        p.formulario(codigo, shift);
    if (usada() || (p.escapeDelFormulario && tecla == vbKey::Escape))
        return true;
    if (!caja)
        return false;
    if (p.cajaKeyDown)
        p.cajaKeyDown(codigo, shift);
    if (usada())
        return true;
    return p.cajaKeyPress && FiltraCaracter(k, caja, p.cajaKeyPress);
}

void CentraSobreActiva(QWidget &formulario)
{
    if (QWidget *dueno = QApplication::activeWindow(); dueno && dueno != &formulario)
        formulario.move(dueno->frameGeometry().center() - QPoint(formulario.width() / 2, formulario.height() / 2));
}

FormularioDiferido::FormularioDiferido() : QDialog(nullptr)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void FormularioDiferido::showModal()
{
    Carga();
    exec();
}

void FormularioDiferido::showEvent(QShowEvent *e)
{
    Carga();
    CentraSobreActiva(*this);
    QDialog::showEvent(e);
}

int FormularioDiferido::IndiceCaja(QObject *o) const
{
    for (std::size_t i = 0; i < txtFields_.size(); ++i)
        if (txtFields_[i] && txtFields_[i] == o)
            return int(i);
    return -1;
}

bool FormularioDiferido::eventFilter(QObject *o, QEvent *e)
{
    if (!carga_.cargado() || descargado_)
        return QDialog::eventFilter(o, e);
    const int indice = IndiceCaja(o);
    switch (e->type()) {
    case QEvent::KeyPress: {
        // Previewed once, where it was typed: run again on the frame around
        // that box, F2 saved twice. The same event (address, key and time)
        // reaching a parent of the control it was previewed on is the key
        // travelling on; a new key is typed into a control, never first
        // into the frame around the last one.
        const auto *k = static_cast<const QKeyEvent *>(e);
        auto *w = qobject_cast<QWidget *>(o);
        auto *visto = qobject_cast<QWidget *>(vistaEn_.data());
        if (e == teclaVista_ && k->key() == teclaVistaKey_ && k->timestamp() == teclaVistaHora_ && w && visto &&
            w != visto && w->isAncestorOf(visto))
            return QDialog::eventFilter(o, e);
        teclaVista_ = e;
        teclaVistaKey_ = k->key();
        teclaVistaHora_ = k->timestamp();
        vistaEn_ = o;
        if (const std::optional<bool> previa = TeclaPrevia(o))
            return *previa;
        // A handler may unload the form (Escape, a save that closes it).
        QPointer<FormularioDiferido> vivo(this);
        return PasaTecla(*static_cast<QKeyEvent *>(e), indice >= 0 ? txtFields_[std::size_t(indice)] : nullptr,
                         {[&](short &codigo, short shift) { Form_KeyDown(codigo, shift); },
                          [&](short &codigo, short shift) { txtFields_KeyDown(indice, codigo, shift); },
                          [&](int &ascii) { txtFields_KeyPress(indice, ascii); },
                          [&] { return !vivo || descargado_; }});
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (indice >= 0)
            CambiaFoco(indice, *static_cast<QFocusEvent *>(e));
        break;
    default:
        break;
    }
    return QDialog::eventFilter(o, e);
}

} // namespace ctl
