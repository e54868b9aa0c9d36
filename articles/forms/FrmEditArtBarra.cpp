// The article edit form's toolbar commands and the hand-over of what it
// shows to the save.
#include "articles/forms/FrmEditArt.h"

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

#include <optional>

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
// over codes that begin with 0. A code with letters ("A100" sorts above
// every number) would propose 1, a code in use; the count is kept in text,
// so a long code loses no digit.
//
// Codes of digits only with the same number of leading blanks lie between
// blanks + "0...0" and blanks + "9...9", and fewer blanks sort above more:
// each width is one descending walk of the code's index from its top,
// stopped at the first code of digits only, instead of a walk over every
// code that sorts above the numbers (codes with letters).
QString FrmEditArt::CodigoNuevo()
{
    // Read through the data layer, whose lost-link rule reconnects before
    // the operator's Retry (read on the broken link, Retry could never
    // succeed). A read that failed proposes nothing: "1" would be a guess.
    bool leido = true;
    const auto primero = [&](const QString &sql) -> std::optional<QString> {
        if (!leido)
            return std::nullopt;
        ado::Recordset rs;
        gConexion->AbrirRecordset(sql, rs, ado::Connection::Nothing(), ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
        if (rs.State() != ado::adStateOpen) {
            leido = false;
            return std::nullopt;
        }
        return rs.Eof() ? std::optional<QString>() : data::TextoCampo(rs.Fields(QStringLiteral("IDARTICULO")).Value());
    };
    // No code of digits only is wider than the widest code that begins
    // with a blank (the one with the fewest blanks sorts above the others).
    const std::optional<QString> ancho = primero(QStringLiteral(
        "SELECT TOP 1 IDARTICULO FROM V_MA_ARTICULOS WHERE IDARTICULO >= ' ' AND IDARTICULO < '!' ORDER BY IDARTICULO DESC"));
    if (!leido)
        return QString();
    if (!ancho)
        return QStringLiteral("1");
    qsizetype blancosMayor = 0;
    while (blancosMayor < ancho->size() && ancho->at(blancosMayor) == QLatin1Char(' '))
        ++blancosMayor;
    const int masAncho = int(qMin<qsizetype>(24, 25 - blancosMayor));
    const auto mayor = [&](bool sinCero) {
        for (int largo = masAncho; largo >= 1; --largo) {
            const QString blancos(25 - largo, QLatin1Char(' '));
            const QString desde = blancos + QLatin1Char(sinCero ? '1' : '0') + QString(largo - 1, QLatin1Char('0'));
            const QString hasta = blancos + QString(largo, QLatin1Char('9'));
            const std::optional<QString> c =
                primero(QStringLiteral("SELECT TOP 1 IDARTICULO FROM V_MA_ARTICULOS WHERE IDARTICULO >= '") + desde +
                        QStringLiteral("' AND IDARTICULO <= '") + hasta +
                        QStringLiteral("' AND LTRIM(IDARTICULO) NOT LIKE '%[^0-9]%' ORDER BY IDARTICULO DESC"));
            if (c)
                return c->trimmed();
        }
        return QString();
    };
    const auto siguiente = [](QString codigo) {
        qsizetype i = codigo.size() - 1;
        for (; i >= 0 && codigo[i] == QLatin1Char('9'); --i)
            codigo[i] = QLatin1Char('0');
        if (i < 0)
            codigo.prepend(QLatin1Char('1'));
        else
            codigo[i] = QChar(codigo[i].unicode() + 1);
        return codigo;
    };
    QString codigo = mayor(false);
    if (codigo.startsWith(QLatin1Char('0')))
        codigo = mayor(true);
    if (!leido)
        return QString();
    if (codigo.isEmpty())
        return QStringLiteral("1");
    codigo = siguiente(codigo);
    if (codigo.size() < 25)
        return codigo;
    // Past 24 nines the number fills the code's whole width, where the
    // codes without a leading blank are: it follows the largest of those
    // of digits only, and nothing follows 25 nines within the width.
    const QString desde = QLatin1Char('1') + QString(24, QLatin1Char('0'));
    const std::optional<QString> lleno = primero(
        QStringLiteral("SELECT TOP 1 IDARTICULO FROM V_MA_ARTICULOS WHERE IDARTICULO >= '") + desde +
        QStringLiteral("' AND IDARTICULO <= '") + QString(25, QLatin1Char('9')) +
        QStringLiteral("' AND IDARTICULO NOT LIKE '%[^0-9]%' ORDER BY IDARTICULO DESC"));
    if (!leido)
        return QString();
    if (lleno)
        codigo = siguiente(lleno->trimmed());
    if (codigo.size() > 25) {
        ui::MsgBox(QStringLiteral("No queda un código numérico libre de 25 dígitos o menos: escriba el código del "
                                  "artículo nuevo."),
                   vb::vbExclamation, QStringLiteral("Atención!"));
        return QString();
    }
    return codigo;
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

void FrmEditArt::Brixel1_Click(QString &Boton)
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
