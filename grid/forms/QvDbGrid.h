#pragma once
// QvDbGrid: the paged grid user control. It shows the rows of a SELECT page
// by page in an inner flex grid, with a filter bar (page size, search text,
// search field, commands), a command bar (page buttons, caption, page
// selector, sort controls, column chooser) and a status bar with a progress
// bar and a cancel button. Every page is a statement of its own; the rows
// are counted with one COUNT(*). The control paints; the loading and its
// state are the loader's (CargaGrilla), which the methods below forward to
// and which asks the control what to show through VistaCarga.
//
// Events are signals whose arguments are references: a host connected
// directly may change a key code before the control and its inner grid act
// on it.
#include "grid/CamposGrilla.h"
#include "grid/CargaGrilla.h"
#include "platform/controls/FlexGrid.h"

#include <QElapsedTimer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <QWidget>

class QTimer;

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QAction;

namespace ado {
class Recordset;
}

namespace ctl {
class ProgressBar;
class StatusBar;
} // namespace ctl

class QvDbGrid : public QWidget, private VistaCarga {
    Q_OBJECT
public:
    explicit QvDbGrid(QWidget *parent = nullptr);
    ~QvDbGrid() override;

    // ---- public variables
    ctl::FlexGrid *MsFlexGrid = nullptr;
    QLineEdit *TxtEdit = nullptr;
    QString pConnString;
    bool pColorIntercalado = false;
    bool pPintaFilaSel = false;

    // ---- methods
    void LoadQvDBGrid();
    QString EquiCampo(const QString &Campo, bool Equivalencia) const { return carga_.Alias().EquiCampo(Campo, Equivalencia); }
    void inicializa();
    void LeerCampos();
    void GrabaCampos();
    void ImgOrdenAsc_Click();
    void ImgOrdenDesc_Click();
    void ImgOrdenN_Click();
    void CargarGrid();
    void AsignarOrdinal();
    void AjustarColumnas();
    void CargarPagina(int Cual);
    void CargarPaginas();
    void CargarCampos();
    // The page shown read again after the host changed its rows (a save, a
    // bulk action): counted again, on the same page (or the last one left),
    // sort and search.
    void Releer();

    // ---- properties
    QString ConString() const { return pConnString; }
    void setConString(const QString &v);
    QString Sql() const { return carga_.Propiedades().sql; }
    void setSql(const QString &v);
    QString PrimaryKey() const { return carga_.Propiedades().primaryKey; }
    void setPrimaryKey(const QString &v);
    short Find() const { return find_; }
    void setFind(short v);
    short Order() const { return order_; }
    void setOrder(short v);
    long AlignCommandBar() const { return alignCommandBar_; }
    void setAlignCommandBar(long v);
    long AlignFilterBar() const { return alignFilterBar_; }
    void setAlignFilterBar(long v);
    long PageSize() const { return carga_.Propiedades().pageSize; }
    void setPageSize(long v);
    bool AnchoColFijo() const { return anchoColFijo_; }
    void setAnchoColFijo(bool v);
    QString CamposSel() const { return carga_.Propiedades().camposSel; }
    void setCamposSel(const QString &v);
    QString Campos() const { return carga_.Propiedades().campos.join(QLatin1String(", ")); }
    void setCampos(const QString &v);
    QString OrdinalSel() const { return ordinalSel_; }
    void setOrdinalSel(const QString &v);
    bool Columnas() const { return carga_.Propiedades().columnas; }
    void setColumnas(bool v);
    bool OcultarOrdenar() const { return carga_.Propiedades().ocultarOrdenar; }
    void setOcultarOrdenar(bool v);
    QString OrderBy() const { return carga_.Propiedades().orderBy; }
    void setOrderBy(const QString &v);
    short OrdenSent() const { return ordenSent_; }
    void setOrdenSent(short v);
    long PaginaActual() const { return carga_.PaginaActual(); }
    long UltimaPagina() const { return carga_.UltimaPagina(); }
    short FormatDate() const { return carga_.Propiedades().formatDate; }
    void setFormatDate(short v);

    // ---- stored properties in the host form (keys matched without case)
    void InitProperties();
    void ReadProperties(const QVariantMap &bag);
    QVariantMap WriteProperties() const;

