// The quick-entry form: handing out its controls, loading, clearing for the
// next article, the option boxes and where they are kept, the form keys and
// the command buttons.
// The form is one class over the FrmArtAlta*.cpp files, split by task; their
// calls to each other are one class's own (FrmArtAltaComun.h holds the few
// free readings they share). The save's statements are not here: they are
// the article writer's (articles/GuardarArticuloAlta).
#include "quickentry/forms/FrmArtAlta.h"

#include "articles/ImagenArticulo.h"
#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "data/Sesion.h"
#include "platform/controls/VbKeys.h"
#include "platform/ui/Ocupado.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilDialogo.h"
#include "platform/util/UtilIni.h"
#include "platform/util/UtilSistema.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/ErrorTail.h"
#include "quickentry/forms/FrmArtAltaComun.h"
#include "startup/Configuracion.h"
#include "startup/InstallationSettings.h"
#include "startup/Programas.h"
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
#include <QScopeGuard>
#include <QPushButton>
#include <QUrl>

#include <memory>
#include <optional>

using util::UtilControles;
using util::UtilTexto;

FrmArtAlta *FrmArtAlta::instancia_ = nullptr;

namespace {

QString seccionLimpiar() { return gSeccionIni + QStringLiteral("LimpiarPantallaDeArticulos"); }

} // namespace

FrmArtAlta &FrmArtAlta::Instancia()
{
    if (!instancia_)
        instancia_ = new FrmArtAlta();
    return *instancia_;
}

bool FrmArtAlta::Existe() { return instancia_ != nullptr; }

FrmArtAlta::FrmArtAlta()
{
    setObjectName(QStringLiteral("FrmArtAlta"));
    ConstruyeControles();
    // A scan typed into the barcode box while a lookup or a save runs is
    // the next barcode.
    ui::MarcaLectora(txtFields_[8]);
    // Input refused while the form works is told on its message line,
    // which shows again what it said once the work has ended.
    auto antes = std::make_shared<std::optional<QString>>();
    ui::EstableceLineaEstado(this, [this, antes](const QString &texto) {
        if (!texto.isEmpty()) {
            if (!*antes)
                *antes = lblMensaje_->text();
            lblMensaje_->setText(texto);
            return;
        }
        if (*antes && lblMensaje_->text() == ui::MensajeOcupado())
            lblMensaje_->setText(**antes);
        antes->reset();
    });
}

FrmArtAlta::~FrmArtAlta()
{
    if (instancia_ == this)
        instancia_ = nullptr;
}

// ---- control access loads the form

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

// ---- life cycle

bool FrmArtAlta::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && carga_.cargado() && !descargado_) {
        // The focus moved while the window was inactive (Enter moving on
        // after a message): the box left had no focus-out of its own and
        // would stay coloured beside the one that has the focus.
        if (mIndiceActual >= 0 && size_t(mIndiceActual) < txtFields_.size() && txtFields_[size_t(mIndiceActual)] &&
            focusWidget() != txtFields_[size_t(mIndiceActual)])
            txtFields_LostFocus(mIndiceActual);
        Form_Activate();
    }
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
    if (enGrabacion_) {
        // The save goes on with this form's boxes: it goes when that ends.
        descargaPendiente_ = true;
        return;
    }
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
    LeeAjustesCarga();
    ChkBaseMaestra_->setChecked(!Cfg(QStringLiteral("WSArticulos")).trimmed().isEmpty());
    // A value that is not a number reads as 0 (unchecked).
    const QString limpiar = util::UtilIni::LeerIni(QStringLiteral("KT412vx.INI"), seccionLimpiar(), QStringLiteral("Valor"),
                                                   QStringLiteral("0"));
    ChkLimpiar_->setChecked(vb::Val(limpiar) != 0);
}

bool FrmArtAlta::LeeAjuste(const QString &clave, QString &valor)
{
    if (CfgLeida(clave, valor)) {
        mAjustesSinLeer.removeAll(clave);
        return true;
    }
    if (!mAjustesSinLeer.contains(clave))
        mAjustesSinLeer << clave;
    return false;
}

void FrmArtAlta::LeeAjustesPrecio()
{
    QString v;
    vb::Tail::Skipping().run({
        [&] {
            if (LeeAjuste(QStringLiteral("RETAIL"), v))
                mRetail = v.compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
        },
        [&] {
            if (LeeAjuste(QStringLiteral("MaestroArticuloConIVA"), v))
                mPreciosConIva = v.compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
        },
    });
}

