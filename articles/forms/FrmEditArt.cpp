// The article edit form: its controls and their places, the load, the
// reset and the detail area (fill, clear, browse and edit mode).
// The form is one class over the FrmEditArt*.cpp files, split by panel:
// this file wires the picture panel's buttons (FrmEditArtImagen.cpp), which
// shows its path through MuestraEnCaja here. Their calls to each other are
// one class's own, so they share FrmEditArt.h rather than smaller headers.
#include "articles/forms/FrmEditArt.h"

#include "articles/GuardarArticulo.h"
#include "articles/ImagenArticulo.h"
#include "articles/ImporteLista.h"
#include "articles/cFormulas.h"
#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "platform/controls/Brixel2021.h"
#include "platform/controls/ComboConClave.h"
#include "platform/controls/Twips.h"
#include "platform/controls/VbKeys.h"
#include "platform/ui/Ocupado.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilDialogo.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/ErrorTail.h"
#include "platform/vb/Format.h"
#include "startup/Configuracion.h"
#include "startup/Utilidades.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QPointer>
#include <QScopeGuard>
#include <QPushButton>
#include <QToolButton>

using util::UtilControles;
using util::UtilTexto;

FrmEditArt *FrmEditArt::instancia_ = nullptr;

namespace {

// The typing limit a box was designed with.
constexpr const char *kLargoDiseno = "largoDiseno";

// A box's limit back to its design, never below texto nor, unless the
// text is about to be replaced, below the text it holds (a lower limit
// would cut it).
void AjustaLimite(QLineEdit *caja, qsizetype texto = 0, bool reemplazado = false)
{
    const int diseno = caja->property(kLargoDiseno).isValid() ? caja->property(kLargoDiseno).toInt() : caja->maxLength();
    const qsizetype actual = reemplazado ? 0 : caja->text().size();
    caja->setMaxLength(int(std::max<qsizetype>({diseno, actual, texto})));
}

QString literal(const QString &t)
{
    return data::DialectoSql::LiteralTexto(t);
}

} // namespace

FrmEditArt &FrmEditArt::Instancia()
{
    if (!instancia_)
        instancia_ = new FrmEditArt();
    return *instancia_;
}

bool FrmEditArt::Existe()
{
    return instancia_ != nullptr;
}

FrmEditArt::FrmEditArt() : FrmEditArt(DisenoEstandar(), VarianteFormulario{})
{
}

FrmEditArt::FrmEditArt(const DisenoFormulario &diseno, VarianteFormulario variante) : variante_(std::move(variante))
{
    setObjectName(QStringLiteral("FrmEditArt"));
    ConstruyeControles(diseno);
}

FrmEditArt::~FrmEditArt()
{
    if (instancia_ == this)
        instancia_ = nullptr;
}

DisenoFormulario FrmEditArt::DisenoEstandar()
{
    DisenoFormulario d;
    d.ancho = 10260;
    d.alto = 5115;
    d.cantidadCajas = 20;
    // index, DataField, Tag, MaxLength, caption, place, caption's place
    d.cajas = {
        // The code box takes a typed or scanned code of any length: the
        // check refuses one past the stored 25 instead of a cut to another.
        {0, "IdArticulo", "V_ma_articulos", 0, "Código Interno:", 1680, 900, 2400, 120, 1500},
        {1, "descripcion", "", 100, "Descripción:", 1680, 1260, 5400, 120, 1500},
        {2, "PRECIO1", "", 0, "Precio Venta", 1680, 2340, 1335, 120, 1500},
        {3, "CuentaProveedor", "vt_proveedores", 15, nullptr, 6000, 2340, 1080, 0, 0},
        {4, "IdRubro", "v_ta_rubros", 4, "Rubro:", 1680, 1620, 600, 120, 1500},
        {5, "IdUnidad", "V_ta_unidad", 4, "Unidad Medida:", 1680, 1980, 600, 120, 1500},
        {7, "Impuestos", "", 0, "Impuesto.Int.", 5040, 3060, 1335, 3120, 1800},
        {8, "TasaIVA", "", 0, "IVA %:", 1680, 3060, 1335, 120, 1500},
        {9, "Costo", "", 100, "Costo sin iva:", 1680, 2700, 1335, 120, 1500},
        {10, "CantidadPropuesta", "", 0, "Cantidad Propuesta", 5040, 2700, 1335, 3120, 1800},
        {19, "RutaImagen", "", 100, nullptr, 7200, 2880, 2955, 0, 0},
    };
    d.destinos = {{"Cocina", "C"}, {"Barra", "B"}, {"Barra 2", "R"}};
    d.marcoDestinos = {120, 3780, 6960, 855};
    d.etiquetaMoneda = {3240, 2370, 720, 255};
    d.moneda = {3960, 2340, 3120, 315};
    d.exento = {1680, 3420, 2400, 285};
    d.descRubro = {2340, 1650, 4740, 255};
    d.descUnidad = {2340, 2010, 4740, 255};
    d.etiquetaImagen = {7200, 0, 3015, 255};
    d.imagen = {7200, 240, 3015, 2535};
    d.pegar = {7560, 3240, 2175, 375};
    d.buscar = {7560, 3720, 1095, 375};
    d.abrir = {8640, 3720, 1095, 375};
    d.google = {7560, 4200, 2175, 375};
    d.quitar = {7560, 4680, 2175, 375};
    // Top to bottom, left to right; the picture path last, with its panel.
    d.ordenTabulacion = {0, 1, 4, 5, 2, DisenoFormulario::kOrdenMoneda, 3, 9, 10, 8, 7, 19};
    return d;
}

