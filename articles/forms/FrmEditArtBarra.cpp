// The article edit form's toolbar commands and the hand-over of what it
// shows to the save.
#include "articles/forms/FrmEditArt.h"

#include "articles/CodigoNuevo.h"
#include "articles/GuardarArticulo.h"
#include "articles/forms/FrmEditArtVisores.h"
#include "data/DB_Dll.h"
#include "platform/controls/Brixel2021.h"
#include "platform/util/DialogoError.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"
#include "startup/ValoresInicio.h"
#include "startup/forms/EsperaGrabacion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

using util::UtilControles;
using util::UtilTexto;

void FrmEditArt::EnfocaCodigo()
{
    QLineEdit *t = txtFields_[0];
    if (t->isEnabled() && t->isVisible())
        t->setFocus(Qt::OtherFocusReason);
    t->setSelection(0, int(t->text().size()));
    // The current field from here (what F5 looks up), even when the window
    // is not active and the box's focus event comes late or never. Only
    // the field: its colour comes with the focus itself, which the box may
    // never get before the form moves on.
    if (t->isEnabled() && t->isVisible() && focusWidget() == t) {
        IndiceCampoActual = 0;
        CampoActual = t;
        Brixel1_->setCampoConTabla(!util::Tag(t).trimmed().isEmpty());
    }
}

// One more than the largest right-aligned code of digits only, passing
// over codes that begin with 0; only a proposal, which the code check
// refuses when it is in use. A read that failed proposes nothing: "1"
// would be a guess.
QString FrmEditArt::CodigoNuevo()
{
    const codigos::CodigoNuevo n = codigos::BuscaCodigoNuevo();
    if (n.resultado == codigos::Resultado::SinNumeroLibre)
        ui::MsgBox(QStringLiteral("No queda un código numérico libre de 25 dígitos o menos: escriba el código del "
                                  "artículo nuevo."),
                   vb::vbExclamation, QStringLiteral("Atención!"));
    return n.resultado == codigos::Resultado::Propuesto ? n.codigo : QString();
}

void FrmEditArt::ArmaDatosGuardado(ArticuloAGuardar &a)
{
    for (QLineEdit *t : txtFields_)
        if (t)
            a.campos.push_back({util::DataField(t), t->text()});
    std::vector<std::pair<QString, bool>> destinos;
    for (QCheckBox *c : ChkComanda_)
        destinos.emplace_back(util::Tag(c), c->checkState() != Qt::Unchecked);
    a.talleDefault = TextoDestinos(destinos);
    // A stored currency the list does not offer stays as it is.
    a.moneda = CmbMoneda_->currentIndex() >= 0 ? CmbMoneda_->currentText().right(50).trimmed() : mostrado_.moneda;
    if (CmbMoneda_->currentIndex() >= 0)
        a.nombreMoneda = CmbMoneda_->currentText().left(50).trimmed();
    a.lecturaFallida = cargaFallida_ || mostrado_.lecturaFallida || validacionFallida_;
    a.mostrado = mostrado_;
    a.listaDef = ListaDef;
    a.clasePRdef = ClasePRdef;
    a.esNuevo = EsNuevo_;
    a.esModificacion = EsModificacion_;
    a.esBaja = EsBaja_;
    a.reactivar = mostrado_.reactivar;
    const int precio = UtilControles::IndiceCampo(QStringLiteral("PRECIO1"), txtFields_);
    a.precioCambiado = !variante_.precioLista || EsNuevo_ || precio < 0 || txtFields_[size_t(precio)]->text() != mostrado_.precio;
    a.carpetaImagenes = CarpetaImagenes_;
    if (RsArticulo.IsNothing())
        RsArticulo = ado::Recordset();
    a.rsArticulo = RsArticulo;
}

void FrmEditArt::ActualizarDatos()
{
    // Failed until the save answers: a step that raises and is passed over
    // never reads as a save that went well.
    HayError_ = true;
    Carga();
    ArticuloAGuardar a;
    ArmaDatosGuardado(a);
    GuardarArticulo guardar(variante_.guardado);
    {
        // Another program saving holds the database: the save waits its
        // turn with the notice and its Cancelar, as a long read does.
        EsperaGrabacion espera;
        HayError_ = guardar.Guardar(a);
    }
    if (!guardar.CampoConError().isEmpty()) {
        const int i = UtilControles::IndiceCampo(guardar.CampoConError(), txtFields_);
        if (QLineEdit *t = UtilControles::Control(txtFields_, i); t && t->isEnabled())
            t->setFocus(Qt::OtherFocusReason);
    }
    if (!HayError_) {
        mostrado_.reactivar = false;
        emit ArticuloGuardado();
    }
}

