#include "platform/controls/FormularioDiferido.h"

#include "platform/controls/VbKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace ctl {

bool PasaTecla(const QKeyEvent &k, QLineEdit *caja, const PuenteTeclas &p)
{
    const short codigo = vbKeyCode(k);
    const short shift = vbShift(k.modifiers());
    p.formulario(codigo, shift);
    if (p.cerrado() || codigo == vbKey::Escape)
        return true;
    if (!caja)
        return false;
    p.cajaKeyDown(codigo, shift);
    if (p.cerrado())
        return true;
    return FiltraCaracter(k, caja, p.cajaKeyPress);
}

void CentraSobreActiva(QWidget &formulario)
{
    if (QWidget *dueno = QApplication::activeWindow(); dueno && dueno != &formulario)
        formulario.move(dueno->frameGeometry().center() - QPoint(formulario.width() / 2, formulario.height() / 2));
}

} // namespace ctl
