// The quick-entry form: its controls and places, loading, clearing for the
// next article, the option boxes and where they are kept, the form keys and
// the command buttons.
#include "quickentry/forms/FrmArtAlta.h"

#include "articles/ImagenArticulo.h"
#include "articles/ImporteLista.h"
#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "data/Sesion.h"
#include "platform/controls/VbKeys.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilDialogo.h"
#include "platform/util/UtilIni.h"
#include "platform/util/UtilSistema.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/ErrorTail.h"
#include "startup/Configuracion.h"
#include "startup/InstallationSettings.h"
#include "startup/TrataError.h"
#include "startup/ValoresInicio.h"
#include "startup/forms/ConfigFormWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

using util::UtilControles;
using util::UtilTexto;

FrmArtAlta *FrmArtAlta::instancia_ = nullptr;

namespace {

// Places and sizes are the form's twips; 15 twips are one pixel.
void coloca(QWidget *w, int izquierda, int arriba, int ancho, int alto)
{
    w->setGeometry(izquierda / 15, arriba / 15, ancho / 15, alto / 15);
}

const char *const kColorBlanco = "#FFFFFF";

// Left edge of the boxes inside the frame: room for the bold barcode caption.
constexpr int kCajas = 1950;

QString seccionLimpiar() { return gSeccionIni + QStringLiteral("LimpiarPantallaDeArticulos"); }

} // namespace

FrmArtAlta &FrmArtAlta::Instancia()
{
    if (!instancia_)
        instancia_ = new FrmArtAlta();
    return *instancia_;
}

bool FrmArtAlta::Existe() { return instancia_ != nullptr; }

