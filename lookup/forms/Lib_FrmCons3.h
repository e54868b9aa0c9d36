#pragma once
// The lookup list dialog: runs one SELECT, lists every row with one search
// box per column, lets the user search, narrow the statement (F5), sort,
// tick rows and type quantities, and hands the chosen row back. The lookup
// service creates one for each lookup (InstalaDialogosConsulta).
#include "lookup/Lib_ClsCons3.h"
#include "lookup/ListaConsulta.h"
#include "lookup/forms/FrmConsComun.h"

namespace ado { class Recordset; }

class Lib_FrmCons3 : public FrmConsComun, public lookup::DialogoLista, public lookup::DialogoOpciones {
    Q_OBJECT
public:
    Lib_FrmCons3();
    ~Lib_FrmCons3() override;

    // ---- public variables, in the order of the dialog's interface; Sql to
    // ValorDevuelto (after MuestraStock) and Valores (after OrdenarPorLwv)
    // are FrmConsComun's
    QVariant StkNivel1, StkNivel2, StkNivel3, StkNivel4;
    QString MuestraStock;
    QString FiltroInicial;
    QString CampoBusqueda;
    bool OrdenarPorLwv = false;
    std::optional<QVariantList> Cantidades;
    bool UsaCantidades = false;
    QString ValoresDefault;
    bool CfgUsaConsultaLIKE = false;
    bool GrabarCfg = false;
    bool UsarUDBC = false;

    // ---- named methods
    void CalcularAncho();
    void Leer(long &Cdesde, short Cuantas);
    void Encolumnar();
    // Widens each column to its header and its widest value as the list
    // shows them (bold, in the list's font), up to 60 letters.
    void AjustaAnchosAlContenido();
    long Busqueda(long Clave, const QString &QueValor);
    short IndiceColumna(const QString &Columna);

    // ---- controls (with picFields, CmbSearch, lblFieldName, Frame1,
    // CmdAceptar and CmdCancelar of FrmConsComun)
    QPushButton *CmdNuevo = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *CmdTodos = nullptr;
    ctl::ListView *ListView1 = nullptr;
    QScrollBar *HScroll1 = nullptr;
    QPushButton *CmdNueva = nullptr;
    QMenu *MNU_Emergente = nullptr;

    // ---- event handlers
    void Form_Load();
    void Form_Resize() override;
    void Form_Unload();
    void Form_KeyDown(short &KeyCode, short Shift);
    void HScroll1_Change();
    void CmbSearch_GotFocus(int Index);
    void CmbSearch_LostFocus(int Index);
    void CmbSearch_Change(int Index) override;
    void CmbSearch_KeyDown(int Index, short &KeyCode, short Shift);
    void ListView1_KeyDown(short &KeyCode, short Shift);
    void ListView1_KeyPress(short &KeyAscii);
    void ListView1_DblClick();
    void ListView1_ColumnClick(int ColumnIndex);
    void CmdAceptar_Click() override;
    void CmdNueva_Click();
    void CmdNuevo_Click();
    void CmdTodos_Click();

    // The table the statement lists, and the statement the dialog runs now.
    QString NombreTabla() const { return nombreTabla_; }
    int ComboActivo() const { return comboActivo_; }

    // The window's outer width in twips.
    using FrmConsComun::Width;

    // lookup::DialogoLista
    lookup::ResultadoLista Mostrar(const lookup::ParametrosLista &p) override;
    // lookup::DialogoOpciones
    lookup::ResultadoLista MostrarOpciones(const lookup::ParametrosOpciones &p) override;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void Reconsultar(int index);
    // Opens the list's statement; false when the operator stopped it.
    bool AbreLista(ado::Recordset &rs);
    void Faltante();
    void Cantidad(int modo);

    bool esArticulos_ = false;
    int comboActivo_ = 0;
    QString sqlInicial_;
    QString nombreTabla_;
    long filasLeidas_ = 0;
    bool cargando_ = false;
    lookup::Reconsulta reconsulta_;
    ado::Recordset *rs_ = nullptr;
};

namespace lookup {
// Makes the lookup service show Lib_FrmCons3 for its lookups and its option
// lists (done once at start-up).
void InstalaDialogosConsulta();
} // namespace lookup
