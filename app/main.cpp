// The program's entry: builds the application object, finds the
// installation (folders, engine, logins), creates the embedded demo
// database on the first run of the demo, hands the windows of the layers
// below their services and opens the main window, whose load runs the
// start-up road.
#include "articles/forms/FrmEditArticulos.h"
#include "demo/DemoDatabases.h"
#include "grid/ColumnasGuardadas.h"
#include "grid/forms/QvDbGridLayouts.h"
#include "hotel/forms/FrmEditArtHotel.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/MascarasConsulta.h"
#include "lookup/forms/Lib_FrmCons3.h"
#include "lookup/forms/Lib_FrmCons3Tree.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/qt/FuenteFormularios.h"
#include "platform/ui/qt/QtBackend.h"
#include "platform/util/Cipher.h"
#include "platform/util/UtilControles.h"
#include "platform/util/UtilTexto.h"
#include "quickentry/forms/FrmArtAlta.h"
#include "replication/ClaveOperador.h"
#include "replication/ControlBase.h"
#include "replication/ScriptsPrograma.h"
#include "replication/forms/FormulariosScript.h"
#include "replication/forms/frmClaveOperador.h"
#include "startup/InicioAplicacion.h"
#include "startup/InstallationSettings.h"
#include "startup/forms/InicioFormularios.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace {

const QString kTitle = QStringLiteral("Actualizacion de Articulos");
const QString kDemo = QStringLiteral("--demo");
const QString kClaveOperador = QStringLiteral("--clave-operador");
const QString kAltaRapida = QStringLiteral("--alta-rapida");

// Sets (or, left empty, removes) the operator key that lets the script
// runner drop or empty tables: typed twice in masked boxes, stored hashed.
int EstableceClaveOperador()
{
    const QString titulo = QStringLiteral("Clave de operador");
    const QString clave = PideClaveEnmascarada(QStringLiteral("Nueva clave de operador (vacia para quitarla):"), titulo);
    if (PideClaveEnmascarada(QStringLiteral("Repita la clave:"), titulo) != clave) {
        ui::MsgBox(QStringLiteral("Las claves no coinciden; no se cambio nada."), 48, titulo);
        return 1;
    }
    if (!ClaveOperador::Establece(clave)) {
        ui::MsgBox(QStringLiteral("No se pudo guardar la clave en la configuracion de la instalacion."), 16, titulo);
        return 1;
    }
    ui::MsgBox(clave.isEmpty() ? QStringLiteral("Clave de operador quitada.") : QStringLiteral("Clave de operador guardada."),
               64, titulo);
    return 0;
}

// The lookup service as the road prepares it: the main connection's string,
// the query definitions on, their file where the lookups read it.
void PreparaConsultas()
{
    if (startup::HayPreparacionConsultas())
        return;
    startup::EstablecePreparacionConsultas(
        {[](const QString &connString) {
             Lib_ClsCons3 &s = *gClsCons3;
             s.gConnString = connString;
             s.gUsarMascarasConsultas = true;
             s.gRutaMascaraConsultas = util::UtilTexto::BarraFinal(InstallationSettings::Current().dataFolder()) +
                                       QStringLiteral("consultas.tvl");
             return s.gRutaMascaraConsultas;
         },
         [] { CreaConsultasDefault(); }});
}

// The main window's view scripts: the installed file when there is one,
// else the program's own copy written beside it first.
void EjecutaScriptPrograma(const QString &ruta)
{
    ScriptsPrograma::Asegura(QFileInfo(ruta).fileName());
    Ejecutar(ruta, nullptr, QString(), true, false);
}

// Takes "--alta-rapida" and the barcode after it (an argument without "@",
// which every item of the session text has) out of the arguments. nullopt
// when the switch is not there.
std::optional<QString> TomaAltaRapida(QStringList &argumentos)
{
    const qsizetype i = argumentos.indexOf(kAltaRapida);
    if (i < 0)
        return std::nullopt;
    argumentos.removeAt(i);
    if (i < argumentos.size() && !argumentos.at(i).contains(QLatin1Char('@')) &&
        !argumentos.at(i).startsWith(QLatin1String("--")))
        return argumentos.takeAt(i).trimmed();
    return QString();
}

