#include "articles/forms/FrmEditArticulos.h"

#include "articles/MainWindowDatos.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "grid/forms/QvDbGrid.h"
#include "platform/ado/Recordset.h"
#include "platform/controls/FlexGrid.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/Twips.h"
#include "platform/ui/BackendDelante.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Ocupado.h"
#include "platform/ui/qt/FuenteFormularios.h"
#include "platform/util/DialogoError.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/ErrorTail.h"
#include "startup/Configuracion.h"
#include "startup/InicioAplicacion.h"
#include "startup/InstallationSettings.h"
#include "startup/forms/BarraEstado.h"
#include "startup/forms/Dll_Display.h"
#include "startup/forms/SkinFramework.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QSignalBlocker>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <initializer_list>

FrmEditArticulos *FrmEditArticulos::instancia_ = nullptr;

namespace {

// Title bar and borders of the designed window, in twips.
constexpr int kMarcoDiseno = 485;

FrmEditArticulos::EjecutorScript &Ejecutor()
{
    static FrmEditArticulos::EjecutorScript f;
    return f;
}

// The window was laid out for "MS Sans Serif" 8.25: drawn in the forms' font.
QFont FuenteVentana(bool negrita = false)
{
    return ui::FuenteFormularios(ui::kPuntosFormularios, negrita);
}

// While the grid loads, a box the load shows (a failed statement, a time
// out) takes the loading notice away first: the operator answers it with
// no spinning "Cargando" and no dead Cancelar left over it.
class CartelFueraDeLosCuadros : public ui::BackendDelante {
public:
    int msgBox(const QString &prompt, int style, const QString &title) override
    {
        gCartel.CartelCerrar();
        return BackendDelante::msgBox(prompt, style, title);
    }
    QString inputBox(const QString &prompt, const QString &title, const QString &defaultText) override
    {
        gCartel.CartelCerrar();
        return BackendDelante::inputBox(prompt, title, defaultText);
    }
    void showModal(ui::ModalDialog &dialog) override
    {
        gCartel.CartelCerrar();
        BackendDelante::showModal(dialog);
    }
};

} // namespace

FrmEditArticulos &FrmEditArticulos::Instancia()
{
    if (!instancia_) {
        instancia_ = new FrmEditArticulos();
        instancia_->Form_Load();
    }
    return *instancia_;
}

bool FrmEditArticulos::Existe()
{
    return instancia_ != nullptr;
}

void FrmEditArticulos::Libera()
{
    delete instancia_;
    instancia_ = nullptr;
}

void FrmEditArticulos::EstableceEjecutorScript(EjecutorScript f)
{
    Ejecutor() = std::move(f);
}

FrmEditArticulos::FrmEditArticulos() : QMainWindow(nullptr)
{
    setObjectName(QStringLiteral("FrmEditArticulos"));
    setWindowTitle(QStringLiteral("Actualizacion de Articulos"));
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    setGeometry(ctl::Twips(120, 450, 10965, 6360));
    setWindowState(Qt::WindowMaximized);
    ConstruyeControles();
    Conecta();
}

FrmEditArticulos::~FrmEditArticulos()
{
    if (instancia_ == this)
        instancia_ = nullptr;
}

