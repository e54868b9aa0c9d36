// The quick-entry form's controls: tables of what each one is and where it
// sits, and the few steps that build the form from them.
#include "quickentry/forms/FrmArtAlta.h"

#include "platform/controls/Twips.h"
#include "platform/util/UtilControles.h"
#include "quickentry/forms/FrmArtAltaComun.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace {

// Left edge of the boxes inside the frame: room for the bold barcode caption.
constexpr int kCajas = 1950;

enum Rasgo : unsigned {
    Centrado = 1 << 0,
    Ajusta = 1 << 1,   // word wrap
    Recuadro = 1 << 2, // a box around it
    Relleno = 1 << 3,  // paints its own background
    SinFoco = 1 << 4,  // never takes the focus (the form keys reach it)
    Marcado = 1 << 5,
    Oculto = 1 << 6,   // a box: its caption hidden too
    Chica = 1 << 7,    // 7 points, two lines in the place of one
    Arial = 1 << 8,    // bold Arial 8.25, the two values read from afar
    Derecha = 1 << 9,
    Apagada = 1 << 10,
    // boxes' captions
    RotuloNegrita = 1 << 11,
    Porcentaje = 1 << 12, // a "%" after it
    Rubro4 = 1 << 13,     // its caption is lbRubro(4), the profit's, shown in retail
};

// One control of the form or its frame, in the order they are made (their
// stacking order). The destination's type says what control it is.
struct Pieza {
    std::variant<QLabel **, QPushButton **, QCheckBox **, QFrame **, QLineEdit **> destino;
    const char *nombre;
    const char *texto; // nullptr: none
    int izquierda, arriba, ancho, alto;
    unsigned rasgos = 0;
    const char *ayuda = nullptr;
    const char *estilo = nullptr;
    int indice = -1;            // in its control array
    const char *campo = nullptr; // DataField
    const char *tag = nullptr;
    int largo = 0; // MaxLength; 0: none
};

QLabel **const kSinMiembro = nullptr;

QWidget *Construye(const Pieza &p, QWidget *padre)
{
    const QString texto = p.texto ? QString::fromUtf8(p.texto) : QString();
    QWidget *w = std::visit(
        [&](auto destino) -> QWidget * {
            using Control = std::remove_pointer_t<std::remove_pointer_t<decltype(destino)>>;
            Control *c;
            if constexpr (std::is_same_v<Control, QFrame>)
                c = new QFrame(padre);
            else
                c = new Control(texto, padre);
            if (destino)
                *destino = c;
            return c;
        },
        p.destino);
    w->setObjectName(QString::fromLatin1(p.nombre));
    if (p.indice >= 0)
        util::SetIndex(w, p.indice);
    if (p.campo)
        util::SetDataField(w, QString::fromLatin1(p.campo));
    if (p.tag)
        util::SetTag(w, QString::fromLatin1(p.tag));
    if (auto *t = qobject_cast<QLineEdit *>(w)) {
        if (p.largo > 0)
            t->setMaxLength(p.largo);
        if (p.rasgos & Derecha)
            t->setAlignment(Qt::AlignRight);
    }
    if (auto *l = qobject_cast<QLabel *>(w)) {
        if (p.rasgos & Centrado)
            l->setAlignment(Qt::AlignCenter);
        if (p.rasgos & Ajusta)
            l->setWordWrap(true);
    }
    if (auto *f = qobject_cast<QFrame *>(w); f && (p.rasgos & Recuadro))
        f->setFrameShape(QFrame::Box);
    if (p.rasgos & Relleno)
        w->setAutoFillBackground(true);
    if (p.rasgos & SinFoco)
        w->setFocusPolicy(Qt::NoFocus);
    if (auto *c = qobject_cast<QCheckBox *>(w); c && (p.rasgos & Marcado))
        c->setChecked(true);
    if (p.rasgos & Chica) {
        QFont f = w->font();
        f.setPointSizeF(7);
        w->setFont(f);
    }
    if (p.rasgos & Arial) {
        QFont f(QStringLiteral("Arial"));
        f.setPointSizeF(8.25);
        f.setBold(true);
        w->setFont(f);
    }
    if (p.ayuda)
        w->setToolTip(QString::fromUtf8(p.ayuda));
    if (p.estilo)
        w->setStyleSheet(QString::fromLatin1(p.estilo));
    ctl::Coloca(w, p.izquierda, p.arriba, p.ancho, p.alto);
    if (p.rasgos & Oculto)
        w->setVisible(false);
    if (p.rasgos & Apagada)
        w->setEnabled(false);
    return w;
}

