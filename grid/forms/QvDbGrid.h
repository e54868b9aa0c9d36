#pragma once
// QvDbGrid: the paged grid user control. It shows the rows of a SELECT page
// by page in an inner flex grid, with a filter bar (page size, search text,
// search field, commands), a command bar (page buttons, caption, page
// selector, sort controls, column chooser) and a status bar with a progress
// bar and a cancel button. Every page is a statement of its own; the rows
// are counted with one COUNT(*).
//
// Events are signals whose arguments are references: a host connected
// directly may change a key code before the control and its inner grid act
// on it.
#include "grid/CamposGrilla.h"
#include "grid/PaseoPaginas.h"
#include "platform/controls/FlexGrid.h"

#include <QVariantMap>
#include <functional>
#include <memory>
#include <QWidget>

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

class QvDbGrid : public QWidget {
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
    QString EquiCampo(const QString &Campo, bool Equivalencia) const { return alias_.EquiCampo(Campo, Equivalencia); }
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
    QString Sql() const { return sql_; }
    void setSql(const QString &v);
    QString PrimaryKey() const { return primaryKey_; }
    void setPrimaryKey(const QString &v);
    short Find() const { return find_; }
    void setFind(short v);
    short Order() const { return order_; }
    void setOrder(short v);
    long AlignCommandBar() const { return alignCommandBar_; }
    void setAlignCommandBar(long v);
    long AlignFilterBar() const { return alignFilterBar_; }
    void setAlignFilterBar(long v);
    long PageSize() const { return pageSize_; }
    void setPageSize(long v);
    bool AnchoColFijo() const { return anchoColFijo_; }
    void setAnchoColFijo(bool v);
    QString CamposSel() const { return camposSel_; }
    void setCamposSel(const QString &v);
    QString Campos() const { return campos_.join(QLatin1String(", ")); }
    void setCampos(const QString &v);
    QString OrdinalSel() const { return ordinalSel_; }
    void setOrdinalSel(const QString &v);
    bool Columnas() const { return columnas_; }
    void setColumnas(bool v);
    bool OcultarOrdenar() const { return ocultarOrdenar_; }
    void setOcultarOrdenar(bool v);
    QString OrderBy() const { return orderBy_; }
    void setOrderBy(const QString &v);
    short OrdenSent() const { return ordenSent_; }
    void setOrdenSent(short v);
    long PaginaActual() const { return paginaActual_; }
    long UltimaPagina() const { return ultimaPagina_; }
    short FormatDate() const { return formatDate_; }
    void setFormatDate(short v);

    // ---- stored properties in the host form (keys matched without case)
    void InitProperties();
    void ReadProperties(const QVariantMap &bag);
    QVariantMap WriteProperties() const;

    // ---- state the control's parts share, readable by hosts and tests
    long TotalRegistros() const { return totalRegistros_; }
    QString SqlExportar() const { return sqlExportar_; }
    // What the Excel button exports: SqlExportar in the order of the pages.
    QString SentenciaExportacion() const;
    QString NombreTabla() const { return paseo_.Consulta().NombreTabla(); }
    QString FiltroBusqueda() const { return filtroBusqueda_; }
    QString ListaCampos() const { return listaCampos_.join(QLatin1String(", ")); }
    QString ListaCamposSel() const { return listaCamposSel_; }
    QStringList ColumnasFecha() const { return columnasFecha_; }
    bool Cargando() const { return cargando_ > 0; }
    // The statement the last page load opened.
    QString UltimaSentencia() const { return ultimaSentencia_; }
    // The last load was cancelled or ran past the command timeout: the grid
    // shows what it showed before it (its statement, page and filter too).
    bool CargaInterrumpida() const { return interrumpida_; }
    // The last load failed (a statement the database refused, a broken
    // link): it was reported once and the grid shows no rows; its statement
    // stays, so Actualizar tries it again.
    bool CargaFallida() const { return fallida_; }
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
    void MostrarNroPagina();
    void ArmarOrderBy();
    void DecorarGrilla();
    void BuscarEnGrilla();
    void SoloEncabezados(const QStringList &nombres);
    // A statement of the load refused (already reported once): the grid
    // shows no rows, the page list too when the count is lost.
    void MuestraFallo(bool sinPaginas);
    void MarcaMenu(QMenu *menu, int valor);
    void HabilitaPaginado(bool on);
    void LlenaSelector();
    void MSFlexGrid1_KeyDown(short &KeyCode, short &Shift);
    void MSFlexGrid1_EnterCell();
    void MSFlexGrid1_LeaveCell();
    void MSFlexGrid1_Click();
    const data::DialectoSql &Motor() const; // the connection's engine

