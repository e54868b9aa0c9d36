// The quick-entry form while it works: the master lookup's writes under
// another program's lock wait with the notice and its Cancelar and say what
// is happening; what the operator types meanwhile reaches the box it was
// typed into once the work has ended; a scan into the barcode box during a
// lookup or a save is the next barcode; F2 without a description keeps the
// form and says what is missing.
#include "BaseFrmArtAlta.h"
#include "tests/support/OtroPrograma.h"
#include "tests/support/Respondedor.h"

#include "platform/engine/file/EmbeddedDatabase.h"
#include "platform/ui/Ocupado.h"
#include "startup/forms/Dll_Display.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <map>

namespace {

class AltaMientrasTrabaja : public BaseFrmArtAlta {
protected:
    static QString Proceso(FrmArtAlta &f) { return f.Etiqueta(QStringLiteral("LblProceso"))->text(); }
    QString Archivo() const
    {
        return ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("PRUEBA"));
    }
    static bool AvisoVisible() { return gCartel.Ventana() && gCartel.Ventana()->isVisible(); }
    // The form shown with its options for a barcode road without pictures.
    FrmArtAlta &Abre(bool desdeConsulta = true)
    {
        FrmArtAlta &f = Form();
        f.DesdeConsulta = desdeConsulta;
        f.Opcion(QStringLiteral("ChkBaseMaestra"))->setChecked(true);
        f.Opcion(QStringLiteral("ChkBuscarImagen"))->setChecked(false);
        f.Opcion(QStringLiteral("ChkLimpiar"))->setChecked(false);
        Muestra(f);
        return f;
    }
};

TEST_F(AltaMientrasTrabaja, LookupWritesWaitForAnotherProgramWithTheNoticeAndKeepWhatWasTyped)
{
    // Cancelled first: nothing is made, so the wait after it makes the rows.
    for (const bool cancela : {true, false}) {
        SCOPED_TRACE(cancela ? "Cancelar" : "waited");
        const QString rubros = QStringLiteral("SELECT COUNT(*) FROM TA_Rubros WHERE Descripcion = 'ALMACEN'");
        const QString marcas = QStringLiteral("SELECT COUNT(*) FROM TA_TipoArticulo WHERE Descripcion = 'LA TRANQUERA'");
        testenv::Respondedor r;
        FrmArtAlta &f = Abre();
        QLineEdit *costo = Caja(f, "Costo");
        costo->setFocus();
        Caja(f, "Codigo")->setText(QStringLiteral("7791234500031"));
        QElapsedTimer reloj;
        qint64 avisoEn = -1;
        QString procesoEnEspera;
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (avisoEn < 0 && AvisoVisible()) {
                avisoEn = reloj.elapsed();
                procesoEnEspera = Proceso(f);
            }
        });
        vigia.start(10);
        // Typed into Costo while the form waits.
        QTimer::singleShot(650, [&] { QTest::keyClicks(costo, QStringLiteral("777")); });
        OtroPrograma otro(Archivo(), cancela, 900, 1500);
        ASSERT_TRUE(otro.abierto);
        reloj.start();
        f.CampoValida(Caja(f, "Codigo"));
        vigia.stop();
        otro.Espera();
        EXPECT_TRUE(otro.avisoVisto) << "the form froze with no notice";
        EXPECT_TRUE(otro.cancelarVisto);
        EXPECT_GE(avisoEn, 400) << "the notice came before the moment had passed";
        EXPECT_EQ(procesoEnEspera, QStringLiteral("Registrando el rubro, la marca y la unidad de la base maestra..."))
            << "the status told of a failure that had not happened";
        EXPECT_FALSE(AvisoVisible());
        EXPECT_EQ(Texto(f, "Costo"), QStringLiteral("777")) << "what was typed during the wait was lost";
        EXPECT_EQ(Texto(f, "Descripcion"), QStringLiteral("YERBA MATE SUAVE 1 KG"));
        if (cancela) {
            EXPECT_EQ(Cuenta(rubros), 0);
            EXPECT_EQ(Cuenta(marcas), 0) << "a cancel left part of the references written";
            EXPECT_EQ(Texto(f, "IdRubro").trimmed(), QString());
            EXPECT_EQ(Texto(f, "IdTipo").trimmed(), QString());
            EXPECT_TRUE(Proceso(f).startsWith(QStringLiteral("SE CANCELO EL REGISTRO"))) << Proceso(f).toStdString();
            EXPECT_TRUE(r.cajas.empty()) << r.cajas.front().texto.toStdString();
        } else {
            EXPECT_EQ(Cuenta(rubros), 1);
            EXPECT_EQ(Cuenta(marcas), 1);
            EXPECT_FALSE(Texto(f, "IdRubro").trimmed().isEmpty());
            EXPECT_EQ(Proceso(f), QStringLiteral("Encontrado..."));
        }
        f.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// An answer that names no category, brand or unit has nothing to write:
