#pragma once
// The box that asks for the operator key before a table is dropped or
// emptied: the runner's prompt, a masked text box and Aceptar / Cancelar.
#include "platform/ui/Interaction.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class frmClaveOperador : public QDialog, public ui::ModalDialog {
    Q_OBJECT
public:
    frmClaveOperador(const QString &prompt, const QString &titulo);

    QLabel *lblPrompt = nullptr;
    QLineEdit *txtClave = nullptr;   // typing masked
    QPushButton *cmdAceptar = nullptr;
    QPushButton *cmdCancelar = nullptr;

    // The typed key after Aceptar; "" after Cancelar or closing.
    QString Respuesta() const;
    // Closed with Aceptar (an empty key included).
    bool Aceptada() const { return aceptada_; }

    void cmdAceptar_Click();
    void cmdCancelar_Click();

    QString modalName() const override { return QStringLiteral("frmClaveOperador"); }
    void showModal() override;

private:
    bool aceptada_ = false;
};

// Asks for the key in a fresh box: the answer, "" when cancelled (aceptada,
// when given, tells the two apart).
QString PideClaveEnmascarada(const QString &prompt, const QString &titulo, bool *aceptada = nullptr);

// Sets (or, accepted empty, removes) the operator key: typed twice in masked
// boxes, stored hashed. A cancelled box changes nothing. 0 when stored.
int CambiaClaveOperador();