void FrmEditArticulos::ConstruyeControles()
{
    auto *centro = new QWidget(this);
    centro->setObjectName(QStringLiteral("Centro"));
    // The form's own font, which the twip sizes of its controls were made for.
    centro->setFont(FuenteVentana());
    setCentralWidget(centro);

    // The caption runs to two lines in its 3375 twips, as the designed
    // label did; it gets the height those two lines need when the font's
    // lines are taller than the design's (up to the list below it).
    Label1 = new QLabel(QStringLiteral("Selecciones la Lista de precios con la que desea trabajar"), centro);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ctl::Coloca(Label1, 120, 0, 3375, 375);
    Label1->resize(Label1->width(), qMin(qMax(Label1->height(), Label1->heightForWidth(Label1->width())), ctl::Px(480)));

    CmbListas = new QComboBox(centro);
    CmbListas->setObjectName(QStringLiteral("CmbListas"));
    CmbListas->setEditable(false);
    ctl::Coloca(CmbListas, 120, 480, 3375, 315);

    LblCalsePR = new QLabel(QStringLiteral("CLASE 1"), centro);
    LblCalsePR->setObjectName(QStringLiteral("LblCalsePR"));
    LblCalsePR->setFont(FuenteVentana(true));
    ctl::Coloca(LblCalsePR, 3720, 480, 765, 195);
    LblCalsePR->adjustSize();

    CmdArticulos = new QPushButton(QStringLiteral("&Actualizaci\u00F3n de Art\u00EDculos"), centro);
    CmdArticulos->setObjectName(QStringLiteral("CmdArticulos"));
    CmdArticulos->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ctl::Coloca(CmdArticulos, 4680, 120, 2535, 615);

    CmdSalir = new QPushButton(QStringLiteral("&Salir"), centro);
    CmdSalir->setObjectName(QStringLiteral("CmdSalir"));
    CmdSalir->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    ctl::Coloca(CmdSalir, 7320, 120, 1335, 615);

    Lblinfo = new QLabel(QStringLiteral("..."), centro);
    Lblinfo->setObjectName(QStringLiteral("Lblinfo"));
    Lblinfo->setAlignment(Qt::AlignCenter);
    Lblinfo->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255); background-color: rgb(192, 192, 255);"));
    Lblinfo->setFont(ui::FuenteFormularios(11.25));
    ctl::Coloca(Lblinfo, 8760, 0, 2175, 255);
    Lblinfo->hide();

    CmbAcciones = new QComboBox(centro);
    CmbAcciones->setObjectName(QStringLiteral("CmbAcciones"));
    CmbAcciones->setEditable(false);
    ctl::Coloca(CmbAcciones, 8760, 360, 2175, 315);

    QvDbGrid1 = new QvDbGrid(centro);
    QvDbGrid1->setObjectName(QStringLiteral("QvDbGrid1"));
    QvDbGrid1->setSql(QString());
    QvDbGrid1->setPrimaryKey(QStringLiteral("ID"));
    QvDbGrid1->setPageSize(4000);
    QvDbGrid1->setAnchoColFijo(false);
    QvDbGrid1->setCamposSel(QString());
    QvDbGrid1->setCampos(QString());
    QvDbGrid1->setOrdinalSel(QString());
    QvDbGrid1->setColumnas(false);
    QvDbGrid1->setOrderBy(QString());
    QvDbGrid1->setOrdenSent(0);
    QvDbGrid1->setFormatDate(103);
    // The loading notice's Cancelar stops the grid's statement too.
    QvDbGrid1->CancelacionExterna = [] { return gCartel.Cancelado(); };
    ctl::Coloca(QvDbGrid1, 120, 840, 10815, 5175);

    sbStatusBar = new ctl::StatusBar(this);
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    setStatusBar(sbStatusBar);
    struct PanelInicial {
        const char *clave;
        int ancho;
    };
    // The spring panel comes first and the others are put before it: the
    // bar takes a panel's stretch when a panel is added, so the message
    // panel then fills the room left and the panels start at the left edge.
    ctl::Panel &mensaje = sbStatusBar->AddPanel(QStringLiteral("MENSAJE"));
    mensaje.setWidth(2000);
    mensaje.setAutoSize(ctl::Panel::sbrSpring);
    int indice = 1;
    for (const PanelInicial &p : {PanelInicial{"VERSION", 1200}, PanelInicial{"SERVER", 2000},
                                  PanelInicial{"BASEDEDATOS", 2000}, PanelInicial{"USUARIO", 1800},
                                  PanelInicial{"CAJA", 1800}}) {
        ctl::Panel &panel = sbStatusBar->AddPanel(QString::fromLatin1(p.clave), QString(), indice++);
        panel.setWidth(p.ancho);
    }

    SkinFramework1 = new SkinFramework(this);

    // While a load or a search runs: "Salir" is a close, held as the title
    // bar's; the list box, the actions and the edit command take nothing
    // and look so; refused input is told on the status bar.
    ui::MarcaCierre(CmdSalir, this);
    ui::AvisoTrabajoLargo(this, [this](bool largo) {
        const std::initializer_list<QWidget *> quietos{CmbListas, CmbAcciones, CmdArticulos};
        QWidget *foco = QApplication::focusWidget();
        if (largo && std::find(quietos.begin(), quietos.end(), foco) != quietos.end())
            focoAntes_ = foco;
        for (QWidget *w : quietos)
            w->setEnabled(!largo);
        // Disabling moved the focus on: it goes back where the operator had it.
        if (!largo && focoAntes_)
            focoAntes_->setFocus();
        if (!largo)
            focoAntes_.clear();
    });
    ui::EstableceLineaEstado(this, [this](const QString &texto) {
        ctl::Panel &p = sbStatusBar->Panels(QStringLiteral("MENSAJE"));
        if (!texto.isEmpty()) {
            if (!mensajeAntes_)
                mensajeAntes_ = p.Text();
            p.setText(texto);
            return;
        }
        if (mensajeAntes_ && p.Text() == ui::MensajeOcupado())
            p.setText(*mensajeAntes_);
        mensajeAntes_.reset();
    });

    setTabOrder(CmbListas, CmdArticulos);
    setTabOrder(CmdArticulos, CmdSalir);
    setTabOrder(CmdSalir, CmbAcciones);
    setTabOrder(CmbAcciones, QvDbGrid1);
}

