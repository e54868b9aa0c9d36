#pragma once
// The tree lookup dialog: hierarchical codes under one root node, found by
// typing the start of a code or description, returned after their code is
// found in the table of the returned column, or the codes of every checked
// node. The families view gets a tree of its own, whose parents the
// database computes; any other statement hangs each row under the longest
// code that begins its own. The lookup service creates one for each lookup
// (InstalaDialogoArbol).
#include "lookup/Lib_ClsCons3.h"
#include "platform/controls/TreeView.h"
#include "platform/ui/Interaction.h"

#include <QDialog>
#include <QVariant>

#include <optional>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;

class Lib_FrmCons3Tree : public QDialog, public ui::ModalDialog, public lookup::DialogoArbol {
    Q_OBJECT
public:
    Lib_FrmCons3Tree();
    ~Lib_FrmCons3Tree() override;

    // ---- public variables, in the order of the dialog's interface
    QString Sql;
    QString CampoDevuelto;
    std::optional<QStringList> CmpsDevueltos;
    bool CheckBoxes = false;
    QString gConnString;
    QVariant ValorDevuelto = QString();
    QString FiltroInicial;
    QString CampoBusqueda;
    bool OrdenarPorLwv = false;
    std::optional<QVariantList> Valores;
    std::optional<QVariantList> Cantidades;
    bool UsaCantidades = false;

    // ---- named methods
    void ArmarTreeVFamilias();

    // ---- controls
    QWidget *picFields = nullptr;
    std::vector<QComboBox *> CmbSearch;
    ctl::TreeView *TreeV = nullptr;
    QLabel *lblFieldName = nullptr;
    QFrame *Frame1 = nullptr;
    QPushButton *CmdAceptar = nullptr;
    QPushButton *CmdCancelar = nullptr;
    QPushButton *CmdNueva = nullptr;
    QMenu *MNU_Emergente = nullptr;

    // ---- event handlers
    void Form_Load();
    void Form_Unload();
    void CmbSearch_Change(int Index);
    void CmbSearch_KeyDown(int Index, short &KeyCode, short Shift);
    void TreeV_DblClick();
    void TreeV_NodeCheck(ctl::Node Node);
    void CmdAceptar_Click();
    void CmdCancelar_Click();
    void CmdNueva_Click();

    // lookup::DialogoArbol
    lookup::ResultadoArbol Mostrar(const lookup::ParametrosArbol &p) override;
    // ui::ModalDialog
    QString modalName() const override { return QStringLiteral("Lib_FrmCons3Tree"); }
    void showModal() override;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void reject() override;

private:
    void ArmarTreeVAutomatico();
    void Armar(bool familias);
};

namespace lookup {
// Makes the lookup service show Lib_FrmCons3Tree for its tree lookups
// (done once at start-up).
void InstalaDialogoArbol();
} // namespace lookup
