#pragma once
// The older lookup list dialog: runs one SELECT, lists its rows with one
// column per field and one search box over each column (holding the
// column's distinct values), sizes the columns by their longest values and
// hands the chosen row's values back. A caller sets Sql, CampoDevuelto and
// optionally CmpsDevueltos and CheckBoxes, shows it modally (showing loads
// it) and reads ValorDevuelto and Valores once it has hidden itself.
#include "platform/controls/ListView.h"
#include "platform/ui/Interaction.h"

#include <QDialog>
#include <QVariant>

#include <optional>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;

namespace ado { class Recordset; }

class FrmCons : public QDialog, public ui::ModalDialog {
    Q_OBJECT
public:
    FrmCons();
    ~FrmCons() override;

    // ---- public variables, in the order of the form's interface
    QString Sql;
    QString CampoDevuelto;
    std::optional<QStringList> CmpsDevueltos;
    bool CheckBoxes = false;
    QString gConnString;
    QVariant ValorDevuelto = QString();
    std::optional<QVariantList> Valores;

    // ---- named methods
    void Encolumnar();
    long Busqueda(long &Clave, QString &QueValor);
    short IndiceColumna(QString &Columna);

    // ---- controls
    QWidget *picFields = nullptr;
    std::vector<QComboBox *> CmbSearch;
    ctl::ListView *ListView1 = nullptr;
    QLabel *lblFieldName = nullptr;
    QScrollBar *HScroll1 = nullptr;
    QFrame *Frame1 = nullptr;
    QPushButton *CmdAceptar = nullptr;
    QPushButton *CmdCancelar = nullptr;

    // ---- event handlers
    void Form_Load();
    void Form_Resize();
    void CmbSearch_Change(int Index);
    void HScroll1_Change();
    void ListView1_ColumnClick(int ColumnIndex);
    void ListView1_DblClick();
    void ListView1_KeyDown(short &KeyCode, short Shift);
    void CmdAceptar_Click();
    void CmdCancelar_Click();

    // Loads the form unless it is loaded already (showing it does this);
    // a later show keeps what it holds.
    void Load();
    bool Cargado() const { return cargado_; }
    // The window's outer width in twips.
    int Width() const;

    // ui::ModalDialog: showing loads the form the first time.
    QString modalName() const override { return QStringLiteral("FrmCons"); }
    void showModal() override;

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void reject() override;

private:
    QComboBox *NuevaCaja(int index);
    QString ValorFila(const ctl::ListItem &fila, const QString &columna, const QString &previo);
    bool cargado_ = false;
    ado::Recordset *RsConsulta = nullptr;
};
