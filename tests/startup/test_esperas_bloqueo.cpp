// A wait of the windows' thread for another program's lock that no save,
// load or request of the program's watches (a setting written, a plain
// statement as a script's): the window stays alive and after the usual
// moment the notice shows with its Cancelar. Waited, the change is made
// once the other program lets go; cancelled, the statement stops at once
// and changes nothing.
#include "tests/startup/BaseInicio.h"
#include "tests/support/OtroPrograma.h"
#include "tests/support/Respondedor.h"

#include "platform/engine/file/EmbeddedDatabase.h"
#include "startup/Configuracion.h"
#include "startup/forms/Dll_Display.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace {

class EsperasBajoOtroPrograma : public BaseInicio {};

TEST_F(EsperasBajoOtroPrograma, EachWaitShowsTheNoticeWithCancelar)
{
    const struct {
        const char *caso;
        const char *clave;
        std::function<void()> escribe;
    } casos[] = {
        {"a setting written", "ESPERA_AJUSTE",
         [] { GrabaDfg(QStringLiteral("ESPERA_AJUSTE"), QStringLiteral("si"), QString(), false, QStringLiteral("DATOS")); }},
        {"a plain statement", "ESPERA_SENTENCIA",
         [] {
             gConexion->EjecutaConsultaSQL(
                 QStringLiteral("INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'ESPERA_SENTENCIA', 'si')"));
         }},
    };
    const QString archivo = ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("PRUEBA"));
    for (const auto &c : casos) {
        for (const bool cancela : {true, false}) {
            SCOPED_TRACE(std::string(c.caso) + (cancela ? ", cancelled" : ", waited"));
            testenv::Respondedor r;
            QElapsedTimer reloj;
            qint64 avisoEn = -1;
            QTimer vigia;
            QObject::connect(&vigia, &QTimer::timeout, [&] {
                if (avisoEn < 0 && gCartel.Ventana() && gCartel.Ventana()->isVisible())
                    avisoEn = reloj.elapsed();
            });
            vigia.start(10);
            OtroPrograma otro(archivo, cancela, 900, 1500);
            ASSERT_TRUE(otro.abierto);
            reloj.start();
            c.escribe();
            const bool liberadoAlVolver = otro.liberado;
            vigia.stop();
            otro.Espera();
            EXPECT_TRUE(otro.avisoVisto) << "the window froze with no notice";
            EXPECT_TRUE(otro.cancelarVisto);
            EXPECT_GE(avisoEn, 400);
            EXPECT_EQ(liberadoAlVolver, !cancela);
            const qlonglong filas =
                Valor(*gConexion, QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE Clave = '%1'")
                                      .arg(QLatin1String(c.clave)))
                    .toLongLong();
            EXPECT_EQ(filas, cancela ? 0 : 1);
            QTest::qWait(250);
            EXPECT_FALSE(gCartel.Ventana() && gCartel.Ventana()->isVisible()) << "the notice outlived its wait";
        }
    }
}

} // namespace
