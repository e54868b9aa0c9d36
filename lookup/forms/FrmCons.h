#pragma once
// The older lookup list dialog: runs one SELECT, lists its rows with one
// column per field and one search box over each column (holding the
// column's distinct values), sizes the columns by their longest values and
// hands the chosen row's values back. A caller sets Sql, CampoDevuelto and
// optionally CmpsDevueltos and CheckBoxes, shows it modally (showing loads
// it) and reads ValorDevuelto and Valores once it has hidden itself.
#include "lookup/forms/FrmConsComun.h"

namespace ado { class Recordset; }

class FrmCons : public FrmConsComun {
    Q_OBJECT
public:
    FrmCons();
    ~FrmCons() override;

    // ---- public variables, in the order of the form's interface: Sql,
    // CampoDevuelto, CmpsDevueltos, CheckBoxes, gConnString, ValorDevuelto
    // and Valores, all of FrmConsComun

    // ---- named methods
    void Encolumnar();
    long Busqueda(long &Clave, QString &QueValor);
    short IndiceColumna(QString &Columna);

    // ---- controls (with picFields, CmbSearch, lblFieldName, Frame1,
    // CmdAceptar and CmdCancelar of FrmConsComun)
    ctl::ListView *ListView1 = nullptr;
    QScrollBar *HScroll1 = nullptr;

    // ---- event handlers
    void Form_Load();
    void Form_Resize() override;
    void CmbSearch_Change(int Index) override;
    void HScroll1_Change();
    void ListView1_ColumnClick(int ColumnIndex);
    void ListView1_DblClick();
    void ListView1_KeyDown(short &KeyCode, short Shift);
    void CmdAceptar_Click() override;

    // Loads the form unless it is loaded already (showing it does this);
    // a later show keeps what it holds.
    void Load();
    bool Cargado() const { return cargado_; }
    // The window's outer width in twips.
    using FrmConsComun::Width;

protected:
    // Showing loads the form the first time.
    void showEvent(QShowEvent *e) override;

private:
    bool cargado_ = false;
    ado::Recordset *RsConsulta = nullptr;
};