// A bound box of the frame with its caption to the left (or, beside
// another box, in the middle column).
struct CajaDef {
    int indice;
    const char *campo;
    const char *tag;
    int largo;
    const char *etiqueta; // nullptr: no caption
    int arriba, izquierda, ancho, alto;
    unsigned rasgos = 0;
    int descripcion = -1; // the TxtDesc box that follows it in tab order
    const char *ayuda = nullptr;
};

const char kAyudaProveedor[] = "Este es el codigo de articulo que utiliza el proveedor";

// In the frame's order, which is the tab order of the boxes shown.
// The barcode box takes a scan of any length: cut to the stored 25
// characters it could be another article's barcode; the check refuses it.
const CajaDef kCajasMarco[] = {
    {8, "Codigo", "V_MA_ARTICULOS", 0, "Codigo de Barras", 150, kCajas, 2250, 285, RotuloNegrita},
    {0, "IdArticulo", "v_ma_articulos", 25, "Codigo :", 480, kCajas, 2250, 285},
    {1, "Descripcion", "", 150, "Descripción", 810, kCajas, 5145, 435, Arial},
    {3, "IdUnidad", "V_ta_unidad", 4, "Unidad Medida:", 1320, kCajas, 615, 285, 0, 2},
    {4, "IdRubro", "v_ta_rubros", 4, "Rubro:", 1650, kCajas, 615, 285, 0, 0},
    {5, "IdTipo", "v_ta_tipoArticulo", 4, "Marca", 1980, kCajas, 615, 285, 0, 1},
    {6, "IdFamilia", "v_ta_familias", 4, "Familia ( ** NO **)", 1980, kCajas, 615, 285, Oculto | Apagada},
    {7, "Costo", "", 0, "Costo......................", 2310, kCajas, 1095, 285},
    {9, "TasaIVA", "", 0, "Alicuota de IVA......", 2310, 5220, 735, 285, Derecha | Porcentaje},
    {10, "Utl_P1", "", 0, "Utilidad", 2640, kCajas, 1095, 285, Rubro4 | Porcentaje},
    {2, "Precio", "", 0, "Precio de venta....", 2640, 5220, 1335, 285, Arial},
    {12, "CuentaProveedor", "vt_proveedores", 15, "Codigo Proveedor", 2970, kCajas, 1095, 285},
    {11, "CodigoArtProveedor", " ", 25, "Artículo Proveedor", 3300, kCajas, 2250, 285, 0, -1, kAyudaProveedor},
    {13, "RutaImagen", " ", 150, nullptr, 3300, 4320, 2775, 285, Oculto, -1, kAyudaProveedor},
};

// The description boxes (TxtDesc) and labels (lblDesc) of the coded
// fields, by index; the fourth of each and the supplier's label are off.
struct DescDef {
    const char *campo;
    const char *tagCaja, *tagEtiqueta;
    const char *ayuda;
    int arriba;
};
const DescDef kDescripciones[] = {
    {"IdRubro", "Descripcion", "Descripcion", "Ingrese la descripcion del rubro", 1650},
    {"idTipo", "Descripcion", "Descripcion", "Ingrese la descripcion de la Marca", 1980},
    {"IdUnidad", "Descripcion", "descripcion", "Ingrese la descripcion de la Unidad de Medida", 1320},
    {"idFamilia", "Descripcion", "Descripcion", nullptr, 1980},
};
constexpr int kDescIzquierda = kCajas + 720, kDescAncho = 7095 - kCajas - 720;

} // namespace