void FrmEditArticulos::Conecta()
{
    connect(CmbListas, &QComboBox::activated, this, [this](int) { CmbListas_Click(); });
    connect(CmbAcciones, &QComboBox::activated, this, [this](int) { CmbAcciones_Click(); });
    connect(CmdArticulos, &QPushButton::clicked, this, [this] { CmdArticulos_Click(); });
    connect(CmdSalir, &QPushButton::clicked, this, [this] { CmdSalir_Click(); });
    connect(QvDbGrid1, &QvDbGrid::MsFlexGridDblClick, this, [this] { QvDbGrid1_MsFlexGridDblClick(); });
    connect(QvDbGrid1, &QvDbGrid::MSFlexGridKeyDown, this,
            [this](short &k, short &s) { QvDbGrid1_MSFlexGridKeyDown(k, s); }, Qt::DirectConnection);
    connect(QvDbGrid1, &QvDbGrid::MSFlexGridKeyUp, this,
            [this](short &k, short &s) { QvDbGrid1_MSFlexGridKeyUp(k, s); }, Qt::DirectConnection);
    connect(QvDbGrid1, &QvDbGrid::MSFlexGridRowColChange, this, [this] { QvDbGrid1_MSFlexGridRowColChange(); });
    connect(QvDbGrid1, &QvDbGrid::PaginaCargada, this, [this](long &) { MarcaFilaActual(); }, Qt::DirectConnection);
    connect(QvDbGrid1->MsFlexGrid, &ctl::FlexGrid::SelChange, this, [this] { RangoDeFilasEnteras(); });
}