void FrmEditArt::ConstruyeControles(const DisenoFormulario &d)
{
    setWindowTitle(QStringLiteral("Actualizacion de Articulos"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(ctl::Px(d.ancho), ctl::Px(d.alto));
    auto en = [](QWidget *w, const DisenoFormulario::Lugar &l) { ctl::Coloca(w, l.izquierda, l.arriba, l.ancho, l.alto); };

    Brixel1_ = new ctl::Brixel2021(this);
    Brixel1_->setObjectName(QStringLiteral("Brixel1"));
    ctl::Coloca(Brixel1_, 0, 0, 7080, 780);
    AjustaBarra();
    // Cerrar and F10 during a load or a save are a close, held as the
    // title bar's is.
    ui::MarcaCierre(Brixel1_->Boton(ctl::Brixel2021::Cerrar), this);
    ui::MarcaTeclaCierre(this, Qt::Key_F10);

    if (d.marcoPrecios) {
        marcoPrecios_ = new QGroupBox(QString::fromUtf8(d.marcoPrecios), this);
        marcoPrecios_->setObjectName(QStringLiteral("Frame1"));
        en(marcoPrecios_, d.lugarMarcoPrecios);
    }
    txtFields_.assign(size_t(d.cantidadCajas), nullptr);
    causesValidation_.assign(size_t(d.cantidadCajas), false);
    for (const DisenoFormulario::Caja &c : d.cajas) {
        QWidget *padre = c.enMarco && marcoPrecios_ ? static_cast<QWidget *>(marcoPrecios_) : this;
        auto *t = new QLineEdit(padre);
        t->setObjectName(QStringLiteral("txtFields"));
        util::SetIndex(t, c.indice);
        util::SetDataField(t, QString::fromLatin1(c.campo));
        util::SetTag(t, QString::fromLatin1(c.tag));
        if (c.largo > 0)
            t->setMaxLength(c.largo);
        t->setProperty(kLargoDiseno, t->maxLength());
        // Typing never makes a text longer than the design or than it is.
        connect(t, &QLineEdit::textEdited, t, [t] { AjustaLimite(t); });
        ctl::Coloca(t, c.izquierda, c.arriba, c.ancho, 285);
        txtFields_[size_t(c.indice)] = t;
        if (c.etiqueta) {
            auto *l = new QLabel(QString::fromUtf8(c.etiqueta), padre);
            l->setObjectName(QStringLiteral("Label1"));
            ctl::Coloca(l, c.etiquetaIzquierda, c.arriba + 30, c.etiquetaAncho, 255);
            etiquetas_.push_back(l);
            // The box's messages name it as its caption does.
            t->setProperty("etiqueta", QVariant::fromValue<QObject *>(l));
            if (qstrcmp(c.campo, "PRECIO1") == 0)
                etiquetaPrecio_ = l;
        }
        t->installEventFilter(this);
    }
    QLineEdit *ruta = UtilControles::Control(txtFields_, UtilControles::IndiceCampo(QStringLiteral("RutaImagen"), txtFields_));
    for (const char *campo : {"Impuestos", "TasaIVA", "Costo"}) {
        QLineEdit *t = UtilControles::Control(txtFields_, UtilControles::IndiceCampo(QString::fromLatin1(campo), txtFields_));
        t->setAlignment(Qt::AlignRight);
        t->setEnabled(false);
    }
    txtFields_[1]->setEnabled(false);
    UtilControles::Control(txtFields_, UtilControles::IndiceCampo(QStringLiteral("Costo"), txtFields_))->setReadOnly(true);
    txtFields_[3]->setVisible(false);
    ruta->setToolTip(QStringLiteral("Ubicacion de la imagen"));

    lblDesc_[0] = new QLabel(QStringLiteral("..."), this);
    util::SetDataField(lblDesc_[0], QStringLiteral("IdRubro"));
    util::SetTag(lblDesc_[0], QStringLiteral("Descripcion"));
    en(lblDesc_[0], d.descRubro);
    lblDesc_[1] = new QLabel(QStringLiteral("..."), this);
    util::SetDataField(lblDesc_[1], QStringLiteral("IdUnidad"));
    util::SetTag(lblDesc_[1], QStringLiteral("descripcion"));
    en(lblDesc_[1], d.descUnidad);
    for (int i = 0; i < 2; ++i) {
        lblDesc_[size_t(i)]->setObjectName(QStringLiteral("lblDesc"));
        util::SetIndex(lblDesc_[size_t(i)], i);
    }

    auto *lblMoneda = new QLabel(QStringLiteral("Moneda"), this);
    en(lblMoneda, d.etiquetaMoneda);
    // The padding of its items hides their codes, which the form reads back.
    CmbMoneda_ = new ctl::ComboConClave(this);
    CmbMoneda_->setObjectName(QStringLiteral("CmbMoneda"));
    CmbMoneda_->setToolTip(QStringLiteral("Imprime equivalencia en la moneda seleccionada"));
    en(CmbMoneda_, d.moneda);

    ChkFields0_ = new QCheckBox(QStringLiteral("Exento de IVA"), this);
    ChkFields0_->setObjectName(QStringLiteral("ChkFields"));
    util::SetIndex(ChkFields0_, 0);
    util::SetDataField(ChkFields0_, QStringLiteral("Exento"));
    ChkFields0_->setEnabled(false);
    en(ChkFields0_, d.exento);

    Frame1_ = new QGroupBox(QStringLiteral("Impresion de comanda en Cocina o Barra"), this);
    en(Frame1_, d.marcoDestinos);
    for (std::size_t i = 0; i < d.destinos.size(); ++i) {
        auto *c = new QCheckBox(QString::fromLatin1(d.destinos[i].first), Frame1_);
        c->setObjectName(QStringLiteral("ChkComanda"));
        util::SetIndex(c, int(i));
        util::SetTag(c, QString::fromLatin1(d.destinos[i].second));
        ctl::Coloca(c, 360 + int(i) * d.pasoDestino, 360, d.anchoDestino, 315);
        ChkComanda_.push_back(c);
    }

    Label2_ = new QLabel(QStringLiteral("Imagen"), this);
    Label2_->setObjectName(QStringLiteral("Label2"));
    Label2_->setAlignment(Qt::AlignCenter);
    QFont negrita = Label2_->font();
    negrita.setBold(true);
    Label2_->setFont(negrita);
    Label2_->setAutoFillBackground(true);
    Label2_->setStyleSheet(QStringLiteral("background-color: #C0FFFF;"));
    en(Label2_, d.etiquetaImagen);
    PicLogo_ = new QLabel(this);
    PicLogo_->setObjectName(QStringLiteral("PicLogo"));
    PicLogo_->setFrameShape(QFrame::Box);
    en(PicLogo_, d.imagen);

    auto boton = [&](QPushButton *&b, const char *nombre, const char *texto, const DisenoFormulario::Lugar &l) {
        b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nombre));
        // No button of the form is a default one: Enter on the currency or
        // a destination box pressed PEGAR (a dialog's first button).
        b->setAutoDefault(false);
        en(b, l);
    };
    boton(cmdPegar_, "cmdPegar", "PEGAR", d.pegar);
    boton(CmdBuscar_, "CmdBuscar", "Buscar", d.buscar);
    boton(CmdAbrir_, "CmdAbrir", "Abrir", d.abrir);
    CmdAbrir_->setToolTip(QStringLiteral("Abrir URL"));
    boton(CmdGoogle_, "CmdGoogle", "Buscar en Google", d.google);
    boton(cmdQuitar_, "cmdQuitar", "Borrar", d.quitar);

    // Tab order follows the layout's order, else the boxes' indexes.
    std::vector<QWidget *> orden;
    if (d.ordenTabulacion.empty()) {
        for (QLineEdit *t : txtFields_)
            if (t)
                orden.push_back(t);
    } else {
        for (int i : d.ordenTabulacion) {
            QWidget *w = i == DisenoFormulario::kOrdenMoneda ? static_cast<QWidget *>(CmbMoneda_)
                         : i >= 0 && size_t(i) < txtFields_.size() ? txtFields_[size_t(i)] : nullptr;
            if (w)
                orden.push_back(w);
        }
    }
    for (size_t i = 1; i < orden.size(); ++i)
        setTabOrder(orden[i - 1], orden[i]);

    // Key preview: every key of the form reaches Form_KeyDown first.
    for (QWidget *w : findChildren<QWidget *>())
        if (!qobject_cast<QLineEdit *>(w))
            w->installEventFilter(this);

    // The one place where events meet their handlers.
    connect(Brixel1_, &ctl::Brixel2021::Click, this, [this](QString &b) { Brixel1_Click(b); });
    connect(CmdBuscar_, &QPushButton::clicked, this, [this] { CmdBuscar_Click(); });
    connect(CmdAbrir_, &QPushButton::clicked, this, [this] { CmdAbrir_Click(); });
    connect(cmdPegar_, &QPushButton::clicked, this, [this] { cmdPegar_Click(); });
    connect(CmdGoogle_, &QPushButton::clicked, this, [this] { CmdGoogle_Click(); });
    connect(cmdQuitar_, &QPushButton::clicked, this, [this] { cmdQuitar_Click(); });
}