void FrmEditArt::Comando(QString &Boton)
{
    Carga();
    pCancelar = false;
    pAceptar = false;
    Boton = Boton.toUpper();
    vb::Tail tail(QStringLiteral("Brixel1_Click"), util::DialogoErrorReport());
    auto es = [&](const char *w) { return Boton.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; };

    if (es("NUEVO")) {
        tail.run({[&] { inicializa(); },
                  [&] {
                      EsNuevo_ = true;
                      EsBaja_ = false;
                      EsModificacion_ = false;
                      mostrado_.reactivar = false;
                  },
                  [&] { txtFields_[0]->setText(CodigoNuevo()); }, [&] { EnfocaCodigo(); }});
    } else if (es("BORRAR")) {
        int r = 0;
        tail.step([&] {
            r = ui::MsgBox(QStringLiteral("Confirma la baja de este registro?"),
                           vb::vbYesNo | vb::vbExclamation | vb::vbDefaultButton2, QStringLiteral("Atención!"));
        });
        if (r != vb::vbYes)
            return;
        // Delete mode lasts for this delete only: left set, the next save
        // (another article opened by its code) would suspend that article
        // instead of saving it. A failed delete keeps the article on screen
        // in the mode it had.
        const bool eraNuevo = EsNuevo_, eraModificacion = EsModificacion_;
        tail.run({[&] {
                      EsNuevo_ = false;
                      EsBaja_ = true;
                      EsModificacion_ = false;
                  },
                  [&] { ActualizarDatos(); }});
        EsBaja_ = false;
        if (tail.left() || HayError_) {
            EsNuevo_ = eraNuevo;
            EsModificacion_ = eraModificacion;
        }
        if (!tail.left() && !HayError_)
            tail.run({[&] { inicializa(); }, [&] { EnfocaCodigo(); }});
    } else if (es("GRABAR")) {
        Grabando_ = true;
        // Grabando is cleared however the command ends.
        struct Fin {
            bool &g;
            ~Fin() { g = false; }
        } fin{Grabando_};
        bool validos = false;
        // A check that could not read passed nothing: the save refuses.
        const long fallos = gConexion->FallosSinReconexiones();
        tail.step([&] { validos = DatosValidos(); });
        if (tail.left() || !validos || HayError_)
            return;
        validacionFallida_ = gConexion->FallosSinReconexiones() != fallos;
        tail.step([&] { ActualizarDatos(); });
        validacionFallida_ = false;
        // A failed save keeps what the form shows; the save told why.
        if (tail.left() || HayError_)
            return;
        tail.run({[&] { inicializa(); }, [&] { EnfocaCodigo(); }, [&] { pAceptar = true; }});
    } else if (es("PLANILLA")) {
        tail.step([&] {
            visores::MostrarConsulta(QStringLiteral("SELECT * FROM vt_pl_articulos"), gConexion->gConnString,
                                     QStringLiteral("Artículos"), QString());
        });
    } else if (es("CONSULTAR")) {
        tail.step([&] { ConsultarCampo(); });
    } else if (es("REPORTE")) {
        tail.step([&] {
            visores::PedidoReporte p;
            p.reporte = QStringLiteral("MA_ART5");
            p.parametros = {QString(), QString()};
            const QString codigo = UtilTexto::AlinearDerecha(txtFields_[0]->text(), 25);
            p.formulaSeleccion = QStringLiteral("{V_MA_ARTICULOS.IdArticulo} = '") +
                                 QString(codigo).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
            p.conexion = gCadenaDSN;
            p.subreportes = {QStringLiteral("PreciosHistoricos"), QStringLiteral("Saldos"), QStringLiteral("Lista de Precios")};
            visores::MostrarReporte(p);
        });
    } else if (es("CERRAR")) {
        tail.step([&] { Unload(); });
        pCancelar = true;
    } else if (es("CANCELAR")) {
        int r = 0;
        tail.step([&] {
            r = ui::MsgBox(QStringLiteral("¿Realmente desea abandonar la carga de datos?"),
                           vb::vbYesNo | vb::vbQuestion | vb::vbDefaultButton2, QStringLiteral("Aviso al Operador"));
        });
        if (r != vb::vbYes)
            return;
        tail.run({[&] { inicializa(); }, [&] { EnfocaCodigo(); }, [&] { Grabando_ = false; }});
    }
}
