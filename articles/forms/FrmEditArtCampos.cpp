// The article edit form's field checks and field events: CampoValida by
// the box's column, focus, keys, leaving a box, related descriptions and
// the lookup of the focused field.
#include "articles/forms/FrmEditArt.h"

#include "articles/DescripcionesRelacionadas.h"
#include "articles/cFormulas.h"
#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "lookup/ExisteArticulo.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/Def_QConsulta.h"
#include "platform/controls/Brixel2021.h"
#include "platform/controls/VbKeys.h"
#include "platform/util/DialogoError.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"
#include "startup/CargaConfiguracion.h"
#include "startup/ValoresInicio.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

using util::UtilControles;
using util::UtilTexto;

namespace {

QString fondo(long color)
{
    // &H00BBGGRR; 0 means cyan.
    const quint32 c = color == 0 ? 0xFFFF00u : quint32(color);
    return QStringLiteral("background-color: rgb(%1,%2,%3);").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF);
}

// The caption beside a box, as the operator reads it ("Baja", not the
// column PRECIO1 it is bound to); empty when it has none.
QString nombreCaja(const QLineEdit *t)
{
    const auto *l = qobject_cast<const QLabel *>(t->property("etiqueta").value<QObject *>());
    QString nombre = l ? l->text().trimmed() : QString();
    while (nombre.endsWith(QLatin1Char(':')))
        nombre.chop(1);
    return nombre.trimmed();
}

bool esNotas(const QLineEdit *t)
{
    const QString f = util::DataField(t).trimmed();
    return f.compare(QLatin1String("Observaciones"), Qt::CaseInsensitive) == 0 ||
           f.compare(QLatin1String("Notas"), Qt::CaseInsensitive) == 0;
}

} // namespace

void FrmEditArt::CampoValida(QLineEdit *Texto)
{
    Carga();
    HayError_ = false;
    if (!Texto)
        return;
    QString mensaje;
    // Errors 340 (no such element) and 5 are passed over; any other is
    // shown, and an answer other than retry or go on ends the check.
    vb::Tail tail(QString(), [this](const vb::ErrorVB &e, const QString &) {
        if (e.Number() == 340 || e.Number() == 5)
            return vb::vbIgnore;
        const int r = util::DialogoError(e);
        if (r != vb::vbRetry && r != vb::vbIgnore)
            HayError_ = true;
        return r;
    });
    QString texto = Texto->text().trimmed();
    const QString campo = util::DataField(Texto).trimmed();
    bool seguir = true;
    tail.step([&] {
        switch (ValidacionArticulo::Regla(campo, NombresClases())) {
        case ReglaCampo::Codigo:
            ValidaCodigo(Texto, texto, mensaje);
            if (mensaje.isEmpty() && !HayError_ && texto.isEmpty())
                seguir = false;
            break;
        case ReglaCampo::TasaIVA:
            mensaje = ValidacionArticulo::ValidaTasaIVA(texto, [](float t) { return EsTasaIVA(t); });
            break;
        case ReglaCampo::Descripcion:
            mensaje = ValidacionArticulo::ValidaDescripcion(texto, Grabando_, variante_.validacion);
            break;
        case ReglaCampo::Unidad:
            // A unit that passes keeps no hold on the focus: the box takes it
            // back only when it refuses its value (below, with the message).
            mensaje = ValidacionArticulo::ValidaUnidad(texto);
            break;
        case ReglaCampo::ClasePrecio: {
            if (!EvaluadorFormulas)
                EvaluadorFormulas = std::make_unique<cFormulas>();
            const auto p = ValidacionArticulo::EvaluaPrecio(*EvaluadorFormulas, texto, campo, nombreCaja(Texto));
            if (!p.ok)
                mensaje = p.mensaje;
            else
                Texto->setText(p.texto);
            break;
        }
        case ReglaCampo::Numero:
            mensaje = ValidacionArticulo::ValidaNumero(texto, campo);
            break;
        case ReglaCampo::Ninguna:
            break;
        }
    });
    // A code of a related table (category, unit, supplier ...) must exist
    // there; a box the operator cannot reach (hidden) is not held to it.
    bool desconocido = false;
    if (mensaje.isEmpty() && !HayError_ && seguir && !tail.left() && !Texto->isHidden())
        tail.step([&] {
            mensaje = ValidacionArticulo::ValidaRelacion(Texto->text(), campo, util::Tag(Texto));
            desconocido = !mensaje.isEmpty();
        });
    if (!mensaje.isEmpty())
        HayError_ = true;
    if (tail.left() || !seguir)
        return;
    // The label beside an unknown code shows that it has no description.
    if (desconocido && !Grabando_)
        tail.step([&] { VerRelacion(); });
    if (!HayError_) {
        if (!util::Tag(Texto).trimmed().isEmpty() && !Grabando_)
            tail.step([&] { VerRelacion(); });
        // The net price shown depends on the rate and the internal taxes.
        if (campo.compare(QLatin1String("TasaIVA"), Qt::CaseInsensitive) == 0 ||
            campo.compare(QLatin1String("Impuestos"), Qt::CaseInsensitive) == 0)
            tail.step([&] { RecalculaPrecioMostrado(); });
        return;
    }
    if (!mensaje.isEmpty()) {
        ui::MsgBox(mensaje, vb::vbInformation, mensajes::TituloAviso);
        if (Texto->isEnabled() && Texto->isVisible()) {
            // The message took the window's activation; with no window
            // manager to hand it back, the next click would reach the form
            // without this box ever losing the focus (no check, and the box
            // still painted as the focused one).
            if (QWidget *ventana = Texto->window(); !ventana->isActiveWindow())
                ventana->activateWindow();
            Texto->setFocus(Qt::OtherFocusReason);
        }
    }
}