// The toolbar's captions must fit beside the picture panel ("Consultar"
// showed as "Con...tar"): its buttons sit close together and, when still
// too wide, their captions take a slightly smaller size.
void FrmEditArt::AjustaBarra()
{
    if (QLayout *l = Brixel1_->layout()) {
        l->setSpacing(0);
        l->setContentsMargins(0, 0, 0, 0);
    }
    QFont f = Brixel1_->font();
    while (Brixel1_->sizeHint().width() > Brixel1_->width() && f.pointSizeF() > 7) {
        f.setPointSizeF(f.pointSizeF() - 0.25);
        for (QToolButton *b : Brixel1_->findChildren<QToolButton *>())
            b->setFont(f);
        Brixel1_->layout()->invalidate();
    }
}

// ---- control access loads the form

QLineEdit *FrmEditArt::txtFields(int index) { return carga_(txtFields_, index); }

const std::vector<QLineEdit *> &FrmEditArt::txtFieldsArray() { return carga_(txtFields_); }

QCheckBox *FrmEditArt::ChkComanda(int index) { return carga_(ChkComanda_, index); }

QCheckBox *FrmEditArt::ChkFields(int index)
{
    Carga();
    return index == 0 ? ChkFields0_ : nullptr;
}

QComboBox *FrmEditArt::CmbMoneda() { return carga_(CmbMoneda_); }