// it does not wait for another program's lock.
TEST_F(AltaMientrasTrabaja, AnAnswerWithoutReferencesDoesNotWaitForTheDatabase)
{
    servidor.Fija(QStringLiteral("/articulos/7791111111178"),
                  {200, "application/json", "{\"descripcion\":\"SOLO EL NOMBRE\"}", {}});
    testenv::Respondedor r;
    FrmArtAlta &f = Abre();
    Caja(f, "Costo")->setFocus();
    Caja(f, "Codigo")->setText(QStringLiteral("7791111111178"));
    OtroPrograma otro(Archivo(), false, 900, 1500);
    ASSERT_TRUE(otro.abierto);
    f.CampoValida(Caja(f, "Codigo"));
    EXPECT_FALSE(otro.liberado) << "the lookup waited for the other program";
    otro.Espera();
    EXPECT_EQ(Texto(f, "Descripcion"), QStringLiteral("SOLO EL NOMBRE"));
    EXPECT_EQ(Proceso(f), QStringLiteral("Encontrado..."));
}

TEST_F(AltaMientrasTrabaja, AScanDuringALookupIsTheNextBarcode)
{
    servidor.DemoraLenta(1500);
    FrmArtAlta &f = Abre();
    QLineEdit *barra = Caja(f, "Codigo");
    barra->setFocus();
    barra->setText(QString::fromLatin1(servicio::kCodigoLento));
    QTimer::singleShot(500, [&] {
        QTest::keyClicks(barra, QStringLiteral("7791234500017"));
        QTest::keyClick(barra, Qt::Key_Return);
    });
    f.CampoValida(barra);
    EXPECT_EQ(servidor.Pedidos(), 1) << "the scan was looked up inside the running lookup";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Texto(f, "Descripcion") == QStringLiteral("GASEOSA COLA 2,25 L"); }, 5000))
        << Texto(f, "Descripcion").toStdString();
    EXPECT_EQ(Texto(f, "Codigo"), QStringLiteral("7791234500017")) << "the scan was added to the barcode before it";
    EXPECT_EQ(servidor.Pedidos(), 2) << "looked up once";
}