void FrmArtAlta::ConstruyeControles()
{
    setWindowTitle(QStringLiteral("Articulos"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(ctl::Px(11115), ctl::Px(6735));
    setAutoFillBackground(true);
    QPalette fondo = palette();
    fondo.setColor(QPalette::Window, Qt::white);
    setPalette(fondo);

    const Pieza formulario[] = {
        {&Label1_, "Label1", "Articulo inexistente...! - Opcion Alta Directa por Codigo de Barra", 0, 0, 11115, 375,
         Centrado, nullptr, "background-color: #FF0000; color: #FFFFFF; font-weight: bold;"},
        {kSinMiembro, "Label3",
         "Puede obtener los datos desde la base de codigos de barra (F7) o completar los datos y pulsar F2 para dar de "
         "alta el producto desde esta misma pantalla. El Rubro unidad y Marca pueden ser cambiados.",
         120, 420, 10875, 435, Ajusta},
        {kSinMiembro, "Label4", "Pulse ESC para cerrar esta pantalla. ", 120, 870, 10875, 255},
        {&CmdAlta_, "CmdAlta", "[F2] Grabar", 120, 1170, 1695, 375, SinFoco},
        {&CmdConsultar_, "CmdConsultar", "[F5] Consultar", 1935, 1170, 1695, 375, SinFoco},
        {&CmdCancelar_, "CmdCancelar", "[ESC] Cancelar", 3750, 1170, 1695, 375, SinFoco},
        {&CmdMaestro_, "CmdMaestro", "[F7] Obtener de Base Maestra", 5565, 1170, 3300, 375, SinFoco},
        {&LblProceso_, "LblProceso", "...", 120, 1620, 7215, 315, Centrado | Recuadro | Relleno},
        {&Frame1_, "Frame1", nullptr, 120, 2010, 7215, 4155, Recuadro},
        // The picture and its commands, then the option boxes.
        {&PicLogo_, "PicLogo", nullptr, 7560, 1620, 2775, 2535, Recuadro | Relleno},
        {&CmdPegar_, "CmdPegar", "PEGAR", 7560, 4230, 1335, 345, SinFoco},
        {&CmdBuscar1_, "CmdBuscar1", "Buscar", 9000, 4230, 1335, 345, SinFoco},
        {&CmdGoogle_, "CmdGoogle", "Google", 7560, 4620, 1335, 345, SinFoco},
        {&CmdQuitar1_, "CmdQuitar1", "Quitar", 9000, 4620, 1335, 345, SinFoco},
        {&ChkBaseMaestra_, "ChkBaseMaestra", "Buscar en Base Maestra", 7560, 5040, 3435, 285, SinFoco},
        {&ChkBuscarImagen_, "ChkBuscarImagen", "Descargar imagen ", 7560, 5310, 3435, 285, SinFoco},
        {&ChkOrdenDP_, "ChkOrdenDP", "Descripcion y precio", 7560, 5580, 3435, 285, SinFoco},
        {&ChkControlPrecios_, "ChkControlPrecios", "Modo control de precio. ", 7560, 5850, 3435, 285, SinFoco,
         "solo pide codigo de barra"},
        {&ChkLimpiar_, "ChkLimpiar", "&Mantener valores al grabar", 7560, 6120, 3435, 285, SinFoco | Marcado},
        {&lblMensaje_, "lblMensaje", "...", 120, 6300, 7215, 315},
    };
    for (const Pieza &p : formulario)
        Construye(p, this);
    MuestraProceso(QStringLiteral("..."), QString::fromLatin1(frmartalta::kColorBlanco));

    txtFields_.assign(14, nullptr);
    causesValidation_.assign(14, false);
    for (const CajaDef &c : kCajasMarco) {
        QLineEdit *&t = txtFields_[size_t(c.indice)];
        Construye({&t, "txtFields", nullptr, c.izquierda, c.arriba, c.ancho, c.alto,
                   c.rasgos & (Arial | Derecha | Oculto | Apagada), c.ayuda, nullptr, c.indice, c.campo, c.tag, c.largo},
                  Frame1_);
        if (c.etiqueta) {
            auto *l = new QLabel(QString::fromUtf8(c.etiqueta), Frame1_);
            l->setObjectName(c.rasgos & Rubro4 ? QStringLiteral("lbRubro") : QStringLiteral("lbCampo"));
            if (c.rasgos & Rubro4) {
                util::SetIndex(l, 4);
                lbRubro4_ = l;
            }
            if (c.rasgos & RotuloNegrita) {
                QFont f = l->font();
                f.setBold(true);
                l->setFont(f);
            }
            const bool izquierda = c.izquierda == kCajas;
            ctl::Coloca(l, izquierda ? 120 : 3420, c.arriba + 30, izquierda ? kCajas - 180 : 1755, 255);
            etiquetas_.push_back(l);
            if (c.rasgos & Oculto)
                l->setVisible(false);
        }
        t->installEventFilter(this);
    }
    for (const CajaDef &c : kCajasMarco) {
        if (!(c.rasgos & Porcentaje))
            continue;
        auto *pct = new QLabel(QStringLiteral("%"), Frame1_);
        pct->setObjectName(QStringLiteral("lblPorcentaje"));
        const QRect g = txtFields_[size_t(c.indice)]->geometry();
        pct->setGeometry(g.right() + 4, g.top() + 2, 14, 17);
    }

    for (int i = 0; i < 4; ++i) {
        const DescDef &d = kDescripciones[i];
        auto *t = new QLineEdit(Frame1_);
        t->setObjectName(QStringLiteral("TxtDesc"));
        util::SetIndex(t, i);
        util::SetDataField(t, QString::fromLatin1(d.campo));
        util::SetTag(t, QString::fromLatin1(d.tagCaja));
        t->setMaxLength(50);
        if (d.ayuda)
            t->setToolTip(QString::fromLatin1(d.ayuda));
        ctl::Coloca(t, kDescIzquierda, d.arriba, kDescAncho, 285);
        t->setVisible(i < 3);
        TxtDesc_[size_t(i)] = t;
    }
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(QStringLiteral("..."), Frame1_);
        l->setObjectName(QStringLiteral("lblDesc"));
        util::SetIndex(l, i);
        util::SetDataField(l, QString::fromLatin1(i < 4 ? kDescripciones[i].campo : "CuentaProveedor"));
        util::SetTag(l, QString::fromLatin1(i < 4 ? kDescripciones[i].tagEtiqueta : "RazonSocial"));
        lblDesc_[size_t(i)] = l;
        if (i < 4) {
            l->setVisible(false);
            ctl::Coloca(l, kDescIzquierda, kDescripciones[i].arriba + 30, kDescAncho, 255);
        } else {
            ctl::Coloca(l, 3420, 3000, 3675, 255);
        }
        // The family's and the supplier's name show in the disabled look.
        if (i >= 3)
            l->setEnabled(false);
    }

    const Pieza marco[] = {
        {&ChkFields_[0], "ChkFields", "Exento de IVA", 120, 3690, 2040, 285, 0, nullptr, nullptr, 0, "Exento"},
        {&ChkFields_[1], "ChkFields", "Producto para Balanza", 2280, 3690, 2520, 285, 0, nullptr, nullptr, 1, "Pesable"},
        {&LblLista_, "LblLista", "LISTA:", 4320, 180, 2775, 255},
        // Two lines beside the code box, above the description.
        {&lblPreciosIva_, "lblPreciosIva", "El precios de Venta informado incluye IVA", 4320, 420, 2775, 390,
         Ajusta | Chica | Oculto},
    };
    for (const Pieza &p : marco)
        Construye(p, Frame1_);

    // Tab order: the boxes shown, as the frame lists them, each coded one
    // followed by its description; the hidden ones keep their place last.
    std::vector<QWidget *> orden;
    for (const CajaDef &c : kCajasMarco) {
        if (c.rasgos & Oculto)
            continue;
        orden.push_back(txtFields_[size_t(c.indice)]);
        if (c.descripcion >= 0)
            orden.push_back(TxtDesc_[size_t(c.descripcion)]);
    }
    for (std::size_t i = 1; i < orden.size(); ++i)
        setTabOrder(orden[i - 1], orden[i]);

    // Key preview: every key of the form reaches Form_KeyDown first.
    for (QWidget *w : findChildren<QWidget *>())
        if (!qobject_cast<QLineEdit *>(w) || util::Tag(w).isNull() || w->objectName() == QLatin1String("TxtDesc"))
            w->installEventFilter(this);

    // The one place where events meet their handlers.
    const std::pair<QPushButton *, void (FrmArtAlta::*)()> comandos[] = {
        {CmdAlta_, &FrmArtAlta::CmdAlta_Click},       {CmdCancelar_, &FrmArtAlta::CmdCancelar_Click},
        {CmdConsultar_, &FrmArtAlta::Consultar},      {CmdMaestro_, &FrmArtAlta::CmdMaestro_Click},
        {CmdPegar_, &FrmArtAlta::CmdPegar_Click},     {CmdBuscar1_, &FrmArtAlta::CmdBuscar1_Click},
        {CmdGoogle_, &FrmArtAlta::CmdGoogle_Click},   {CmdQuitar1_, &FrmArtAlta::CmdQuitar1_Click},
    };
    for (const auto &c : comandos) {
        auto orden = c.second;
        connect(c.first, &QPushButton::clicked, this, [this, orden] { (this->*orden)(); });
    }
    for (QCheckBox *c : {ChkBaseMaestra_, ChkBuscarImagen_, ChkOrdenDP_, ChkControlPrecios_, ChkLimpiar_})
        connect(c, &QCheckBox::toggled, this, [this, c] { Opcion_Click(c); });
}