void FrmEditArticulos::Form_Load()
{
    auto skip = vb::Tail::Skipping(QStringLiteral("Form_Load"));
    skip.step([&] {
        QString cs;
        InicioAplicacion(QString(), cs, 3);
    });
    skip.step([&] { AplicaEstilos(*this); });
    skip.step([&] { esHotel = !gParametroAdicional.isEmpty(); });
    skip.step([&] { CreaVistas(); });
    skip.step([&] { listaDefecto_ = Cfg(QStringLiteral("MAVE_ListaPr")).trimmed(); });
    skip.step([&] { clasePrecio_ = planilla::ClasePrecio(Cfg(QStringLiteral("MAVE_ClasePr")),
                                                           Cfg(QStringLiteral("ClasePrecioVenta"))); });
    skip.step([&] {
        LblCalsePR->setText(QStringLiteral("Precio ") + clasePrecio_);
        LblCalsePR->adjustSize();
    });
    skip.step([&] { ActualizaBarraEstado(*sbStatusBar, QString()); });
    skip.step([&] {
        QPalette p = CmbAcciones->palette();
        p.setColor(QPalette::Text, Qt::red);
        p.setColor(QPalette::ButtonText, Qt::red);
        CmbAcciones->setPalette(p);
        CmbAcciones->clear();
        // Each item shows its caption; the whole item (caption, 500 blanks,
        // letter) is its data. Shown whole, the list opened as wide as the
        // screen with "..." in the middle.
        for (const QString &item : planilla::ItemsAcciones()) {
            const qsizetype blancos = item.indexOf(QStringLiteral("  "));
            CmbAcciones->addItem(blancos < 0 ? item : item.left(blancos), item);
        }
        // The chosen action stays in the box while it asks: the box is as
        // wide as its longest caption (in this font wider than designed).
        CmbAcciones->resize(std::max(CmbAcciones->width(), CmbAcciones->sizeHint().width()), CmbAcciones->height());
        // Not maximised the window still shows it whole, its drop-down
        // arrow inside the right edge with the designed margin.
        setMinimumWidth(std::max(minimumWidth(), CmbAcciones->geometry().right() + 1 + ctl::Px(30)));
    });
    skip.step([&] { LlenaListas(); });
    skip.step([&] { CargarDatos(QString()); });
    skip.step([&] {
        CmbAcciones->setCurrentIndex(0);
        CmbAcciones_Click();
        QvDbGrid1->MsFlexGrid->setFocus();
    });
}

// Runs the view scripts when the database lacks a view the grid reads.
void FrmEditArticulos::CreaVistas()
{
    const QString carpeta = InstallationSettings::Current().programFolder();
    auto corre = [&](const QString &archivo) {
        if (Ejecutor())
            Ejecutor()(QDir(carpeta).filePath(archivo));
    };
    if (!gConexion->ExisteTablaDB(QStringLiteral("VT_PLANILLA_PRECIOS")))
        corre(QStringLiteral("VT_PLANILLA_PRECIOS.sql"));
    if (!gConexion->ExisteTablaDB(QStringLiteral("VT_PLANILLA_PRECIOS_RESUMIDO")) ||
        !gConexion->ExisteTablaDB(QStringLiteral("VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA")))
        corre(QStringLiteral("VT_PLANILLA_PRECIOS_RESUMIDO.sql"));
}

void FrmEditArticulos::LlenaListas()
{
    ado::Recordset rs;
    gConexion->AbrirRecordset(QStringLiteral("SELECT * FROM V_MA_PRECIOSCAB WHERE TIPOLISTA ='V'"), rs,
                              ado::Connection::Nothing(), 0, 1);
    CmbListas->clear();
    if (rs.State() == 0)
        return;
    for (; !rs.Eof(); rs.MoveNext())
        CmbListas->addItem(planilla::ItemLista(rs.Fields(QStringLiteral("IdLista")).Value(),
                                               rs.Fields(QStringLiteral("Nombre")).Value()));
    rs.Close();
    CmbListas->setCurrentIndex(-1);
}