TEST_F(AltaMientrasTrabaja, AScanDuringASaveLandsInTheNextFormOrIsRefusedWhenTheFormEnds)
{
    for (const bool sigue : {true, false}) {
        SCOPED_TRACE(sigue ? "the form stays after its save" : "the form ends with its save");
        FrmArtAlta &f = Abre(sigue);
        const QString descripcion = sigue ? QStringLiteral("PRIMERO QUE SIGUE") : QStringLiteral("PRIMERO QUE TERMINA");
        Caja(f, "Descripcion")->setText(descripcion);
        Caja(f, "Costo")->setText(QStringLiteral("10"));
        Caja(f, "Precio")->setText(QStringLiteral("20"));
        QLineEdit *barra = Caja(f, "Codigo");
        barra->setFocus();
        const int pedidos = servidor.Pedidos();
        const int rechazos = ui::Rechazos();
        // Another program holds the database: the save waits, and the next
        // article's barcode is scanned meanwhile.
        OtroPrograma otro(Archivo(), false, 900, 1500);
        ASSERT_TRUE(otro.abierto);
        QTimer::singleShot(700, [&] {
            QTest::keyClicks(barra, QStringLiteral("7791234500017"));
            QTest::keyClick(barra, Qt::Key_Return);
        });
        f.CmdAlta_Click();
        otro.Espera();
        ASSERT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS WHERE Descripcion = '%1'").arg(descripcion)), 1);
        QTest::qWait(100);
        if (sigue) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return Texto(f, "Descripcion") == QStringLiteral("GASEOSA COLA 2,25 L"); },
                                        5000))
                << Texto(f, "Descripcion").toStdString();
            EXPECT_EQ(Texto(f, "Codigo"), QStringLiteral("7791234500017"));
            EXPECT_EQ(servidor.Pedidos(), pedidos + 1);
        } else {
            EXPECT_FALSE(f.isVisible());
            EXPECT_GT(ui::Rechazos(), rechazos) << "the scan was dropped without a beep";
            EXPECT_EQ(servidor.Pedidos(), pedidos) << "a hidden form looked the scan up";
        }
        f.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AltaMientrasTrabaja, F2WithoutADescriptionKeepsTheFormAndSaysWhatIsMissing)
{
    for (const bool desdeConsulta : {false, true}) {
        SCOPED_TRACE(desdeConsulta ? "from a lookup" : "on its own");
        ui::Script s; // no box
        FrmArtAlta &f = Abre(desdeConsulta);
        const qlonglong articulos = Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS"));
        QLineEdit *precio = Caja(f, "Precio");
        Caja(f, "Costo")->setText(QStringLiteral("777"));
        precio->setText(QStringLiteral("900"));
        Caja(f, "Descripcion")->setText(QStringLiteral("   "));
        precio->setFocus();
        QTest::keyClick(precio, Qt::Key_F2);
        EXPECT_TRUE(f.isVisible()) << "the form closed";
        EXPECT_EQ(Texto(f, "Costo"), QStringLiteral("777"));
        EXPECT_EQ(Texto(f, "Precio"), QStringLiteral("900"));
        EXPECT_EQ(QApplication::focusWidget(), Caja(f, "Descripcion"));
        EXPECT_EQ(Proceso(f), FrmArtAlta::MensajeFaltaDescripcion());
        EXPECT_EQ(Cuenta(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS")), articulos);
        s.verify();
        f.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

namespace {

// The lookup's three reference writes are one save: broken where SQLite
// itself fails (each prepare, each step, the commit, schema reads; once
// and for good), the category, brand and unit are all stored or none, and
// the boxes show codes only of rows that are stored.
TEST_F(AltaMientrasTrabaja, LookupReferenceWritesBrokenAtEveryCallStoreAllOrNone)
{
    using ado::fault::Call;
    using ado::fault::Kind;
    const QString cuenta = QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM TA_Rubros WHERE Descripcion = 'ALMACEN') * 100 + "
        "(SELECT COUNT(*) FROM TA_TipoArticulo WHERE Descripcion = 'LA TRANQUERA') * 10 + "
        "(SELECT COUNT(*) FROM TA_UNIDAD WHERE Descripcion = 'KILOGRAMO')");
    const auto borra = [&] {
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM TA_Rubros WHERE Descripcion = 'ALMACEN'"));
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM TA_TipoArticulo WHERE Descripcion = 'LA TRANQUERA'"));
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM TA_UNIDAD WHERE Descripcion = 'KILOGRAMO'"));
    };
    // One lookup, with the fault armed after the form is shown.
    const auto busca = [&](const std::function<void()> &arma) {
        testenv::Respondedor r;
        FrmArtAlta &f = Abre();
        Caja(f, "Codigo")->setText(QStringLiteral("7791234500031"));
        ado::fault::Reset();
        arma();
        f.CampoValida(Caja(f, "Codigo"));
        ado::fault::Reset();
        struct Visto {
            long filas;
            bool codigos;
            bool algunCodigo;
        } v{Cuenta(cuenta), !Texto(f, "IdRubro").trimmed().isEmpty() && !Texto(f, "IdTipo").trimmed().isEmpty(),
            !Texto(f, "IdRubro").trimmed().isEmpty() || !Texto(f, "IdTipo").trimmed().isEmpty()};
        f.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return v;
    };
    borra();
    ASSERT_EQ(Cuenta(cuenta), 0);
    // The calls a clean lookup makes, to break each of them.
    std::map<Call, int> llamadas;
    {
        const auto limpio = busca([] {});
        ASSERT_EQ(limpio.filas, 111);
        ASSERT_TRUE(limpio.codigos);
    }
    borra();
    {
        testenv::Respondedor r;
        FrmArtAlta &f = Abre();
        Caja(f, "Codigo")->setText(QStringLiteral("7791234500031"));
        ado::fault::Reset();
        f.CampoValida(Caja(f, "Codigo"));
        for (Call c : {Call::Prepare, Call::Step, Call::Commit, Call::Schema})
            llamadas[c] = ado::fault::Calls(c);
        ado::fault::Reset();
        f.Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_GT(llamadas[Call::Commit], 0);
    for (const auto &llamada : llamadas) {
        const Call c = llamada.first;
        for (int i = 1; i <= llamada.second; ++i)
            for (const bool siempre : {false, true})
                for (const Kind k : {Kind::IoErr, Kind::Full}) {
                    borra();
                    SCOPED_TRACE(testing::Message() << ado::fault::Name(c) << " " << i << " "
                                                    << ado::fault::Name(k) << (siempre ? " for good" : " once"));
                    const auto v = busca([=] { ado::fault::FailAt(c, i, k, siempre); });
                    EXPECT_TRUE(v.filas == 0 || v.filas == 111) << "part of the references stored: " << v.filas;
                    if (v.filas == 0)
                        EXPECT_FALSE(v.algunCodigo) << "a code shown for a row not stored";
                }
    }
    borra();
}

} // namespace
