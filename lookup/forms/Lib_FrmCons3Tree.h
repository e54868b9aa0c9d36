#pragma once
// The tree lookup dialog: hierarchical codes under one root node, found by
// typing the start of a code or description, returned after their code is
// found in the table of the returned column, or the codes of every checked
// node. The families view gets a tree of its own, whose parents the
// database computes; any other statement hangs each row under the longest
// code that begins its own. The lookup service creates one for each lookup
// (InstalaDialogoArbol).
#include "lookup/Lib_ClsCons3.h"
#include "lookup/forms/FrmConsComun.h"
#include "platform/controls/TreeView.h"

class Lib_FrmCons3Tree : public FrmConsComun, public lookup::DialogoArbol {
    Q_OBJECT
public:
    Lib_FrmCons3Tree();
    ~Lib_FrmCons3Tree() override;

    // ---- public variables, in the order of the dialog's interface; Sql to
    // ValorDevuelto (first) and Valores (after OrdenarPorLwv) are
    // FrmConsComun's
    QString FiltroInicial;
    QString CampoBusqueda;
    bool OrdenarPorLwv = false;
    std::optional<QVariantList> Cantidades;
    bool UsaCantidades = false;

    // ---- named methods
    void ArmarTreeVFamilias();

    // ---- controls (with picFields, CmbSearch, lblFieldName, Frame1,
    // CmdAceptar and CmdCancelar of FrmConsComun)
    ctl::TreeView *TreeV = nullptr;
    QPushButton *CmdNueva = nullptr;
    QMenu *MNU_Emergente = nullptr;

    // ---- event handlers
    void Form_Load();
    void Form_Unload();
    void CmbSearch_Change(int Index) override;
    void CmbSearch_KeyDown(int Index, short &KeyCode, short Shift);
    void TreeV_DblClick();
    void TreeV_NodeCheck(ctl::Node Node);
    void CmdAceptar_Click() override;
    void CmdNueva_Click();

    // lookup::DialogoArbol
    lookup::ResultadoArbol Mostrar(const lookup::ParametrosArbol &p) override;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void ArmarTreeVAutomatico();
    void Armar(bool familias);

    bool cargando_ = false; // Form_Load runs
};

namespace lookup {
// Makes the lookup service show Lib_FrmCons3Tree for its tree lookups
// (done once at start-up).
void InstalaDialogoArbol();
} // namespace lookup
