/*
 * Asks for the operator key in a masked modal dialog and builds the change of that key on top of
 * it. The buttons only record whether the answer was accepted and hide the dialog; Respuesta then
 * gives the typed text or an empty one according to that flag. PideClaveEnmascarada uses a new
 * dialog for each question, and CambiaClaveOperador asks twice through it before handing the key
 * to ClaveOperador::Establece.
 */
#include "replication/forms/frmClaveOperador.h"

#include "replication/ClaveOperador.h"

#include "platform/controls/Twips.h"
#include "platform/ui/qt/QtBackend.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmClaveOperador::frmClaveOperador(const QString &prompt, const QString &titulo)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmClaveOperador"));
    setWindowTitle(titulo);
    setFixedSize(ctl::Px(5400), ctl::Px(2100));

    lblPrompt = new QLabel(prompt, this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setGeometry(ctl::Twips(120, 120, 3900, 1200));
    lblPrompt->setWordWrap(true);
    lblPrompt->setTextFormat(Qt::PlainText); // the prompt shows a script's command as written
    lblPrompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    cmdAceptar = ctl::Boton(this, "cmdAceptar", QStringLiteral("Aceptar"), ctl::Twips(4140, 120, 1140, 375));
    cmdAceptar->setDefault(true);

    cmdCancelar = ctl::Boton(this, "cmdCancelar", QStringLiteral("Cancelar"), ctl::Twips(4140, 600, 1140, 375));

    txtClave = new QLineEdit(this);
    txtClave->setObjectName(QStringLiteral("txtClave"));
    txtClave->setGeometry(ctl::Twips(120, 1500, 5160, 375));
    txtClave->setEchoMode(QLineEdit::Password);
    // The key is neither copied out of the box nor offered by the input method.
    txtClave->setContextMenuPolicy(Qt::NoContextMenu);
    txtClave->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);

    setTabOrder(txtClave, cmdAceptar);
    setTabOrder(cmdAceptar, cmdCancelar);

    connect(cmdAceptar, &QPushButton::clicked, this, &frmClaveOperador::cmdAceptar_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmClaveOperador::cmdCancelar_Click);
    // Return in the text box accepts as well. Should the default button answer the same key press,
    // the second call would only set the same flag and hide again.
    connect(txtClave, &QLineEdit::returnPressed, this, &frmClaveOperador::cmdAceptar_Click);
}

QString frmClaveOperador::Respuesta() const
{
    // The flag decides, not the text: what was typed before Cancelar stays in the box but is not
    // given out.
    return aceptada_ ? txtClave->text() : QString();
}

void frmClaveOperador::cmdAceptar_Click()
{
    aceptada_ = true;
    hide();
}

void frmClaveOperador::cmdCancelar_Click()
{
    aceptada_ = false;
    hide();
}

void frmClaveOperador::showModal()
{
    // Cleared before each showing because closing the window by its title bar runs neither
    // button's slot; without this, a box shown again would still count as accepted from the time
    // before.
    aceptada_ = false;
    txtClave->setFocus();
    ui::qt::RunModal(*this);
}

QString PideClaveEnmascarada(const QString &prompt, const QString &titulo, bool *aceptada)
{
    frmClaveOperador caja(prompt, titulo);
    ui::ShowModal(caja);
    // Respuesta reads the text box itself, so the answer has to be taken before clear() empties
    // it.
    QString r = caja.Respuesta();
    if (aceptada)
        *aceptada = caja.Aceptada();
    caja.txtClave->clear();
    return r;
}

int CambiaClaveOperador()
{
    const QString titulo = QStringLiteral("Clave de operador");
    bool aceptada = false;
    const QString clave =
        PideClaveEnmascarada(QStringLiteral("Nueva clave de operador (vacía para quitarla):"), titulo, &aceptada);
    // Cancelled: an empty answer must not remove the key.
    if (!aceptada)
        return 1;
    // This call overwrites aceptada, so the flag is tested again; cancelling the second box also
    // leaves the stored key as it was.
    const QString repetida = PideClaveEnmascarada(QStringLiteral("Repita la clave:"), titulo, &aceptada);
    if (!aceptada)
        return 1;
    // An exact comparison: "Abc" and "abc" do not match. Two accepted empty answers do match and
    // go on to remove the key.
    if (repetida != clave) {
        ui::MsgBox(QStringLiteral("Las claves no coinciden; no se cambió nada."), 48, titulo);
        return 1;
    }
    if (!ClaveOperador::Establece(clave)) {
        ui::MsgBox(QStringLiteral("No se pudo guardar la clave en la configuración de la instalación."), 16, titulo);
        return 1;
    }
    ui::MsgBox(clave.isEmpty() ? QStringLiteral("Clave de operador quitada.") : QStringLiteral("Clave de operador guardada."),
               64, titulo);
    // Zero is returned only here, after the key was stored; cancelling, a mismatch and a failed
    // store each return 1.
    return 0;
}