// The quick-entry form on its own: the start-up road as the main window's
// load runs it, then the form shown modally on the barcode (looked up at
// once, as a scan confirmed with Enter) until the entry ends.
int AltaRapida(const QString &barra)
{
    QString connString;
    InicioAplicacion(QString(), connString, 3);
    FrmArtAlta &f = FrmArtAlta::Instancia();
    f.CodArtNuevo = barra;
    f.PonerCodigo();
    if (!barra.isEmpty()) {
        // Once the form is active (its activation restores the user's option
        // boxes, which the lookup reads), or after two seconds at most.
        auto *espera = new QTimer(&f);
        espera->setInterval(50);
        QObject::connect(espera, &QTimer::timeout, &f, [&f, espera, vueltas = 0]() mutable {
            if (!f.isActiveWindow() && ++vueltas < 40)
                return;
            espera->stop();
            espera->deleteLater();
            const auto &cajas = f.txtFieldsArray();
            f.CampoValida(util::UtilControles::Control(
                cajas, util::UtilControles::IndiceCampo(QStringLiteral("Codigo"), cajas)));
        });
        espera->start();
    }
    f.showModal();
    if (FrmArtAlta::Existe())
        FrmArtAlta::Instancia().Unload();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kTitle);
    ui::qt::InstallBackend();
    ui::SetApplicationTitle(kTitle);
    // Without the forms' font they still open, with a warning first.
    if (const QString falta = ui::InstalaFuenteFormularios(); !falta.isEmpty())
        ui::MsgBox(falta, 48, kTitle);

    InstallationSettings &inst = InstallationSettings::Current();
    if (!inst.problem().isEmpty())
        ui::MsgBox(inst.problem(), 16, kTitle);
    if (!inst.usable())
        return 1;

    // The suite passes its parameter text as the program's arguments.
    QStringList argumentos = QCoreApplication::arguments().mid(1);
    if (argumentos.contains(kClaveOperador))
        return EstableceClaveOperador();
    const bool demo = argumentos.removeAll(kDemo) > 0;
    const std::optional<QString> altaRapida = TomaAltaRapida(argumentos);
    startup::EstableceLineaDeComandos(argumentos.join(QLatin1Char(' ')));
    // The grid keys its saved columns by the arguments as they were.
    columnas::EstableceLineaComandos(QCoreApplication::arguments().mid(1).join(QLatin1Char(' ')));
    // Read: the password no longer shows in process lists.
    startup::BorraClaveDeArgumentos(argc, argv);

    if (demo) {
        ado::DemoOptions opciones;
        opciones.programDir = inst.programFolder();
        opciones.encipher = [](const QString &plain) { return util::EncryptText(plain); };
        try {
            ado::EnsureDemoDatabases(inst.dataFolder(), opciones);
        } catch (const std::exception &e) {
            ui::MsgBox(QStringLiteral("No se pudo crear la base de datos de demostracion: %1")
                           .arg(QString::fromUtf8(e.what())),
                       16, kTitle);
            return 1;
        }
    }

    startup::InstalaInicioFormularios();
    lookup::InstalaDialogosConsulta();
    lookup::InstalaDialogoArbol();
    InstalaFormularioHotel();
    InstalaFormulariosScript();
    InstalaGrillaEnConfigForm();
    PreparaConsultas();
    FrmEditArticulos::EstableceEjecutorScript(EjecutaScriptPrograma);

    if (altaRapida)
        return AltaRapida(*altaRapida);

    FrmEditArticulos &w = FrmEditArticulos::Instancia();
    // Maximised also where no window manager does it for us.
    if (const QScreen *pantalla = QGuiApplication::primaryScreen())
        w.setGeometry(pantalla->availableGeometry());
    w.showMaximized();
    return app.exec();
}
