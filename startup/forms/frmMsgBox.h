#pragma once
// The modal notice box of the script runner: a message, an icon, the
// buttons "Si" and "No" and the check box "No volver a mostrar". It has no
// timer: it stays until a button is pressed or it is closed.
#include "platform/ui/Interaction.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class frmMsgBox : public QDialog, public ui::ModalDialog {
    Q_OBJECT
public:
    // Mensaje, Titulo, Espera and the style are handed in before the load.
    frmMsgBox(const QString &mensaje, short estilo, const QString &titulo, short espera);

    bool Opcion = false;
    QString Mensaje;
    short Espera = 0;
    QString Titulo;

    QLabel *lblTexto = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *cmdSi = nullptr;
    QPushButton *cmdNO = nullptr;
    QCheckBox *chkMostrar = nullptr;

    void Form_Load();
    void cmdSi_Click();
    void cmdNO_Click();
    void chkMostrar_Click();

    // The icon the style selects: 16 critical, 64 information, 48
    // exclamation, any other the question mark.
    static QPixmap IconoDeEstilo(short estilo);

    QString modalName() const override { return QStringLiteral("frmMsgBox"); }
    void showModal() override;

private:
    // Room for the message and the check box's caption in the fonts at hand.
    void Acomoda();
    short estilo_ = 0;
};

// Shows the message in a fresh modal box and returns when it is answered
// or closed. Reports nothing.
void MsgTemporal(const QString &Mensaje, short Estilo = 0, const QString &Titulo = QString(), short Espera = 0);