void FrmArtAlta::LeeAjustesCarga()
{
    QString v;
    vb::Tail::Skipping().run({
        [&] {
            if (LeeAjuste(QStringLiteral("RutaImagenes"), v))
                mRutaImagenes = v.trimmed();
        },
        [&] {
            if (!LeeAjuste(QStringLiteral("TIPOEAN"), v))
                return;
            mDigitosBalanza = int(v.trimmed().count(QLatin1Char('C'), Qt::CaseInsensitive));
            if (mDigitosBalanza == 0)
                mDigitosBalanza = 5;
        },
    });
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
    DescartaTrabajo();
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
    mSinLeer.clear();
    bool tasaLeida = true;
    // The load's settings that could not be read are tried again.
    if (mAjustesSinLeer.contains(QStringLiteral("RutaImagenes")) || mAjustesSinLeer.contains(QStringLiteral("TIPOEAN")))
        LeeAjustesCarga();
    vb::Tail::Skipping().run({
        [&] { LeeAjustesPrecio(); },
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
            DescartaTrabajo();
            imglogo_ = QImage();
            PicLogo_->clear();
            Caja(QStringLiteral("RutaImagen"))->clear();
        },
        [&] {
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
            if (mAlicuotaIva == vb::Moneda()) {
                QString piva;
                tasaLeida = CfgLeida(QStringLiteral("PIVA"), piva);
                mAlicuotaIva = tasaLeida ? UtilTexto::TextoAMoneda(piva) : vb::Moneda();
            }
        },
        [&] {
            if (startup::EsProgramaCompras()) {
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
        [&] { MuestraTasa(tasaLeida); },
        [&] {
            for (int i = 0; i < 3; ++i)
                TxtDesc_[size_t(i)]->clear();
            for (QCheckBox *c : ChkFields_)
                c->setChecked(false);
        },
        [&] {
            mGrabando = false;
            MuestraProceso(QString(), QString::fromLatin1(frmartalta::kColorBlanco));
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
    MuestraSinLeer();
    TomaBase();
}

void FrmArtAlta::MuestraTasa(bool leida)
{
    QLineEdit *tasa = Caja(QStringLiteral("TasaIVA"));
    if (leida) {
        tasa->setText(vb::CStr(QVariant::fromValue(mAlicuotaIva)));
        return;
    }
    // A default rate nobody read is no rate of 0: the box stays empty and
    // the save refuses until a rate is typed and confirmed.
    tasa->clear();
    if (!mSinLeer.contains(QStringLiteral("TasaIVA")))
        mSinLeer << QStringLiteral("TasaIVA");
    MuestraSinLeer();
}

void FrmArtAlta::MuestraSinLeer()
{
    QLineEdit *tasa = Caja(QStringLiteral("TasaIVA"));
    if (!tasa)
        return;
    const bool sinLeer = mSinLeer.contains(QStringLiteral("TasaIVA"));
    tasa->setPlaceholderText(sinLeer ? QStringLiteral("sin leer") : QString());
    tasa->setToolTip(sinLeer ? QStringLiteral("No se pudo leer de la base de datos la alícuota de IVA por defecto "
                                              "(PIVA): ingrese la alícuota del artículo.")
                             : QString());
}

void FrmArtAlta::PonerCodigo()
{
    Carga();
    Caja(QStringLiteral("Codigo"))->setText(CodArtNuevo.trimmed());
    CodArtNuevo.clear();
}

void FrmArtAlta::ValidaCodigoPuesto()
{
    QLineEdit *caja = Caja(QStringLiteral("Codigo"));
    const int indice = IndiceCaja(caja);
    QPointer<FrmArtAlta> vivo(this);
    CampoValida(caja);
    if (!vivo || descargado_ || indice < 0)
        return;
    // Validated for this visit; a failed service is not waited on again on
    // leaving, but a barcode typed over this one is still looked up.
    causesValidation_[size_t(indice)] = false;
    connect(
        caja, &QLineEdit::textEdited, this, [this, indice] { causesValidation_[size_t(indice)] = true; },
        Qt::SingleShotConnection);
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

std::optional<bool> FrmArtAlta::TeclaPrevia(QObject *o)
{
    if (ocupado_) {
        // A request is waiting: nothing re-enters, and the operator hears so.
        ui::Rechaza(o);
        return true;
    }
    // A key the box does not take travels up to the frame and the form,
    // whose filters would run the form keys again (F2 saving twice): only
    // its first receiver previews it.
    if (!PrimerReceptor(o))
        return false;
    return std::nullopt;
}

void FrmArtAlta::CambiaFoco(int indice, const QFocusEvent &e)
{
    // A message box or another window taking the keyboard for a while does
    // not move the focus between the form's boxes: the box keeps its colour
    // and its selection, and is not validated. The window's first
    // activation does give the focus to its box.
    const bool ventana = e.reason() == Qt::ActiveWindowFocusReason || e.reason() == Qt::PopupFocusReason;
    if (ventana && (e.type() == QEvent::FocusOut || indice == mIndiceActual))
        return;
    if (e.type() == QEvent::FocusIn) {
        txtFields_GotFocus(indice);
        return;
    }
    if (!ocupado_)
        txtFields_Validate(indice);
    if (!descargado_)
        txtFields_LostFocus(indice);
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
    // One save at a time: a second F2 (a key held down) or a click that
    // reached the form while it saved starts nothing inside the save.
    ui::Ocupado ocupado(ui::Ocupado::Grabacion);
    if (ocupado.Repetida() || enGrabacion_)
        return;
    QPointer<FrmArtAlta> vivo(this);
    {
        // Cleared however the save ends (a box the tests do not expect throws).
        enGrabacion_ = true;
        auto fin = qScopeGuard([&] {
            if (vivo)
                enGrabacion_ = false;
        });
        Alta();
    }
    if (vivo && std::exchange(descargaPendiente_, false))
        Unload();
}

void FrmArtAlta::Alta()
{
    Carga();
    pAceptar = true;
    mGrabando = true;
    mMuestraAntes = false;
    if (txtFields_[1]->text().trimmed().isEmpty()) {
        // Nothing can be stored without a description: the form stays with
        // what was typed and says what is missing.
        mHayError = true;
        MuestraProceso(MensajeFaltaDescripcion(), QString::fromLatin1(frmartalta::kColorAmarillo));
        txtFields_[1]->setFocus();
        return;
    }
    if (!mAjustesSinLeer.isEmpty()) {
        // Taken as empty, they would store the picture without its
        // folder, prices in the wrong terms or a wrong scale code.
        ui::MsgBox(MensajeAjustesSinLeer(mAjustesSinLeer), vb::vbCritical, QStringLiteral("Aviso al operador..."));
        pAceptar = false;
        mHayError = true;
        // Read again for the next attempt (the link may be back).
        LeeAjustesCarga();
        LeeAjustesPrecio();
        return;
    }
    if (!mSinLeer.isEmpty()) {
        ui::MsgBox(QStringLiteral("No se pudo leer de la base de datos todo lo que el formulario muestra (") +
                       mSinLeer.join(QStringLiteral(", ")) +
                       QStringLiteral("); no se guardó ningún cambio. Vuelva a ingresar esos datos e intente "
                                      "grabar nuevamente."),
                   vb::vbCritical, QStringLiteral("Aviso al operador..."));
        pAceptar = false;
        mHayError = true;
        return;
    }
    if (!MontosValidos()) {
        // Nothing saved: the form stays, with what was typed.
        pAceptar = false;
        mHayError = true;
        return;
    }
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
                       QString::fromLatin1(frmartalta::kColorBlanco));
    }
    if (!DesdeConsulta)
        hide();
}

QString FrmArtAlta::MensajeFaltaDescripcion()
{
    return QStringLiteral("Falta la descripción del artículo: escríbala y vuelva a grabar (F2).");
}

QString FrmArtAlta::MensajeAjustesSinLeer(const QStringList &claves)
{
    return QStringLiteral("No se pudo leer de la base de datos la configuración que la grabación necesita (") +
           claves.join(QStringLiteral(", ")) +
           QStringLiteral("); no se guardó ningún cambio. Intente grabar nuevamente.");
}

void FrmArtAlta::reject()
{
    if (carga_.cargado() && !descargado_)
        CmdCancelar_Click();
    else
        QDialog::reject();
}

void FrmArtAlta::CmdCancelar_Click()
{
    pAceptar = false;
    hide();
}

void FrmArtAlta::CmdMaestro_Click()
{
    Carga();
    // No article can have a barcode past the stored width: the service is
    // not asked for one (its answer would make rows for nothing saved).
    if (Caja(QStringLiteral("Codigo"))->text().trimmed().size() > frmartalta::kLargoBarra) {
        ui::MsgBox(frmartalta::BarraDemasiadoLarga(), vb::vbCritical, QStringLiteral("Aviso al operador..."));
        return;
    }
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
        [&] { PonDescripcionMaestra(descripcion); },
        [&] { Caja(QStringLiteral("Precio"))->setFocus(); },
    });
}

void FrmArtAlta::CmdPegar_Click()
{
    QString archivo;
    QImage pegada;
    vb::Tail(QStringLiteral("CmdPegar_Click"), TrataErrorTail)
        .run({
            [&] { pegada = Rt_ImgThumbs::ImagenPortapapeles(); },
            // A real JPEG working file in the data folder, named after the code.
            [&] {
                archivo = Rt_ImgThumbs::GuardarImagenPegada(pegada, InstallationSettings::Current().dataFolder(),
                                                           txtFields_[0]->text().trimmed());
            },
            // A paste that failed and was passed over (an empty clipboard)
            // leaves the picture as it was: an emptied path box would make
            // the next save delete the article's picture.
            [&] {
                if (archivo.isEmpty())
                    return;
                TomaTrabajo(archivo);
                PonRutaImagen(archivo);
            },
            [&] {
                if (archivo.isEmpty())
                    return;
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
        // A file that cannot be shown (told by AsignarFoto) takes nothing:
        // the picture and the path the save stores stay as they were.
        QLineEdit *ruta = Caja(QStringLiteral("RutaImagen"));
        const QString rutaAntes = ruta ? ruta->text() : QString();
        const QImage antes = imglogo_;
        PonRutaImagen(elegido);
        AsignarFoto(elegido);
        if (imglogo_.isNull()) {
            imglogo_ = antes;
            if (ruta)
                ruta->setText(rutaAntes);
            if (!antes.isNull())
                Escalar_Imagen(imglogo_, *PicLogo_);
            return;
        }
        if (elegido != mTrabajo)
            DescartaTrabajo();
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
    DescartaTrabajo();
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