QLabel *FrmEditArt::lblDesc(int index) { return carga_(lblDesc_, index); }

QLabel *FrmEditArt::PicLogo() { return carga_(PicLogo_); }

ctl::Brixel2021 *FrmEditArt::Brixel1() { return carga_(Brixel1_); }

QPushButton *FrmEditArt::Boton(const QString &nombre)
{
    Carga();
    return ctl::PorNombre<QPushButton>({cmdPegar_, CmdBuscar_, CmdAbrir_, CmdGoogle_, cmdQuitar_}, nombre);
}

QImage FrmEditArt::PicLogoImagen() const
{
    return PicLogo_->pixmap().toImage();
}

void FrmEditArt::closeEvent(QCloseEvent *e)
{
    // Closing the window unloads the form; it is never cancelled.
    e->accept();
    Unload();
}

void FrmEditArt::Unload()
{
    if (descargado_)
        return;
    if (enGrabacion_) {
        // The save goes on with this form's boxes: it goes when that ends.
        descargaPendiente_ = true;
        return;
    }
    descargado_ = true;
    RsArticulo = ado::Recordset::Nothing();
    hide();
    if (instancia_ == this)
        instancia_ = nullptr;
    deleteLater();
}

void FrmEditArt::Brixel1_Click(QString &Boton)
{
    // One save at a time: a second F2 (a key held down) or a click that
    // reached the form while it saved or deleted starts nothing inside it.
    if (enGrabacion_)
        return;
    const bool graba = Boton.compare(QLatin1String("GRABAR"), Qt::CaseInsensitive) == 0 ||
                       Boton.compare(QLatin1String("BORRAR"), Qt::CaseInsensitive) == 0;
    if (!graba) {
        Comando(Boton);
        return;
    }
    ui::Ocupado ocupado(ui::Ocupado::Grabacion);
    if (ocupado.Repetida())
        return;
    QPointer<FrmEditArt> vivo(this);
    {
        // Cleared however the save ends (a box the tests do not expect throws).
        enGrabacion_ = true;
        auto fin = qScopeGuard([&] {
            if (vivo)
                enGrabacion_ = false;
        });
        Comando(Boton);
    }
    if (vivo && std::exchange(descargaPendiente_, false))
        Unload();
}