    // A count or page statement, run with the window kept alive and its
    // cancel and timeout answered here; other failures are reported (and
    // retried) as every statement is.
    enum class Apertura { Abierta, Cancelada, Vencida, Fallida };
    Apertura AbreSentencia(const QString &sentencia, ado::Recordset &rs, bool cuenta);
    // The statements of the page walk, read as every page statement is.
    LectorFilas Lector();
    // The page shown, as the walk is asked for it.
    PedidoPagina Pedido(const QString &lista) const;
    // The filter of the last search through the trigram tables (on the
    // embedded engine, under a host TOP), as one statement about to read
    // under it needs it: the statement that counts (orderBy null), or the
    // first page in key order. From the articles up to the ID
    // where the article texts' table finds twice the TOP (its match list is
    // then built only that far), or, when it finds fewer, with the IDs it
    // found. True when the filter was bounded: the statement must then find
    // the TOP's rows, or the whole filter decides. False too when the read
    // was stopped (interrumpida_).
    // Folds the articles written since the last search into the search
    // tables; false when the operator cancelled it.
    bool PliegaNotas();
    bool AcotaBusqueda(QString &filtroLeido, const QString *orderBy, const LectorFilas &lee);

    // What a load changes, kept when the outermost load starts and put back
    // when it is interrupted.
    struct EstadoCarga;
    class Operacion;
    void GuardaEstado();
    void RestauraEstado();

    // properties
    QString sql_;
    QString primaryKey_ = QStringLiteral("ID");
    short find_ = 2;
    short order_ = 1;
    long alignCommandBar_ = 2;
    long alignFilterBar_ = 1;
    long pageSize_ = 4000;
    bool anchoColFijo_ = false;
    QString camposSel_;
    QStringList campos_;
    QString ordinalSel_;
    bool columnas_ = false;
    bool ocultarOrdenar_ = false;
    QString orderBy_;
    short ordenSent_ = 0;
    short formatDate_ = 103;
    long paginaActual_ = 1;
    long ultimaPagina_ = 0;

    // private state
    long totalRegistros_ = 0;
    QString sqlExportar_;
    QStringList listaCampos_;
    QString listaCamposSel_;
    QStringList columnasFecha_;
    QStringList nombresCampos_; // discovered field names, for the header-only grid
    QString filtroBusqueda_;
    // The last search narrowed through the trigram tables, as it was built,
    // so that the same filter can be built up to an ID.
    struct BusquedaAcotable {
        QString sql;    // the statement searched
        QString filtro; // the search filter it made
        QString previo; // the filter before it
        QString texto, campo, termino;
        QStringList cabeceras;
    };
    std::optional<BusquedaAcotable> acotable_;
    int columnaOrden_ = 0;
    QString cabeceraOrden_; // the header columnaOrden_ had when the sort was built
    // The grid shows a failed load's bare headers, not the page's columns.
    bool encabezadoFallo_ = false;
    int filaReleida_ = 0; // the row a re-read returns to, on its page
    long paginaReleida_ = 0;
    bool cancelarCarga_ = false;
    bool bloqueoPagina_ = false;
    int cargando_ = 0;
    bool exportando_ = false;
    short pulsacionesArriba_ = 0;
    short pulsacionesAbajo_ = 0;
    TablaAlias alias_;
    PaseoPaginas paseo_; // the statement, and what its pages read so far taught
    QString ultimaSentencia_;
    bool cuentaEnPagina_ = false; // the first page, which holds every row, gives the count
    QString sqlCargada_; // the statement of the last load that ended
    bool interrumpida_ = false;
    bool fallida_ = false;
    bool sinCampos_ = false; // the statement's fields were never read: a refresh loads it whole
    int operaciones_ = 0;
    std::shared_ptr<EstadoCarga> previo_;
};