void FrmEditArticulos::CargarDatos(const QString &IdLista)
{
    // Cleared however the load ends, so the list combo keeps working.
    struct Bandera {
        bool &b;
        explicit Bandera(bool &x) : b(x) { b = true; }
        ~Bandera() { b = false; }
    } bandera(cargando_);
    // A new load shows no marks.
    filaDesmarcada_ = -1;

    vb::Tail tail(QStringLiteral("Cargar Datos"), [](const vb::ErrorVB &e, const QString &rutina) {
        gCartel.CartelCerrar();
        return util::DialogoError(e, vb::vbAbortRetryIgnore | vb::vbCritical, rutina);
    });
    bool cancelado = false;
    tail.step([&] { gCartel.CartelInicio(QStringLiteral("Cargando"), true); });
    tail.step([&] { gCartel.CartelMostrar(cancelado); });
    tail.step([&] { Lblinfo->hide(); });
    tail.step([&] { gCartel.CartelMostrar(cancelado, QVariant(QStringLiteral("Cargando Datos"))); });
    QString sql;
    tail.step([&] { sql = planilla::SentenciaGrilla(IdLista, clasePrecio_); });
    tail.step([&] { QvDbGrid1->setSql(sql); });
    tail.step([&] { QvDbGrid1->setColumnas(false); });
    tail.step([&] {
        const CartelFueraDeLosCuadros cuadros;
        QvDbGrid1->LoadQvDBGrid();
    });
    tail.step([&] { gCartel.CartelCerrar(); });
}

void FrmEditArticulos::CmbListas_Click()
{
    if (cargando_ || CmbListas->currentText().isEmpty())
        return;
    const QString codigo = planilla::CodigoDeItemLista(CmbListas->currentText());
    if (codigo.isEmpty())
        return;
    CargarDatos(util::UtilTexto::AlinearDerecha(codigo, 4));
    // A load cancelled or timed out leaves the grid on the list it showed:
    // the combo says so too. A failed one shows no rows under the list
    // chosen, which Actualizar then tries again.
    if (QvDbGrid1->CargaInterrumpida()) {
        const QSignalBlocker b(CmbListas);
        CmbListas->setCurrentIndex(indiceLista_);
    } else {
        indiceLista_ = CmbListas->currentIndex();
    }
}

void FrmEditArticulos::CmbAcciones_Click()
{
    CmbAcciones->setPalette(QPalette());
    const QVariant item = CmbAcciones->currentData();
    const QString letra = planilla::LetraAccion(item.isValid() ? item.toString() : CmbAcciones->currentText());
    if (letra == planilla::kAccionNeutra || letra.isEmpty())
        return;
    RealizaAccion(*QvDbGrid1->MsFlexGrid, nullptr, letra);
    CmbAcciones->setCurrentIndex(0);
    CmbAcciones_Click();
}

void FrmEditArticulos::CmdSalir_Click()
{
    close();
}

void FrmEditArticulos::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    Form_Resize();
}

void FrmEditArticulos::Form_Resize()
{
    auto skip = vb::Tail::Skipping(QStringLiteral("Form_Resize"));
    skip.step([&] {
        const int ancho = width() - ctl::Px(200);
        // The formula takes the window's outer height, title bar and borders
        // included. Those are the window manager's here, and not yet known
        // when the first resize comes, so the designed window's frame
        // (6845 - 6360 twips) stands for them: the grid ends the designed
        // 90 twips above the status bar whatever draws the frame.
        const int alto =
            height() + ctl::Px(kMarcoDiseno) - CmdArticulos->height() - sbStatusBar->height() - ctl::Px(800);
        if (ancho > 0 && alto > 0)
            QvDbGrid1->resize(ancho, alto);
    });
}

void FrmEditArticulos::closeEvent(QCloseEvent *e)
{
    Form_Unload();
    e->accept();
}

// The program ends with its window: the connections are closed and the
// event loop told to finish, whatever other window is still open.
void FrmEditArticulos::Form_Unload()
{
    if (descargado_)
        return;
    descargado_ = true;
    auto skip = vb::Tail::Skipping(QStringLiteral("Form_Unload"));
    for (InstanciaDB *db : {&gConexion, &gConexionQV, &gConexionRemota, &gConexionGrupo}) {
        skip.step([&] {
            if (db->Existe() && (*db)->gCnn.State() != 0)
                (*db)->gCnn.Close();
            if (db->Existe())
                (*db)->gOpenFlag = false;
        });
    }
    QCoreApplication::quit();
}