QStringList FrmEditArt::NombresClases() const
{
    return {NOM_PCLASE1, NOM_PCLASE2, NOM_PCLASE3, NOM_PCLASE4, NOM_PCLASE5, NOM_PCLASE6, NOM_PCLASE7, NOM_PCLASE8};
}

// ---- load and reset

// The settings and the currency list the load reads; read again when an
// article is opened in a form whose load could not read them.
void FrmEditArt::LeeAjustes()
{
    auto skip = vb::Tail::Skipping(QStringLiteral("Form_Load"));
    skip.step([&] {
        ConsultaPorCodigo_ = Cfg(QStringLiteral("ConsultaPorCodigo")).trimmed().compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
    });
    skip.step([&] { CarpetaImagenes_ = Cfg(QStringLiteral("RutaImagenes")).trimmed(); });
    if (variante_.modoBarraUno)
        skip.step([&] { Brixel1_->setModoBarra(1); });
    skip.step([&] {
        CmbMoneda_->clear();
        ado::Recordset rs;
        gConexion->AbrirRecordset(QStringLiteral("SELECT * FROM TA_MONEDAS"), rs);
        if (rs.State() == ado::adStateOpen) {
            while (!rs.Eof()) {
                CmbMoneda_->addItem(data::TextoCampo(UtilTexto::ValorCampo(rs.Fields(QStringLiteral("Descripcion")))).trimmed() +
                                    QString(100, QLatin1Char(' ')) +
                                    data::TextoCampo(UtilTexto::ValorCampo(rs.Fields(QStringLiteral("Codigo")))).trimmed());
                rs.MoveNext();
            }
        }
        gConexion->CierraRecordset(rs);
    });
    skip.step([&] {
        // Only a setting that is missing gets the default: one that could
        // not be read is not overwritten.
        const long fallos = gConexion->FallosSinReconexiones();
        const bool falta = Cfg(QStringLiteral("RutaImagenes")).trimmed().isEmpty();
        if (variante_.carpetaPorDefecto && falta && gConexion->FallosSinReconexiones() == fallos) {
            GrabaDfg(QStringLiteral("RutaImagenes"), QString::fromLatin1(Rt_ImgThumbs::kCarpetaPorDefecto), QString(), false,
                     QStringLiteral("DATOS"), true, 0);
            CarpetaImagenes_ = Cfg(QStringLiteral("RutaImagenes")).trimmed();
        }
    });
}

void FrmEditArt::Form_Load()
{
    // Every read of the load is noted, however it ends.
    struct Lecturas {
        bool &fallida;
        const long antes = gConexion->FallosSinReconexiones();
        ~Lecturas() { fallida = gConexion->FallosSinReconexiones() != antes; }
    } lecturas{cargaFallida_};
    LeeAjustes();
    auto skip = vb::Tail::Skipping(QStringLiteral("Form_Load"));
    QString sql;
    skip.step([&] {
        QString codigo = pIdArticulo;
        if (ListaDef.isEmpty()) {
            sql = QStringLiteral("Select * from v_ma_articulos where idarticulo = ") + literal(UtilTexto::AlinearDerecha(codigo, 25));
        } else {
            if (codigo.isEmpty())
                codigo = txtFields_[0]->text().trimmed();
            sql = QStringLiteral(
                      "SELECT V_MA_Precios.IdLista, V_MA_Precios.IdArticulo, V_MA_Precios.DESCRIPCIONARTICULO, "
                      "V_MA_Precios.IdUnidad, V_TA_Rubros.Descripcion AS Rubro, V_MA_ARTICULOS.IMPUESTOS, "
                      "V_MA_ARTICULOS.TasaIVA, V_MA_Precios.CUENTAPROVEEDOR, V_MA_ARTICULOS.EXENTO, "
                      "V_MA_ARTICULOS.TalleDefault, TA_MONEDAS.DESCRIPCION AS Moneda "
                      // The list row with its article and currency, written from the list
                      // row's side (the same rows as currencies right-joined to articles
                      // right-joined to the row) so every engine reads it by its keys.
                      "FROM dbo.V_MA_Precios LEFT OUTER JOIN dbo.V_MA_ARTICULOS ON V_MA_ARTICULOS.IDARTICULO = V_MA_Precios.IdArticulo "
                      "LEFT OUTER JOIN dbo.TA_MONEDAS ON TA_MONEDAS.CODIGO = V_MA_ARTICULOS.Moneda "
                      "LEFT OUTER JOIN dbo.V_TA_Rubros ON V_MA_Precios.RUBRO = V_TA_Rubros.IdRubro "
                      "WHERE V_MA_Precios.IdArticulo = ") +
                  literal(UtilTexto::AlinearDerecha(codigo, 25)) + QStringLiteral(" AND V_MA_Precios.IdLista = ") +
                  literal(UtilTexto::AlinearDerecha(ListaDef, 4));
        }
    });
    skip.step([&] {
        TablaArticulos = QStringLiteral("V_MA_ARTICULOS");
        pIdArticulo = UtilTexto::AlinearDerecha(pIdArticulo.trimmed(), 25);
    });
    skip.step([&] { gConexion->AbrirRecordset(sql, RsArticulo); });
    bool hayFila = false;
    skip.step([&] { hayFila = RsArticulo.State() == ado::adStateOpen && !RsArticulo.Eof(); });
    if (!hayFila) {
        skip.step([&] { gConexion->CierraRecordset(RsArticulo); });
        skip.step([&] {
            ui::MsgBox(QStringLiteral("Debe seleccionar un articulo"), vb::vbCritical, QStringLiteral("Aviso al operador!!!"));
        });
        return;
    }
    skip.step([&] { inicializa(); });
    skip.step([&] { gConexion->CierraRecordset(RsArticulo); });
}