    // ---- state the control's parts share, readable by hosts and tests
    long TotalRegistros() const { return carga_.TotalRegistros(); }
    QString SqlExportar() const { return carga_.SqlExportar(); }
    // What the Excel button exports: SqlExportar in the order of the pages.
    QString SentenciaExportacion() const { return carga_.SentenciaExportacion(); }
    QString NombreTabla() const { return carga_.Consulta().NombreTabla(); }
    QString FiltroBusqueda() const { return carga_.FiltroBusqueda(); }
    QString ListaCampos() const { return carga_.ListaCampos().join(QLatin1String(", ")); }
    QString ListaCamposSel() const { return carga_.ListaCamposSel(); }
    QStringList ColumnasFecha() const { return carga_.ColumnasFecha(); }
    bool Cargando() const { return carga_.Cargando(); }
    // The statement the last page load opened.
    QString UltimaSentencia() const { return carga_.UltimaSentencia(); }
    // The last load was cancelled or ran past the command timeout: the grid
    // shows what it showed before it (its statement, page and filter too).
    bool CargaInterrumpida() const { return carga_.CargaInterrumpida(); }
    // The last load failed (a statement the database refused, a broken
    // link): it was reported once and the grid shows no rows; its statement
    // stays, so Actualizar tries it again.
    bool CargaFallida() const { return carga_.CargaFallida(); }
    // The loader itself (tests and tools).
    CargaGrilla &Cargador() { return carga_; }
    // Read while a statement runs, with the grid's own cancel button: true
    // stops the load (the host's loading notice, for instance).
    std::function<bool()> CancelacionExterna;

    // ---- child controls
    QFrame *FrmFiltros = nullptr;
    QLabel *Label1 = nullptr;
    QComboBox *CboRegistros = nullptr;
    QLabel *Image1 = nullptr;
    QLineEdit *txtBuscar = nullptr;
    QComboBox *CboFiltroCampo = nullptr;
    QFrame *Toolbar1 = nullptr;
    QToolButton *BtnBuscar = nullptr;
    QToolButton *BtnActualizar = nullptr;
    QToolButton *BtnAjustaCol = nullptr;
    QToolButton *BtnExcel = nullptr;
    QMenu *MenuBuscar = nullptr;
    QFrame *FrmComandos = nullptr;
    QPushButton *cmdPrimero = nullptr;
    QPushButton *cmdAnterior = nullptr;
    QPushButton *cmdSiguiente = nullptr;
    QPushButton *cmdUltimo = nullptr;
    QFrame *Shape1 = nullptr;
    QLabel *lblPaginas = nullptr;
    QLabel *lblPagSelect = nullptr;
    QComboBox *cboPagSelect = nullptr;
    QToolButton *Toolbar2 = nullptr;
    QMenu *MenuOrden = nullptr;
    QToolButton *ImgOrdenAsc = nullptr;
    QToolButton *ImgOrdenDesc = nullptr;
    QToolButton *ImgOrdenN = nullptr;
    QPushButton *cmdColumnas = nullptr;
    ctl::StatusBar *StatusBar1 = nullptr;
    ctl::ProgressBar *Pbar = nullptr;
    QPushButton *CmdCancel = nullptr;

    // ---- handlers (also what tests and hosts drive)
    void Toolbar1_ButtonClick(const QString &key);
    void Toolbar1_ButtonMenuClick(int index);
    void Toolbar2_ButtonMenuClick(int index);
    void cmdPrimero_Click();
    void cmdAnterior_Click();
    void cmdSiguiente_Click();
    void cmdUltimo_Click();
    void cboPagSelect_Click();
    void CboRegistros_Click();
    void CboRegistros_KeyDown(short KeyCode, short Shift);
    void CboRegistros_KeyPress(short &KeyAscii);
    // Leaving the box takes a typed size as Enter does.
    void CboRegistros_LostFocus();
    void CmdCancel_Click();
    void cmdColumnas_Click();
    void txtBuscar_KeyDown(short KeyCode, short Shift);