// The code box: the typed code reads its article (modify mode) or starts a
// new one (insert mode).
void FrmEditArt::ValidaCodigo(QLineEdit *Texto, const QString &texto, QString &mensaje)
{
    if (texto.isEmpty()) {
        if (Grabando_)
            mensaje = mensajes::FaltaCodigo;
        return;
    }
    QString codigo = texto;
    // A read of the code or of the fill that fails leaves the form unsure
    // of what it shows: the save will refuse it.
    const long fallos = gConexion->FallosSinReconexiones();
    if (const QString fuera = lookup::PrefijoFueraDeRango(codigo); !fuera.isEmpty()) {
        mensaje = fuera;
        return;
    }
    if (EsNuevo_ && Grabando_) {
        ado::Recordset rs;
        QString c = codigo;
        if (ExisteArticulo(c, rs, false)) {
            mensaje = mensajes::CodigoUsado;
            return;
        }
    }
    // Opened again after a load that could not read: what it lacked is
    // read now, or the save would refuse every article of this form.
    if (cargaFallida_ && !Grabando_) {
        const long antes = gConexion->FallosSinReconexiones();
        LeeAjustes();
        cargaFallida_ = gConexion->FallosSinReconexiones() != antes;
    }
    if (RsArticulo.IsNothing())
        RsArticulo = ado::Recordset();
    if (ExisteArticulo(codigo, RsArticulo, false)) {
        // Found by an alternative barcode, the row's IDUNIDAD is that
        // barcode's unit: the form works on the article's own row.
        if (RsArticulo.Fields().IndexOf(QStringLiteral("UDBASE")) > 0 &&
            RsArticulo.Fields().Item(0L).Name().compare(QLatin1String("IDUNIDAD"), Qt::CaseInsensitive) == 0)
            gConexion->AbrirRecordset(QStringLiteral("SELECT *, IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE IDARTICULO = ") +
                                          data::DialectoSql::LiteralTexto(UtilTexto::AlinearDerecha(codigo, 25)),
                                      RsArticulo, ado::Connection::Nothing(), ado::adOpenDynamic, ado::adLockOptimistic);
        const bool suspendido = ValidacionArticulo::EstaSuspendido(RsArticulo.Fields(QStringLiteral("suspendido")).Value(),
                                                                   variante_.validacion);
        // A reactivation already answered holds for the save; a suspended
        // article not reactivated stops the save at the operator's No.
        if (suspendido && !(Grabando_ && mostrado_.reactivar)) {
            ui::MsgBox(mensajes::DadoDeBaja, vb::vbInformation, mensajes::TituloDadoDeBaja);
            const int r = ui::MsgBox(mensajes::DadoDeBaja + vb::vbCrLf + mensajes::PreguntaReactivar,
                                     vb::vbYesNo | vb::vbQuestion | vb::vbDefaultButton1, mensajes::TituloPregunta);
            if (r == vb::vbNo) {
                if (Grabando_)
                    HayError_ = true;
                return;
            }
            mostrado_.reactivar = true;
        } else if (!suspendido && !Grabando_) {
            mostrado_.reactivar = false;
        }
        EsNuevo_ = false;
        EsModificacion_ = true;
        if (!Grabando_) {
            AsignarDatos();
            mostrado_.lecturaFallida = gConexion->FallosSinReconexiones() != fallos;
        }
    } else {
        if (const QString m = ValidacionArticulo::ValidaCodigoNuevo(texto); !m.isEmpty()) {
            mensaje = m;
            return;
        }
        if (!Grabando_) {
            // The detail is cleared; the code typed stays, it names the new
            // article. Boxes bound at the fill (the hotel's seasons) are
            // bound now too, so a new article's prices have their columns.
            InicializaDetalle();
            PreparaCampos();
            Texto->setText(texto);
            mostrado_.reactivar = false;
            mostrado_.lecturaFallida = gConexion->FallosSinReconexiones() != fallos;
        }
        EsNuevo_ = true;
        EsModificacion_ = false;
    }
    DetalleOn(true);
}