void FrmEditArt::inicializa()
{
    Carga();
    QString *nombres[] = {&NOM_PCLASE1, &NOM_PCLASE2, &NOM_PCLASE3, &NOM_PCLASE4,
                          &NOM_PCLASE5, &NOM_PCLASE6, &NOM_PCLASE7, &NOM_PCLASE8};
    for (int n = 1; n <= 8; ++n) {
        const QString v = Cfg(QStringLiteral("NOM_PCLASE") + QString::number(n)).trimmed();
        *nombres[n - 1] = v.isEmpty() ? QStringLiteral("Clase ") + QString::number(n) : v;
    }
    for (QCheckBox *c : ChkComanda_)
        c->setChecked(false);
    InicializaDetalle();
    DetalleOn(false);
}

// ---- detail area

void FrmEditArt::InicializaDetalle()
{
    Carga();
    UtilControles::LimpiarControles(this, 1);
    LimpiaMostrado();
    mostrado_.Reinicia();
}

void FrmEditArt::MuestraEnCaja(QLineEdit *caja, const QString &texto)
{
    AjustaLimite(caja, texto.size(), true);
    caja->setText(texto);
}

// What is shown with the article besides its bound boxes: the related
// descriptions, the picture, the currency and the destinations.
void FrmEditArt::LimpiaMostrado()
{
    MuestraTerminosPrecio(nullptr);
    for (QLabel *l : lblDesc_) {
        l->setText(QStringLiteral("..."));
        l->setToolTip(QString());
    }
    PicLogo_->clear();
    imglogo_ = QImage();
    imglogoToolTip_.clear();
    imagenesIlegibles_.clear();
    CmbMoneda_->setCurrentIndex(-1);
    for (QCheckBox *c : ChkComanda_)
        c->setChecked(false);
}

// The price box shows the stored price net of VAT and internal taxes: a
// new rate or new taxes typed change what the stored price shows as, and
// the save keeps the stored price (it writes only a typed one). The box
// shows it at once, so what is seen before the save is what reopens. A
// price typed before stays as typed: the save stores it at the new terms.
void FrmEditArt::RecalculaPrecioMostrado()
{
    if (!variante_.precioLista || !mostrado_.terminos)
        return;
    QLineEdit *precio =
        UtilControles::Control(txtFields_, UtilControles::IndiceCampo(QStringLiteral("PRECIO1"), txtFields_));
    if (!precio || precio->text() != mostrado_.precio)
        return;
    const TerminosPrecio antes = *mostrado_.terminos;
    TerminosPrecio t = antes;
    const auto texto = [this](const char *campo) {
        QLineEdit *c = UtilControles::Control(txtFields_, UtilControles::IndiceCampo(QString::fromLatin1(campo), txtFields_));
        return c ? c->text() : QString();
    };
    if (t.conIva)
        t.alicuota = UtilTexto::TextoANumero(texto("TasaIVA"));
    // Internal taxes count only where the prices are final ones.
    PrecioLista calculo;
    t.impuestos = calculo.TerminosDe(false, 0, false, true, UtilTexto::TextoAMoneda(texto("Impuestos")), 0, t.moneda,
                                     &antes)
                      .impuestos;
    if (t.alicuota == antes.alicuota && t.impuestos == antes.impuestos)
        return;
    vb::Moneda nuevo;
    try {
        nuevo = PrecioLista::PrecioMostrado(PrecioLista::PrecioAlmacenado(UtilTexto::TextoAMoneda(mostrado_.precio), antes), t);
    } catch (const vb::ErrorVB &) {
        return; // a price that cannot be shown at these terms: the save says so
    }
    precio->setText(vb::Format(nuevo.toDouble()));
    mostrado_.precio = precio->text();
    mostrado_.terminos = t;
    MuestraTerminosPrecio(&*mostrado_.terminos);
}

