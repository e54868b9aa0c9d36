#pragma once
// The connection dialog: the operator types or corrects the database
// connection (user, password, database, server and port, platform) or picks
// a registered one from BASES.TXT; the dialog tests and registers a typed
// connection and offers a desktop shortcut. Cancelling ends the program.
#include "platform/ui/Interaction.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmAcceso : public QDialog, public ui::ModalDialog {
    Q_OBJECT
public:
    // The default instance, created and loaded on first use.
    static frmAcceso &Instancia();
    static bool Cargado();
    // Unloads the default instance; the next use starts afresh.
    static void Descarga();

    frmAcceso();
    ~frmAcceso() override;

    // ---- public members
    bool Aceptar = false;
    bool EjecutarCmdRegDB(const QString &Archivo, QString &ErrDevuelto);
    void llenarlist();
    // False when the file could not be read (the reason shown).
    bool DatosBase(const QString &Nombre);
    bool ExisteBaseDeDatos(const QString &Servidor, const QString &Dbname, const QString &Usuario,
                           const QString &Password, const QString &Proveedor);
    void AsignarDatosBase();
    void MensajeInicial(QLineEdit *ObjTxt);

    // ---- controls
    std::vector<QLabel *> Label1;
    QFrame *framAcceso = nullptr;
    QLineEdit *TxtUserId = nullptr;
    QLineEdit *TxtUserPassword = nullptr;
    QLineEdit *TxtDbName = nullptr;
    QLineEdit *TxtServidor = nullptr;
    QComboBox *CboPlataformaDB = nullptr;
    QLineEdit *TxtPuerto = nullptr;
    QListWidget *lstBases = nullptr;
    QPushButton *bcAceptar = nullptr;
    QPushButton *bcCancelar = nullptr;
    QPushButton *CmdRegistrar = nullptr;
    QPushButton *CmdLineaComando = nullptr;

    // ---- event handlers
    void Form_Load();
    void bcAceptar_Click();
    [[noreturn]] void bcCancelar_Click();
    void CmdRegistrar_Click();
    void CmdLineaComando_Click();
    void lstBases_Click();
    void lstBases_DblClick();

    // The placeholder a box shows while it is empty.
    static QString TextoInicial(const QLineEdit *box);
    // The desktop shortcut's file.
    static QString ArchivoAccesoDirecto();

    QString modalName() const override { return QStringLiteral("frmAcceso"); }
    void showModal() override;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void reject() override;

private:
    void Conecta();
    void Registra();

    QString archivo_;                 // BASES.TXT in use
    QString campos_[5];               // the record last read
    QString servidorEncontrado_;      // of the record last found by name
    QString baseEncontrada_;
    QString servidorAlternativo_;     // nothing sets it
    QString puerto_;                  // last port taken from a record or the box
};

// Makes the data layer's connection road show this dialog.
void InstalaDialogoAcceso();