FrmArtAlta::FrmArtAlta() : QDialog(nullptr)
{
    setObjectName(QStringLiteral("FrmArtAlta"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    ConstruyeControles();
}

FrmArtAlta::~FrmArtAlta()
{
    if (instancia_ == this)
        instancia_ = nullptr;
}

void FrmArtAlta::ConstruyeControles()
{
    setWindowTitle(QStringLiteral("Articulos"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(11115 / 15, 6735 / 15);
    setAutoFillBackground(true);
    QPalette fondo = palette();
    fondo.setColor(QPalette::Window, Qt::white);
    setPalette(fondo);

    Label1_ = new QLabel(QStringLiteral("Articulo inexistente...! - Opcion Alta Directa por Codigo de Barra"), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    Label1_->setAlignment(Qt::AlignCenter);
    Label1_->setStyleSheet(QStringLiteral("background-color: #FF0000; color: #FFFFFF; font-weight: bold;"));
    coloca(Label1_, 0, 0, 11115, 375);

    auto *ayuda1 = new QLabel(
        QStringLiteral("Puede obtener los datos desde la base de codigos de barra (F7) o completar los datos y pulsar F2 "
                       "para dar de alta el producto desde esta misma pantalla. El Rubro unidad y Marca pueden ser "
                       "cambiados."),
        this);
    ayuda1->setObjectName(QStringLiteral("Label3"));
    ayuda1->setWordWrap(true);
    coloca(ayuda1, 120, 420, 10875, 435);
    auto *ayuda2 = new QLabel(QStringLiteral("Pulse ESC para cerrar esta pantalla. "), this);
    ayuda2->setObjectName(QStringLiteral("Label4"));
    coloca(ayuda2, 120, 870, 10875, 255);

    auto boton = [&](QPushButton *&b, const char *nombre, const char *texto, int l, int t, int w, int h = 375) {
        b = new QPushButton(QString::fromUtf8(texto), this);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setFocusPolicy(Qt::NoFocus);
        coloca(b, l, t, w, h);
    };
    boton(CmdAlta_, "CmdAlta", "[F2] Grabar", 120, 1170, 1695);
    boton(CmdConsultar_, "CmdConsultar", "[F5] Consultar", 1935, 1170, 1695);
    boton(CmdCancelar_, "CmdCancelar", "[ESC] Cancelar", 3750, 1170, 1695);
    boton(CmdMaestro_, "CmdMaestro", "[F7] Obtener de Base Maestra", 5565, 1170, 3300);

    LblProceso_ = new QLabel(QStringLiteral("..."), this);
    LblProceso_->setObjectName(QStringLiteral("LblProceso"));
    LblProceso_->setAlignment(Qt::AlignCenter);
    LblProceso_->setFrameShape(QFrame::Box);
    LblProceso_->setAutoFillBackground(true);
    coloca(LblProceso_, 120, 1620, 7215, 315);
    MuestraProceso(QStringLiteral("..."), QString::fromLatin1(kColorBlanco));

    Frame1_ = new QFrame(this);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    Frame1_->setFrameShape(QFrame::Box);
    coloca(Frame1_, 120, 2010, 7215, 4155);

    struct CajaDef {
        int indice;
        const char *campo;
        const char *tag;
        int largo;
        const char *etiqueta;
        int arriba, izquierda, ancho, alto;
    };
    // index, DataField, Tag, MaxLength, caption, place inside the frame
    const CajaDef cajas[] = {
        {8, "Codigo", "V_MA_ARTICULOS", 25, "Codigo de Barras", 150, kCajas, 2250, 285},
        {0, "IdArticulo", "v_ma_articulos", 25, "Codigo :", 480, kCajas, 2250, 285},
        {1, "Descripcion", "", 150, "Descripción", 810, kCajas, 5145, 435},
        {3, "IdUnidad", "V_ta_unidad", 4, "Unidad Medida:", 1320, kCajas, 615, 285},
        {4, "IdRubro", "v_ta_rubros", 4, "Rubro:", 1650, kCajas, 615, 285},
        {5, "IdTipo", "v_ta_tipoArticulo", 4, "Marca", 1980, kCajas, 615, 285},
        {6, "IdFamilia", "v_ta_familias", 4, "Familia ( ** NO **)", 1980, kCajas, 615, 285},
        {7, "Costo", "", 0, "Costo......................", 2310, kCajas, 1095, 285},
        {9, "TasaIVA", "", 0, "Alicuota de IVA......", 2310, 5220, 735, 285},
        {10, "Utl_P1", "", 0, "Utilidad", 2640, kCajas, 1095, 285},
        {2, "Precio", "", 0, "Precio de venta....", 2640, 5220, 1335, 285},
        {12, "CuentaProveedor", "vt_proveedores", 15, "Codigo Proveedor", 2970, kCajas, 1095, 285},
        {11, "CodigoArtProveedor", " ", 25, "Artículo Proveedor", 3300, kCajas, 2250, 285},
        {13, "RutaImagen", " ", 150, nullptr, 3300, 4320, 2775, 285},
    };
    txtFields_.assign(14, nullptr);
    causesValidation_.assign(14, false);
    QFont negrita(QStringLiteral("Arial"));
    negrita.setPointSizeF(8.25);
    negrita.setBold(true);
    for (const CajaDef &c : cajas) {
        auto *t = new QLineEdit(Frame1_);
        t->setObjectName(QStringLiteral("txtFields"));
        util::SetIndex(t, c.indice);
        util::SetDataField(t, QString::fromLatin1(c.campo));
        util::SetTag(t, QString::fromLatin1(c.tag));
        if (c.largo > 0)
            t->setMaxLength(c.largo);
        coloca(t, c.izquierda, c.arriba, c.ancho, c.alto);
        txtFields_[size_t(c.indice)] = t;
        if (c.etiqueta) {
            auto *l = new QLabel(QString::fromUtf8(c.etiqueta), Frame1_);
            l->setObjectName(c.indice == 10 ? QStringLiteral("lbRubro") : QStringLiteral("lbCampo"));
            if (c.indice == 10) {
                util::SetIndex(l, 4);
                lbRubro4_ = l;
            }
            if (c.indice == 8) {
                QFont f = l->font();
                f.setBold(true);
                l->setFont(f);
            }
            coloca(l, c.izquierda == kCajas ? 120 : 3420, c.arriba + 30, c.izquierda == kCajas ? kCajas - 180 : 1755, 255);
            etiquetas_.push_back(l);
            if (c.indice == 6)
                l->setVisible(false);
        }
        t->installEventFilter(this);
    }
    for (int i : {1, 2}) {
        txtFields_[size_t(i)]->setFont(negrita);
    }
    txtFields_[9]->setAlignment(Qt::AlignRight);
    txtFields_[6]->setVisible(false);
    txtFields_[6]->setEnabled(false);
    txtFields_[13]->setVisible(false);
    const QString ayudaProveedor = QStringLiteral("Este es el codigo de articulo que utiliza el proveedor");
    txtFields_[11]->setToolTip(ayudaProveedor);
    txtFields_[13]->setToolTip(ayudaProveedor);
    for (int i : {9, 10}) {
        auto *pct = new QLabel(QStringLiteral("%"), Frame1_);
        pct->setObjectName(QStringLiteral("lblPorcentaje"));
        const QRect g = txtFields_[size_t(i)]->geometry();
        pct->setGeometry(g.right() + 4, g.top() + 2, 14, 17);
    }

    // Description boxes and labels of the coded fields.
    const struct {
        const char *campo;
        const char *tag;
        const char *ayuda;
        int arriba;
    } descs[] = {{"IdRubro", "Descripcion", "Ingrese la descripcion del rubro", 1650},
                 {"idTipo", "Descripcion", "Ingrese la descripcion de la Marca", 1980},
                 {"IdUnidad", "Descripcion", "Ingrese la descripcion de la Unidad de Medida", 1320},
                 {"idFamilia", "Descripcion", nullptr, 1980}};
    for (int i = 0; i < 4; ++i) {
        auto *t = new QLineEdit(Frame1_);
        t->setObjectName(QStringLiteral("TxtDesc"));
        util::SetIndex(t, i);
        util::SetDataField(t, QString::fromLatin1(descs[i].campo));
        util::SetTag(t, QString::fromLatin1(descs[i].tag));
        t->setMaxLength(50);
        if (descs[i].ayuda)
            t->setToolTip(QString::fromLatin1(descs[i].ayuda));
        coloca(t, kCajas + 720, descs[i].arriba, 7095 - kCajas - 720, 285);
        t->setVisible(i < 3);
        TxtDesc_[size_t(i)] = t;
    }
    const struct {
        const char *campo;
        const char *tag;
    } etiquetas[] = {{"IdRubro", "Descripcion"},
                     {"idTipo", "Descripcion"},
                     {"IdUnidad", "descripcion"},
                     {"idFamilia", "Descripcion"},
                     {"CuentaProveedor", "RazonSocial"}};
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(QStringLiteral("..."), Frame1_);
        l->setObjectName(QStringLiteral("lblDesc"));
        util::SetIndex(l, i);
        util::SetDataField(l, QString::fromLatin1(etiquetas[i].campo));
        util::SetTag(l, QString::fromLatin1(etiquetas[i].tag));
        lblDesc_[size_t(i)] = l;
        if (i < 4) {
            l->setVisible(false);
            coloca(l, kCajas + 720, descs[i].arriba + 30, 7095 - kCajas - 720, 255);
        } else {
            coloca(l, 3420, 3000, 3675, 255);
            l->setEnabled(false); // the supplier's name, shown in the disabled look
        }
    }
    lblDesc_[3]->setEnabled(false);

    ChkFields_[0] = new QCheckBox(QStringLiteral("Exento de IVA"), Frame1_);
    util::SetDataField(ChkFields_[0], QStringLiteral("Exento"));
    coloca(ChkFields_[0], 120, 3690, 2040, 285);
    ChkFields_[1] = new QCheckBox(QStringLiteral("Producto para Balanza"), Frame1_);
    util::SetDataField(ChkFields_[1], QStringLiteral("Pesable"));
    coloca(ChkFields_[1], 2280, 3690, 2520, 285);
    for (int i = 0; i < 2; ++i) {
        ChkFields_[size_t(i)]->setObjectName(QStringLiteral("ChkFields"));
        util::SetIndex(ChkFields_[size_t(i)], i);
    }

    LblLista_ = new QLabel(QStringLiteral("LISTA:"), Frame1_);
    LblLista_->setObjectName(QStringLiteral("LblLista"));
    coloca(LblLista_, 4320, 180, 2775, 255);
    lblPreciosIva_ = new QLabel(QStringLiteral("El precios de Venta informado incluye IVA"), Frame1_);
    lblPreciosIva_->setObjectName(QStringLiteral("lblPreciosIva"));
    lblPreciosIva_->setWordWrap(true);
    {
        // Two lines beside the code box, above the description.
        QFont chica = lblPreciosIva_->font();
        chica.setPointSizeF(7);
        lblPreciosIva_->setFont(chica);
    }
    coloca(lblPreciosIva_, 4320, 420, 2775, 390);
    lblPreciosIva_->setVisible(false);

    // The picture and its commands, then the option boxes.
    PicLogo_ = new QLabel(this);
    PicLogo_->setObjectName(QStringLiteral("PicLogo"));
    PicLogo_->setFrameShape(QFrame::Box);
    PicLogo_->setAutoFillBackground(true);
    coloca(PicLogo_, 7560, 1620, 2775, 2535);
    boton(CmdPegar_, "CmdPegar", "PEGAR", 7560, 4230, 1335, 345);
    boton(CmdBuscar1_, "CmdBuscar1", "Buscar", 9000, 4230, 1335, 345);
    boton(CmdGoogle_, "CmdGoogle", "Google", 7560, 4620, 1335, 345);
    boton(CmdQuitar1_, "CmdQuitar1", "Quitar", 9000, 4620, 1335, 345);

    auto opcion = [&](QCheckBox *&c, const char *nombre, const char *texto, int arriba) {
        c = new QCheckBox(QString::fromUtf8(texto), this);
        c->setObjectName(QString::fromLatin1(nombre));
        c->setFocusPolicy(Qt::NoFocus);
        coloca(c, 7560, arriba, 3435, 285);
    };
    opcion(ChkBaseMaestra_, "ChkBaseMaestra", "Buscar en Base Maestra", 5040);
    opcion(ChkBuscarImagen_, "ChkBuscarImagen", "Descargar imagen ", 5310);
    opcion(ChkOrdenDP_, "ChkOrdenDP", "Descripcion y precio", 5580);
    opcion(ChkControlPrecios_, "ChkControlPrecios", "Modo control de precio. ", 5850);
    ChkControlPrecios_->setToolTip(QStringLiteral("solo pide codigo de barra"));
    opcion(ChkLimpiar_, "ChkLimpiar", "&Mantener valores al grabar", 6120);
    ChkLimpiar_->setChecked(true);

    lblMensaje_ = new QLabel(QStringLiteral("..."), this);
    lblMensaje_->setObjectName(QStringLiteral("lblMensaje"));
    coloca(lblMensaje_, 120, 6300, 7215, 315);

    // Tab order: the boxes as the frame shows them, top to bottom.
    QWidget *anterior = nullptr;
    for (int i : {8, 0, 1, 3, 4, 5, 7, 9, 10, 2, 12, 11}) {
        QWidget *t = txtFields_[size_t(i)];
        if (anterior)
            setTabOrder(anterior, t);
        anterior = t;
        if (i == 3 || i == 4 || i == 5) {
            QWidget *d = TxtDesc_[size_t(i == 3 ? 2 : i == 4 ? 0 : 1)];
            setTabOrder(anterior, d);
            anterior = d;
        }
    }

    // Key preview: every key of the form reaches Form_KeyDown first.
    for (QWidget *w : findChildren<QWidget *>())
        if (!qobject_cast<QLineEdit *>(w) || util::Tag(w).isNull() || w->objectName() == QLatin1String("TxtDesc"))
            w->installEventFilter(this);

    // The one place where events meet their handlers.
    connect(CmdAlta_, &QPushButton::clicked, this, [this] { CmdAlta_Click(); });
    connect(CmdCancelar_, &QPushButton::clicked, this, [this] { CmdCancelar_Click(); });
    connect(CmdConsultar_, &QPushButton::clicked, this, [this] { Consultar(); });
    connect(CmdMaestro_, &QPushButton::clicked, this, [this] { CmdMaestro_Click(); });
    connect(CmdPegar_, &QPushButton::clicked, this, [this] { CmdPegar_Click(); });
    connect(CmdBuscar1_, &QPushButton::clicked, this, [this] { CmdBuscar1_Click(); });
    connect(CmdGoogle_, &QPushButton::clicked, this, [this] { CmdGoogle_Click(); });
    connect(CmdQuitar1_, &QPushButton::clicked, this, [this] { CmdQuitar1_Click(); });
    for (QCheckBox *c : {ChkBaseMaestra_, ChkBuscarImagen_, ChkOrdenDP_, ChkControlPrecios_, ChkLimpiar_})
        connect(c, &QCheckBox::toggled, this, [this, c] { Opcion_Click(c); });
}

// ---- control access loads the form

void FrmArtAlta::Carga() { carga_(); }

QLineEdit *FrmArtAlta::txtFields(int index) { return carga_(txtFields_, index); }

const std::vector<QLineEdit *> &FrmArtAlta::txtFieldsArray() { return carga_(txtFields_); }

QLineEdit *FrmArtAlta::TxtDesc(int index) { return carga_(TxtDesc_, index); }

QLabel *FrmArtAlta::lblDesc(int index) { return carga_(lblDesc_, index); }

QCheckBox *FrmArtAlta::ChkFields(int index) { return carga_(ChkFields_, index); }

QCheckBox *FrmArtAlta::Opcion(const QString &nombre)
{
    Carga();
    return ctl::PorNombre<QCheckBox>(
        {ChkBaseMaestra_, ChkBuscarImagen_, ChkOrdenDP_, ChkControlPrecios_, ChkLimpiar_}, nombre);
}

QPushButton *FrmArtAlta::Boton(const QString &nombre)
{
    Carga();
    return ctl::PorNombre<QPushButton>(
        {CmdAlta_, CmdConsultar_, CmdCancelar_, CmdMaestro_, CmdPegar_, CmdBuscar1_, CmdGoogle_, CmdQuitar1_}, nombre);
}

QLabel *FrmArtAlta::Etiqueta(const QString &nombre)
{
    Carga();
    return ctl::PorNombre<QLabel>({LblProceso_, lblMensaje_, LblLista_, lblPreciosIva_, Label1_}, nombre);
}

QLabel *FrmArtAlta::PicLogo() { return carga_(PicLogo_); }

QLineEdit *FrmArtAlta::Caja(const QString &campo) const
{
    const int i = UtilControles::IndiceCampo(campo, txtFields_);
    return i >= 0 ? txtFields_[size_t(i)] : nullptr;
}

int FrmArtAlta::IndiceDe(const QString &campo) const { return UtilControles::IndiceCampo(campo, txtFields_); }

int FrmArtAlta::IndiceCaja(QObject *o) const
{
    for (size_t i = 0; i < txtFields_.size(); ++i)
        if (txtFields_[i] == o)
            return int(i);
    return -1;
}

// ---- life cycle

void FrmArtAlta::showEvent(QShowEvent *e)
{
    Carga();
    ctl::CentraSobreActiva(*this);
    QDialog::showEvent(e);
}

void FrmArtAlta::showModal()
{
    Carga();
    exec();
}

bool FrmArtAlta::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && carga_.cargado() && !descargado_)
        Form_Activate();
    return QDialog::event(e);
}

void FrmArtAlta::closeEvent(QCloseEvent *e)
{
    e->accept();
    Unload();
}

void FrmArtAlta::Unload()
{
    if (descargado_)
        return;
    if (carga_.cargado())
        Form_Unload();
    descargado_ = true;
    hide();
    if (instancia_ == this)
        instancia_ = nullptr;
    deleteLater();
}

void FrmArtAlta::Form_Load()
{
    if (DesdeConsulta)
        Label1_->setVisible(false);
    inicializa();
    mRutaImagenes = Cfg(QStringLiteral("RutaImagenes")).trimmed();
    ChkBaseMaestra_->setChecked(!Cfg(QStringLiteral("WSArticulos")).trimmed().isEmpty());
    // A value that is not a number reads as 0 (unchecked).
    const QString limpiar = util::UtilIni::LeerIni(QStringLiteral("KT412vx.INI"), seccionLimpiar(), QStringLiteral("Valor"),
                                                   QStringLiteral("0"));
    ChkLimpiar_->setChecked(vb::Val(limpiar) != 0);
    const QString tipoEan = Cfg(QStringLiteral("TIPOEAN")).trimmed();
    mDigitosBalanza = int(tipoEan.count(QLatin1Char('C'), Qt::CaseInsensitive));
    if (mDigitosBalanza == 0)
        mDigitosBalanza = 5;
}

void FrmArtAlta::Form_Activate()
{
    vb::Tail::Skipping().run({
        [&] { CargaConfigForm(this, QString(), QStringLiteral("ChkBuscarImagen")); },
        [&] { CargaConfigForm(this, QString(), QStringLiteral("ChkBaseMaestra")); },
        [&] { CargaConfigForm(this, QString(), QStringLiteral("ChkOrdenDP")); },
        [&] { CargaConfigForm(this, QString(), QStringLiteral("ChkControlPrecios")); },
    });
}

void FrmArtAlta::Form_Unload()
{
    GrabaConfigForm(this);
    GrabaLimpiar();
}

void FrmArtAlta::GrabaLimpiar()
{
    util::UtilIni::GrabarIni(QStringLiteral("KT412vx.INI"), seccionLimpiar(), QStringLiteral("Valor"),
                             ChkLimpiar_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void FrmArtAlta::Opcion_Click(QCheckBox *c)
{
    if (c == ChkLimpiar_) {
        GrabaLimpiar();
        return;
    }
    GrabaConfigForm(this, QString(), c->objectName());
}

void FrmArtAlta::inicializa()
{
    vb::Tail::Skipping().run({
        [&] { mRetail = Cfg(QStringLiteral("RETAIL")).compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0; },
        [&] {
            if (!ChkLimpiar_->isChecked())
                UtilControles::LimpiarControles(this, 1);
            else
                Caja(QStringLiteral("IdArticulo"))->clear();
        },
        [&] {
            UtilControles::EnfocarControl(txtFields_[8]);
            txtFields_[8]->setFocus();
        },
        [&] {
            // The picture goes with its path, kept values or not.
            imglogo_ = QImage();
            PicLogo_->clear();
            Caja(QStringLiteral("RutaImagen"))->clear();
        },
        [&] {
            mPreciosConIva = Cfg(QStringLiteral("MaestroArticuloConIVA")).compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
            lblPreciosIva_->setVisible(mPreciosConIva);
        },
        [&] {
            if (mRetail) {
                QLineEdit *precio = Caja(QStringLiteral("Precio"));
                precio->setEnabled(true);
                precio->setVisible(true);
                Caja(QStringLiteral("Utl_P1"))->setVisible(true);
                lbRubro4_->setVisible(true);
                lblPreciosIva_->setVisible(true);
            }
        },
        [&] { pIdLista.clear(); },
        [&] {
            if (mAlicuotaIva == vb::Moneda())
                mAlicuotaIva = UtilTexto::TextoAMoneda(Cfg(QStringLiteral("PIVA")));
        },
        [&] {
            if (PrecioLista::EsProgramaCompras()) {
                LblLista_->setText(QStringLiteral("Lista: COMPRA"));
                return;
            }
            pIdLista = Cfg(QStringLiteral("MAVE_ListaPr"));
            const QString nombre =
                gConexion->DatosTabla(QStringLiteral("V_MA_PRECIOSCAB"), UtilTexto::AlinearDerecha(pIdLista.trimmed(), 4),
                                      QStringLiteral("Nombre"), QStringLiteral("IdLista"), 8)
                    .toString();
            LblLista_->setText(QStringLiteral("Lista: ") + pIdLista + QLatin1Char(' ') + nombre);
        },
        [&] { Caja(QStringLiteral("TasaIVA"))->setText(vb::CStr(QVariant::fromValue(mAlicuotaIva))); },
        [&] {
            for (int i = 0; i < 3; ++i)
                TxtDesc_[size_t(i)]->clear();
            for (QCheckBox *c : ChkFields_)
                c->setChecked(false);
        },
        [&] {
            mGrabando = false;
            MuestraProceso(QString(), QString::fromLatin1(kColorBlanco));
        },
        [&] {
            mUltimoPrecio = vb::Moneda();
            mUltimoCosto = vb::Moneda();
        },
        [&] {
            // Cleared boxes show no article: the hidden labels go too, or the
            // next article would take the previous one's codes.
            if (!ChkLimpiar_->isChecked())
                for (QLabel *l : lblDesc_)
                    l->setText(QStringLiteral("..."));
            mMostrado.clear();
            mBarraMostrada.clear();
        },
    });
    TomaBase();
}

void FrmArtAlta::PonerCodigo()
{
    Carga();
    Caja(QStringLiteral("Codigo"))->setText(CodArtNuevo.trimmed());
    CodArtNuevo.clear();
}

void FrmArtAlta::MuestraProceso(const QString &texto, const QString &color)
{
    LblProceso_->setText(texto);
    if (!color.isEmpty())
        LblProceso_->setStyleSheet(QStringLiteral("background-color: %1; color: #000000;").arg(color));
    LblProceso_->repaint();
}

// ---- keys

void FrmArtAlta::Form_KeyDown(short KeyCode, short /*Shift*/)
{
    if (KeyCode == vb::vbKeyF2)
        CmdAlta_Click();
    if (KeyCode == vb::vbKeyEscape)
        CmdCancelar_Click();
    if (KeyCode == vb::vbKeyF7)
        CmdMaestro_Click();
    if (KeyCode == vb::vbKeyF5)
        Consultar();
}

bool FrmArtAlta::eventFilter(QObject *o, QEvent *e)
{
    if (!carga_.cargado() || descargado_)
        return QDialog::eventFilter(o, e);
    const int indice = IndiceCaja(o);
    switch (e->type()) {
    case QEvent::KeyPress: {
        if (ocupado_)
            return true; // a request is waiting: nothing re-enters
        // A key the box does not take travels up to the frame and the form,
        // whose filters would run the form keys again (F2 saving twice):
        // only its first receiver previews it.
        if (!PrimerReceptor(o))
            return false;
        // Escape closed the entry; the dialog must not take it again.
        QPointer<FrmArtAlta> vivo(this);
        return ctl::PasaTecla(*static_cast<QKeyEvent *>(e), indice >= 0 ? txtFields_[size_t(indice)] : nullptr,
                              {[&](short codigo, short shift) { Form_KeyDown(codigo, shift); },
                               [&](short codigo, short shift) { txtFields_KeyDown(indice, codigo, shift); },
                               [&](int &ascii) { txtFields_KeyPress(indice, ascii); },
                               [&] { return !vivo || descargado_; }});
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // A message box or another window taking the keyboard for a while
        // does not move the focus between the form's boxes: the box keeps
        // its colour and its selection, and is not validated. The window's
        // first activation does give the focus to its box.
        const auto razon = static_cast<QFocusEvent *>(e)->reason();
        const bool ventana = razon == Qt::ActiveWindowFocusReason || razon == Qt::PopupFocusReason;
        if (indice < 0 || (ventana && (e->type() == QEvent::FocusOut || indice == mIndiceActual)))
            break;
        if (e->type() == QEvent::FocusIn) {
            txtFields_GotFocus(indice);
            break;
        }
        if (!ocupado_)
            txtFields_Validate(indice);
        if (!descargado_)
            txtFields_LostFocus(indice);
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(o, e);
}

bool FrmArtAlta::PrimerReceptor(QObject *o) const
{
    QWidget *foco = QApplication::focusWidget();
    if (foco && isAncestorOf(foco))
        return o == foco;
    return IndiceCaja(o) >= 0 || o == TxtDesc_[0] || o == TxtDesc_[1] || o == TxtDesc_[2] || o == TxtDesc_[3];
}

// ---- text box events

void FrmArtAlta::txtFields_GotFocus(int Index)
{
    vb::Tail::Skipping().run({
        [&] { mIndiceActual = short(Index); },
        [&] { txtFields_[size_t(Index)]->selectAll(); },
        [&] {
            txtFields_[size_t(Index)]->setStyleSheet(
                QStringLiteral("background-color: #00FFFF; color: #000000;"));
        },
        [&] { causesValidation_[size_t(Index)] = true; },
        [&] {
            if (ChkControlPrecios_->isChecked() && Index != 8)
                txtFields_[8]->setFocus();
        },
    });
}

void FrmArtAlta::txtFields_LostFocus(int Index)
{
    vb::Tail::Skipping().run({[&] {
        txtFields_[size_t(Index)]->setStyleSheet(QStringLiteral("background-color: #FFFFFF; color: #000000;"));
    }});
}

void FrmArtAlta::txtFields_KeyDown(int Index, short KeyCode, short /*Shift*/)
{
    if (!UtilControles::EsTeclaAvance(KeyCode))
        return;
    QPointer<FrmArtAlta> vivo(this);
    CampoValida(txtFields_[size_t(Index)]);
    if (!vivo || descargado_)
        return;
    causesValidation_[size_t(Index)] = false;
    if (mHayError)
        return;
    if (Index == 1 && ChkOrdenDP_->isChecked())
        txtFields_[2]->setFocus();
    else
        UtilControles::AvanzarFoco(KeyCode, static_cast<QWidget *>(txtFields_[size_t(Index)]));
}

void FrmArtAlta::txtFields_KeyPress(int Index, int &KeyAscii)
{
    vb::Tail::Skipping().run({[&] { UtilControles::FiltrarTecla(txtFields_[size_t(Index)], KeyAscii); }});
}

void FrmArtAlta::txtFields_Validate(int Index)
{
    if (causesValidation_[size_t(Index)] && Index != 1)
        CampoValida(txtFields_[size_t(Index)]);
}

// ---- commands

void FrmArtAlta::CmdAlta_Click()
{
    Carga();
    pAceptar = true;
    mGrabando = true;
    mMuestraAntes = false;
    if (!txtFields_[1]->text().trimmed().isEmpty()) {
        AltaArticulos();
        if (mMuestraAntes) {
            // The form now shows the article its barcode names, for the
            // operator to save it: nothing was saved, the form stays.
            pAceptar = false;
            return;
        }
        if (!mHayError) {
            inicializa();
            MuestraProceso(QStringLiteral("Se ha grabado correctamente el articulo ") + CodArtNuevo,
                           QString::fromLatin1(kColorBlanco));
        }
    }
    if (!DesdeConsulta)
        hide();
}

void FrmArtAlta::CmdCancelar_Click()
{
    pAceptar = false;
    hide();
}

void FrmArtAlta::CmdMaestro_Click()
{
    Carga();
    bool error = false;
    QString mensaje;
    QString descripcion;
    vb::Tail::Skipping().run({
        [&] { descripcion = ObtenerDescMaestra(Caja(QStringLiteral("Codigo"))->text(), error, mensaje); },
        [&] {
            if (!error)
                return;
            txtFields_[1]->clear();
            txtFields_[1]->setFocus();
        },
    });
    if (error)
        return;
    vb::Tail::Skipping().run({
        [&] {
            if (!LblProceso_->text().trimmed().startsWith(QLatin1String("NO ESTA CONFIGURADO EL WEB SERVICE DE ARTICULOS"),
                                                           Qt::CaseInsensitive))
                MuestraProceso(QStringLiteral("Correcto."), QString());
        },
        [&] { txtFields_[1]->setText(descripcion); },
        [&] { Caja(QStringLiteral("Precio"))->setFocus(); },
    });
}

void FrmArtAlta::CmdPegar_Click()
{
    QString archivo;
    vb::Tail(QStringLiteral("CmdPegar_Click"), TrataErrorTail)
        .run({
            [&] { imglogo_ = Rt_ImgThumbs::ImagenPortapapeles(); },
            // A real JPEG working file in the data folder, named after the code.
            [&] {
                archivo = Rt_ImgThumbs::GuardarImagenPegada(imglogo_, InstallationSettings::Current().dataFolder(),
                                                           txtFields_[0]->text().trimmed());
            },
            [&] { Caja(QStringLiteral("Rutaimagen"))->setText(archivo); },
            [&] {
                imglogo_ = Rt_ImgThumbs::CargarImagenOError(archivo);
                Escalar_Imagen(imglogo_, *PicLogo_);
            },
        });
}

void FrmArtAlta::CmdBuscar1_Click()
{
    try {
        if (!mDialogo)
            mDialogo = std::make_unique<util::UtilDialogo>();
        mDialogo->Filter = QStringLiteral("Archivos de Imagenes|*.Bmp;*.Wmf;*.Jpg;*.Gif;*.ico");
        mDialogo->DialogTitle = QStringLiteral("Buscar Archivos");
        mDialogo->FileName.clear();
        mDialogo->ShowOpen();
        const QString elegido = mDialogo->FileName.trimmed();
        if (elegido.isEmpty())
            return;
        Caja(QStringLiteral("RutaImagen"))->setText(elegido);
        AsignarFoto(elegido);
    } catch (const vb::ErrorVB &) {
        // Cancelling or any failure ends the command without a message.
    }
}

void FrmArtAlta::CmdGoogle_Click()
{
    const QString descripcion = txtFields_[1]->text().trimmed();
    // Each word percent-encoded, blanks as "+": the description never
    // changes the address beyond its query.
    QStringList palabras;
    for (const QString &p : descripcion.split(QLatin1Char(' ')))
        palabras << QString::fromLatin1(QUrl::toPercentEncoding(p));
    const QString host = startup::ValorInstalacion(QStringLiteral("web_search_host"), QStringLiteral("www.google.com"));
    util::UtilSistema::EjecutarShell(qintptr(winId()), QStringLiteral("open"),
                                     QStringLiteral("https://") + host + QStringLiteral("/search?q=") +
                                         palabras.join(QLatin1Char('+')),
                                     QString(), QString(), 0);
}

void FrmArtAlta::CmdQuitar1_Click()
{
    imglogo_ = QImage();
    PicLogo_->clear();
    Caja(QStringLiteral("RutaImagen"))->clear();
}

void FrmArtAlta::Espera(bool espera)
{
    ocupado_ = espera;
    for (QPushButton *b :
         {CmdAlta_, CmdConsultar_, CmdCancelar_, CmdMaestro_, CmdPegar_, CmdBuscar1_, CmdGoogle_, CmdQuitar1_})
        b->setEnabled(!espera);
    for (QCheckBox *c : {ChkBaseMaestra_, ChkBuscarImagen_, ChkOrdenDP_, ChkControlPrecios_, ChkLimpiar_})
        c->setEnabled(!espera);
    // The boxes stay enabled: disabling the frame would take the focus away
    // from the box being left or confirmed. Keys are held back while
    // waiting (eventFilter) and the wait takes no user input.
}