// The price box shows a net local price: its caption says so whenever
// those are not the terms the price is stored in (the currency beside it
// names where it is stored).
void FrmEditArt::MuestraTerminosPrecio(const TerminosPrecio *t)
{
    if (!etiquetaPrecio_)
        return;
    // Opened without a price class (the grid's Enter key) the box holds the
    // cost, and the save stores it there: its caption says so, not "Precio".
    const double clase = UtilTexto::TextoANumero(ClasePRdef);
    const bool costo = clase > -0.5 && clase < 0.5;
    const QString designado = costo ? QStringLiteral("Costo") : QStringLiteral("Precio Venta");
    const auto nombre = [costo](QString texto) {
        if (costo && texto.startsWith(QLatin1String("Precio")))
            texto.replace(0, 6, QStringLiteral("Costo"));
        return texto;
    };
    QString local;
    for (int i = 0; i < CmbMoneda_->count(); ++i)
        if (CmbMoneda_->itemText(i).right(50).trimmed() == QLatin1String("1"))
            local = CmbMoneda_->itemText(i).left(50).trimmed();
    const QString texto = t ? nombre(EtiquetaTerminos(*t, local)) : QString();
    const QString caja = t && !texto.isEmpty() ? nombre(DescripcionTerminos(*t, local)) : QString();
    etiquetaPrecio_->setText(texto.isEmpty() ? designado : texto);
    etiquetaPrecio_->setToolTip(caja);
    const int i = UtilControles::IndiceCampo(QStringLiteral("PRECIO1"), txtFields_);
    if (QLineEdit *precio = UtilControles::Control(txtFields_, i))
        precio->setToolTip(caja);
    // A longer caption takes a smaller size until it fits its place.
    QFont f = font();
    etiquetaPrecio_->setFont(f);
    while (etiquetaPrecio_->fontMetrics().horizontalAdvance(etiquetaPrecio_->text()) > etiquetaPrecio_->width() &&
           f.pointSizeF() > 6) {
        f.setPointSizeF(f.pointSizeF() - 0.25);
        etiquetaPrecio_->setFont(f);
    }
}

void FrmEditArt::DetalleOn(bool Off)
{
    Carga();
    auto skip = vb::Tail::Skipping(QStringLiteral("DetalleOn"));
    for (QLineEdit *t : txtFields_)
        if (t)
            skip.step([&] { t->setEnabled(Off); });
    skip.step([&] { txtFields_[0]->setEnabled(!Off); });
    const std::pair<long, bool> miembros[] = {{1745027082, !Off}, {1745027083, Off}, {1745027084, Off},
                                              {1745027088, Off},  {1745027089, !Off}};
    for (const auto &m : miembros)
        skip.step([&] { Brixel1_->setHabilitadoPorId(m.first, m.second); });
    skip.step([&] { CmbMoneda_->setEnabled(Off); });
}

bool FrmEditArt::DatosValidos()
{
    Carga();
    HayError_ = false;
    for (QLineEdit *t : txtFields_) {
        if (!t)
            continue;
        CampoValida(t);
        if (HayError_)
            break;
    }
    return !HayError_;
}

