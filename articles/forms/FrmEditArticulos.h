#pragma once
// The program's main window: the sale price lists, the paged article grid
// of the chosen list and price class, the bulk actions on the marked rows
// and the article edit form opened on the current row.
//
// A single default instance: Instancia() creates it and runs its load
// handler, which performs the start-up road first. Closing it closes the
// database connections and ends the program.
//
// Sources: FrmEditArticulos.cpp (layout, load, list loading),
// FrmEditArticulosGrilla.cpp (grid events, marks, opening the editor, bulk
// actions).
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QvDbGrid;
class SkinFramework;
namespace ctl {
class FlexGrid;
class StatusBar;
} // namespace ctl

class FrmEditArt;

class FrmEditArticulos : public QMainWindow {
    Q_OBJECT
public:
    // The default instance, created and loaded at first use.
    static FrmEditArticulos &Instancia();
    static bool Existe();
    // Drops the default instance without ending the program (tests).
    static void Libera();
    ~FrmEditArticulos() override;

    // Runs a script file of the program folder against the main connection
    // (the replication folder's runner, wired by the program's entry).
    using EjecutorScript = std::function<void(const QString &rutaArchivo)>;
    static void EstableceEjecutorScript(EjecutorScript f);
    // The edit form of hotel mode, installed by the program's entry (the
    // hotel folder sits beside this one); without it, hotel mode tells the
    // form is not available.
    using FormularioHotel = std::function<FrmEditArt &()>;
    static void EstableceFormularioHotel(FormularioHotel f);

    // ---- public members
    bool esHotel = false;

    // ---- controls
    QLabel *Label1 = nullptr;
    QComboBox *CmbListas = nullptr;
    QLabel *LblCalsePR = nullptr;
    QPushButton *CmdArticulos = nullptr;
    QPushButton *CmdSalir = nullptr;
    QLabel *Lblinfo = nullptr;
    QComboBox *CmbAcciones = nullptr;
    QvDbGrid *QvDbGrid1 = nullptr;
    ctl::StatusBar *sbStatusBar = nullptr;
    SkinFramework *SkinFramework1 = nullptr;

    // ---- public methods
    void CargarDatos(const QString &IdLista);
    void RealizaAccion(ctl::FlexGrid &MsGrid, QObject *Lvw, const QString &Accion);

    // ---- event handlers (also what tests drive)
    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    void CmbListas_Click();
    void CmbAcciones_Click();
    void CmdArticulos_Click();
    void CmdSalir_Click();
    void QvDbGrid1_MsFlexGridDblClick();
    void QvDbGrid1_MSFlexGridKeyDown(short &KeyCode, short &Shift);
    void QvDbGrid1_MSFlexGridKeyUp(short &KeyCode, short &Shift);
    void QvDbGrid1_MSFlexGridRowColChange();

    // ---- window state, read-only
    QString ListaPorDefecto() const { return listaDefecto_; }
    QString ClasePrecio() const { return clasePrecio_; }
    bool Cargando() const { return cargando_; }
    // The data rows a bulk action works on, in the order it walks them:
    // the marked rows and the range when a mark lies outside the range,
    // else the selected range from the current row to the other end.
    // Never the header row.
    std::vector<int> FilasSeleccionadas(ctl::FlexGrid &MsGrid, bool *porMarcas = nullptr) const;
    // Whether a data row is painted as marked (read without moving the marks).
    bool Marcada(ctl::FlexGrid &g, int fila) const;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    FrmEditArticulos();
    void ConstruyeControles();
    void Conecta();
    void CreaVistas();
    void LlenaListas();
    void AbreArticulo();
    void EnterEnGrilla();
    void SigueGuardados(FrmEditArt &f);
    void MarcaFilaActual();
    void RangoDeFilasEnteras();

    static FrmEditArticulos *instancia_;
    QString listaDefecto_;
    QString clasePrecio_ = QStringLiteral("1");
    bool cargando_ = false;
    bool shift_ = false;
    bool ctrl_ = false;
    bool pintando_ = false;
    int filaDesmarcada_ = -1; // the row whose mark Ctrl took off last (-1: none since a plain move)
    // The last range of rows selected (Shift or a drag), its two ends; a
    // Ctrl click keeps it marked, as every list of the desktop does. -1:
    // none since a plain move or a Ctrl click.
    int rangoDesde_ = -1, rangoHasta_ = -1;
    bool descargado_ = false;
    int indiceLista_ = -1; // the list the grid shows (-1: none)
    QPointer<QWidget> focoAntes_;       // where the focus was when a long work began
    std::optional<QString> mensajeAntes_; // the status bar's message under the busy one
};