    static const QString kPlaceholder;

signals:
    void PropertyChanged(const QString &key);
    void PaginaCargada(long &PageNumber);
    void ColumnasAjustadas();
    void MsFlexGridClick();
    void MsFlexGridDblClick();
    void MsFlexGridGotFocus();
    void MsFlexGridLostFocus();
    void MsFlexGridEnterCell();
    void MSFlexGridKeyDown(short &KeyCode, short &Shift);
    void MSFlexGridKeyPress(short &KeyAscii);
    void MSFlexGridLeaveCell();
    void MSFlexGridMouseDown(short &Button, short &Shift, float &X, float &Y);
    void MSFlexGridRowColChange();
    void MSFlexGridKeyUp(short &KeyCode, short &Shift);
    void txtEditChange();
    void txtEditClick();
    void txtEditDblClick();
    void txtEditGotFocus();
    void txtEditLostFocus();
    void txtEditKeyDown(short &KeyCode, short &Shift);
    void txtEditKeyPress(short &KeyAscii);
    void txtEditMouseDown(short &Button, short &Shift, float &X, float &Y);

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void construye();
    void conecta();
    void Layout();
    void ArmarOrderBy();
    void DecorarGrilla();
    void BuscarEnGrilla();
    void SoloEncabezados(const QStringList &nombres);
    void MarcaMenu(QMenu *menu, int valor);
    void MSFlexGrid1_KeyDown(short &KeyCode, short &Shift);
    void MSFlexGrid1_EnterCell();
    void MSFlexGrid1_LeaveCell();
    void MSFlexGrid1_Click();
    // The column chooser and the sort controls as the properties stand.
    void MuestraControles(bool columnas, bool ocultarOrdenar);

    // ---- what the loader asks of the control (QvDbGridVista.cpp)
    void IniciaProgreso() override;
    void Progreso(int valor) override;
    bool CancelarVisible() const override;
    void MuestraCancelar(bool visible) override;
    void Espera(const std::function<bool()> &cancelada, const std::function<void()> &trabajo) override;
    bool CancelaHost() const override;
    void HabilitaPaginado(bool on) override;
    void LlenaSelector(long paginas) override;
    void MuestraPagina(long actual, long ultima) override;
    void NuevaSentencia(bool columnas, bool ocultarOrdenar) override;
    void VaciaCamposBusqueda() override;
    void CamposBusqueda(const QStringList &campos) override;
    void RehaceCamposBusqueda(const QStringList &campos) override;
    void ArmaOrden() override { ArmarOrderBy(); }
    void MuestraFilas(ado::Recordset &rs) override;
    void MuestraEncabezados(const QStringList &nombres) override;
    void MuestraFallo(const QStringList &nombres) override;
    void PaginaLista() override;
    long TerminaPagina(long pagina) override;
    void GuardaVista() override;
    void RestauraVista(bool columnas, bool ocultarOrdenar, const QString &orderBy) override;

    // properties the loader does not read
    short find_ = 2;
    short order_ = 1;
    long alignCommandBar_ = 2;
    long alignFilterBar_ = 1;
    bool anchoColFijo_ = false;
    QString ordinalSel_;
    short ordenSent_ = 0;

    // what the control shows of a load
    int columnaOrden_ = 0;
    QString cabeceraOrden_; // the header columnaOrden_ had when the sort was built
    // The grid shows a failed load's bare headers, not the page's columns.
    bool encabezadoFallo_ = false;
    // A typed page size being taken (its message may take the focus).
    bool tomandoTam_ = false;
    void TomaTamPagina(bool alGrid);
    int filaReleida_ = 0; // the row a re-read returns to, on its page
    long paginaReleida_ = 0;
    bool bloqueoPagina_ = false;
    bool exportando_ = false;
    short pulsacionesArriba_ = 0;
    short pulsacionesAbajo_ = 0;
    // What a load's view showed when it started, put back when it is
    // interrupted.
    struct VistaGuardada {
        QString buscar, cabeceraOrden;
        QStringList itemsFiltro;
        int indiceFiltro = -1;
        int columnaOrden = 0;
    };
    VistaGuardada vistaPrevia_;
    // A load's frames are shown off once it has lasted a while (the
    // operator's input waits for its end anyway); its progress value is
    // set at a later pass of the event loop, the last one asked, at most
    // once a frame (the empty bar at once).
    QTimer *apagaPaginado_ = nullptr;
    int progresoPendiente_ = -1;
    bool progresoPedido_ = false;   // a pass of the loop sets it
    QTimer *progresoLuego_ = nullptr; // or this, a frame after the last set
    QElapsedTimer progresoPuesto_;  // since the last set
    void PonProgreso();
    // Last: it holds a reference to this control as its view.
    CargaGrilla carga_{*this};
};