void FrmEditArt::AsignarDatos()
{
    Carga();
    auto skip = vb::Tail::Skipping(QStringLiteral("AsignarDatos"));
    auto columna = [&](const char *nombre) {
        return data::TextoCampo(UtilTexto::ValorCampo(RsArticulo.Fields(QString::fromLatin1(nombre))));
    };
    skip.step([&] { EsModificacion_ = true; });
    // Nothing of the article shown before stays: the form may hold one.
    skip.step([&] {
        const bool reactivar = mostrado_.reactivar;
        LimpiaMostrado();
        mostrado_.Reinicia();
        mostrado_.reactivar = reactivar;
    });
    skip.step([&] { PreparaCampos(); });
    // Each bound box takes its column's text whole (see MuestraEnCaja).
    skip.step([&] {
        const ado::Fields campos = RsArticulo.Fields();
        for (QLineEdit *t : txtFields_) {
            if (!t)
                continue;
            const QString campo = util::DataField(t);
            const bool enFila = !campo.isEmpty() && campos.IndexOf(campo) >= 0;
            if (enFila)
                AjustaLimite(t, UtilTexto::ValorCampo(campos.Item(campo).Value()).toString().size(), true);
        }
    });
    skip.step([&] { UtilControles::CargarControles(txtFields_, RsArticulo); });
    // The exempt box shows each article's own flag (a Null is not exempt).
    skip.step([&] { ChkFields0_->setChecked(false); });
    skip.step([&] {
        const QVariant v = RsArticulo.Fields(QStringLiteral("Exento")).Value();
        ChkFields0_->setChecked(v.isValid() && !v.isNull() &&
                                (v.typeId() == QMetaType::Bool ? v.toBool() : v.toDouble() != 0));
    });
    skip.step([&] {
        const QString talle = columna("talledefault");
        for (QCheckBox *c : ChkComanda_)
            if (DestinoMarcado(talle, util::Tag(c)))
                c->setChecked(true);
        if (variante_.cocinaSinDestinos && talle.trimmed().isEmpty())
            ChkComanda_[0]->setChecked(true);
    });
    skip.step([&] {
        const QString carpeta = Rt_ImgThumbs::RutaAbsoluta(CarpetaImagenes_);
        const QString codigo = Rt_ImgThumbs::NombreCodigo(columna("IdArticulo"));
        const QString miniaturas = UtilTexto::BarraFinal(carpeta + QStringLiteral("thumbs4"));
        bool buscarGrande = true;
        if (!columna("RutaImagen").isEmpty()) {
            for (const char *ext : {".bmp", ".jpg"}) {
                const QString ruta = miniaturas + codigo + QString::fromLatin1(ext);
                if (ExisteArchivoSinComillas(ruta)) {
                    AsignarFoto(ruta);
                    buscarGrande = false;
                    break;
                }
            }
        } else {
            imglogo_ = QImage();
        }
        if (buscarGrande) {
            const QString g = UtilTexto::BarraFinal(carpeta);
            for (const char *ext : {".bmp", ".jpg"}) {
                const QString ruta = g + codigo + QString::fromLatin1(ext);
                if (ExisteArchivoSinComillas(ruta)) {
                    AsignarFoto(ruta);
                    MuestraEnCaja(UtilControles::Control(txtFields_,
                                                         UtilControles::IndiceCampo(QStringLiteral("RutaImagen"), txtFields_)),
                                  ruta);
                    break;
                }
            }
        }
    });
    vb::Moneda precio;
    // The hotel form shows the article's own price columns: nothing to price.
    if (variante_.precioLista) {
    skip.step([&] {
        PrecioLista calculo;
        calculo.NoCalculaDescuentos = NoCalculaDescuentos;
        calculo.gDevolucionProveedor = gDevolucionProveedor;
        short clase = short(vb::CInt(UtilTexto::TextoANumero(ClasePRdef)));
        bool tieneIVA = false;
        vb::Moneda conIVA, precioLista;
        QString fecha, codArtPro;
        QString codigo = data::TextoCampo(RsArticulo.Fields(QStringLiteral("IdArticulo")).Value());
        precio = calculo.ImporteLista(ListaDef, clase, codigo, tieneIVA, conIVA, QStringLiteral("V"),
                                      UtilTexto::TextoANumero(columna("TasaIVA")), fecha, 0, QStringLiteral("1"), codArtPro,
                                      precioLista, false, nullptr, false);
        mostrado_.terminos = calculo.Terminos;
    });
    skip.step([&] {
        const int i = UtilControles::IndiceCampo(QStringLiteral("PRECIO1"), txtFields_);
        txtFields_[size_t(i)]->setText(vb::Format(precio.toDouble()));
        mostrado_.precio = txtFields_[size_t(i)]->text();
    });
    skip.step([&] { MuestraTerminosPrecio(mostrado_.terminos ? &*mostrado_.terminos : nullptr); });
    }
    skip.step([&] {
        const QString moneda = columna("Moneda").trimmed();
        mostrado_.moneda = moneda;
        for (int i = 0; i < CmbMoneda_->count(); ++i)
            if (CmbMoneda_->itemText(i).right(50).trimmed().compare(moneda, Qt::CaseInsensitive) == 0) {
                CmbMoneda_->setCurrentIndex(i);
                break;
            }
    });
    skip.step([&] {
        for (QLineEdit *t : txtFields_)
            if (t)
                mostrado_.campos.push_back({util::DataField(t), t->text()});
    });
}