void FrmEditArt::VerRelacion()
{
    Carga();
    std::vector<EtiquetaRelacion> etiquetas;
    for (QLabel *l : lblDesc_)
        etiquetas.push_back({util::DataField(l), util::Tag(l)});
    std::vector<CajaRelacion> cajas;
    for (QLineEdit *t : txtFields_)
        if (t)
            cajas.push_back({util::DataField(t), util::Tag(t), t->text()});
    vb::Tail tail(QStringLiteral("VerRelacion"), [](const vb::ErrorVB &e, const QString &r) {
        return e.Number() == 340 ? vb::vbIgnore : util::DialogoError(e, vb::vbAbortRetryIgnore | vb::vbCritical, r);
    });
    std::vector<TextoEtiqueta> textos;
    tail.step([&] { textos = DescripcionesRelacionadas::Calcula(etiquetas, cajas); });
    for (const TextoEtiqueta &t : textos) {
        QLabel *l = lblDesc_[t.etiqueta];
        l->setText(t.caption);
        if (t.toolTip)
            l->setToolTip(*t.toolTip);
    }
}

// ---- field events

void FrmEditArt::txtFields_GotFocus(int Index)
{
    QLineEdit *t = txtFields_[size_t(Index)];
    causesValidation_[size_t(Index)] = true;
    IndiceCampoActual = Index;
    CampoActual = t;
    // The whole text: a code is right-aligned with blanks, and typing must
    // replace it, not the blanks before it.
    t->selectAll();
    t->setStyleSheet(fondo(gCFondo));
    Brixel1_->setCampoConTabla(!util::Tag(t).trimmed().isEmpty());
}

void FrmEditArt::txtFields_LostFocus(int Index)
{
    // White while it can be typed into: disabled (browse mode) it looks as
    // the skin shows a disabled box, as do the boxes never focused.
    txtFields_[size_t(Index)]->setStyleSheet(QStringLiteral("QLineEdit:enabled { background-color: white; }"));
}

void FrmEditArt::txtFields_KeyDown(int Index, short KeyCode, short)
{
    QLineEdit *t = txtFields_[size_t(Index)];
    if (!t || esNotas(t))
        return;
    if (UtilControles::EsTeclaAvance(KeyCode)) {
        CampoValida(t);
        if (descargado_)
            return;
        // A refused box took the focus back: it owes its check again.
        causesValidation_[size_t(Index)] = HayError_;
        if (!HayError_ && Index != UtilControles::IndiceCampo(QStringLiteral("idarticulo"), txtFields_))
            UtilControles::AvanzarFoco(KeyCode, t);
    }
    // The advance has already run the next box's focus event: the lookup
    // command follows the box that has the focus now, or F5 would stay off
    // in a box with a lookup reached with Enter.
    QLineEdit *enfocado = CampoActual && CampoActual != t && CampoActual->hasFocus() ? CampoActual : t;
    Brixel1_->setCampoConTabla(!util::Tag(enfocado).trimmed().isEmpty());
}

void FrmEditArt::txtFields_KeyPress(int Index, int &KeyAscii)
{
    QLineEdit *t = txtFields_[size_t(Index)];
    if (esNotas(t))
        return;
    const QString campo = util::DataField(t).trimmed();
    if (ValidacionArticulo::EsColumnaPrecio(campo) && campo.compare(QLatin1String("PRECIO8"), Qt::CaseInsensitive) != 0) {
        KeyAscii = ValidacionArticulo::FiltraTeclaPrecio(t->text(), KeyAscii, UtilControles::SeparadorDecimal().at(0));
    } else {
        UtilControles::FiltrarTecla(t, KeyAscii);
    }
    if (KeyAscii == 13)
        KeyAscii = 0;
}

void FrmEditArt::txtFields_Validate(int Index, bool &Cancel)
{
    Q_UNUSED(Cancel);
    QLineEdit *t = txtFields_[size_t(Index)];
    if (esNotas(t))
        return;
    if (causesValidation_[size_t(Index)] && (!Grabando_ || variante_.validaAlGrabar))
        CampoValida(t);
    causesValidation_[size_t(Index)] = HayError_;
}

void FrmEditArt::Form_KeyDown(short KeyCode, short)
{
    if (KeyCode == ctl::vbKey::Escape) {
        Escape();
        return;
    }
    Brixel1_->ProcesarTecla(KeyCode);
}

void FrmEditArt::Escape()
{
    QString palabra = Brixel1_->HabilitaCancelar() ? ctl::Brixel2021::Palabra(ctl::Brixel2021::Cancelar)
                                                   : ctl::Brixel2021::Palabra(ctl::Brixel2021::Cerrar);
    Brixel1_Click(palabra);
}

void FrmEditArt::reject()
{
    if (carga_.cargado() && !descargado_)
        Escape();
}

// A box got or lost the focus.
void FrmEditArt::CambiaFoco(int indice, const QFocusEvent &e)
{
    if (e.type() == QEvent::FocusIn) {
        txtFields_GotFocus(indice);
        return;
    }
    // A box that loses the focus because the form disables or hides it
    // (browse mode after a save or a cancel) was not left by the operator:
    // nothing to check.
    const QLineEdit *t = txtFields_[size_t(indice)];
    const bool dejada = e.reason() != Qt::ActiveWindowFocusReason && e.reason() != Qt::PopupFocusReason &&
                        t->isEnabled() && t->isVisible();
    if (dejada) {
        bool cancel = false;
        txtFields_Validate(indice, cancel);
    }
    // A refused box took the focus back while it was being left (the window
    // may get it back only later, after the message): it stays highlighted
    // and is checked again when next left, one message per attempt.
    if (!descargado_ && dejada && focusWidget() == t)
        txtFields_GotFocus(indice);
    else if (!descargado_)
        txtFields_LostFocus(indice);
}
