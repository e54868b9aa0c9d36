// The start-up road: the session parameter text, the server name, and the
// road's endings on fixture databases with the scripted interaction service.
#include "startup/InicioAplicacion.h"
#include "startup/ErrorLog.h"
#include "startup/forms/Dll_Display.h"
#include "startup/forms/InicioFormularios.h"
#include "startup/forms/frmAcceso.h"
#include "tests/startup/BaseInicio.h"
#include "tests/support/Respondedor.h"

#include "platform/engine/file/EmbeddedDatabase.h"
#include "platform/ado/FaultInjection.h"
#include "platform/engine/file/SqliteFileCheck.h"
#include "platform/util/UtilTexto.h"

#include <QLineEdit>
#include <sqlite3.h>

#include <vector>

namespace {

using startup::LeeParametrosSesion;

TEST(ParametrosSesion, LeeLosItemsDelTexto)
{
    struct Caso {
        const char *texto;
        // Expected values, "-" for an item that is missing.
        const char *adicional, *server, *dbname, *usuario, *logeado, *password, *caja;
        const char *sinCierre; // keys without ";", joined by ","
    };
    const Caso casos[] = {
        // The suite's own layout, with its launch marker and blanks around "=".
        {" ; @server=SRV1; @dbname=TIENDA; @usuario=ANA; @Password=x=y; @ParametroAdicional=HOTEL; QVKT5 ; "
         "@UsuarioLogeado = ANA ; @Caja=3;",
         "HOTEL", "SRV1", "TIENDA", "ANA", "ANA", "x=y", "3", ""},
        // Keys in any letter case.
        {"@server=a;@DBNAME=b;@CAJA=7;", "-", "a", "b", "-", "-", "-", "7", ""},
        // "@Usuario" is not found inside "@UsuarioLogeado".
        {"@UsuarioLogeado=ANA;", "-", "-", "-", "-", "ANA", "-", "-", ""},
        // The last item without its ";" stays empty...
        {"@server=s; @Caja=5", "-", "s", "-", "-", "-", "-", "", "@Caja"},
        // ...except the additional parameter, taken from the 19 characters after its key.
        {"@server=s; @ParametroAdicional=HOTEL", "HOTEL", "s", "-", "-", "-", "-", "-", ""},
        {"@ParametroAdicional=HOTELERIA_Y_RESTAURANTE", "HOTELERIA_Y_RESTAU", "-", "-", "-", "-", "-", "-", ""},
        // A password holding ";" ends at the first one.
        {"@Password=ab;cd; @Caja=2;", "-", "-", "-", "-", "-", "ab", "2", ""},
        // A key written inside another item's value is not an item.
        {"@Password=x @Caja=9; @Caja=2;", "-", "-", "-", "-", "-", "x @Caja=9", "2", ""},
        // A longer key is another key; an item with no value is empty, not missing.
        {"@Servers=X; @Usuario=;", "-", "-", "-", "", "-", "-", "-", ""},
        {"", "-", "-", "-", "-", "-", "-", "-", ""},
        {"@Usuario=PEPE; @Password=k", "-", "-", "-", "PEPE", "-", "", "-", "@Password"},
    };
    const auto texto = [](const std::optional<QString> &v) { return v ? *v : QStringLiteral("-"); };
    for (const Caso &c : casos) {
        const startup::ParametrosSesion p = LeeParametrosSesion(QString::fromUtf8(c.texto));
        const QString n = QString::fromUtf8(c.texto);
        EXPECT_EQ(texto(p.ParametroAdicional), QString::fromUtf8(c.adicional)) << n.toStdString();
        EXPECT_EQ(texto(p.Server), QString::fromUtf8(c.server)) << n.toStdString();
        EXPECT_EQ(texto(p.DbName), QString::fromUtf8(c.dbname)) << n.toStdString();
        EXPECT_EQ(texto(p.Usuario), QString::fromUtf8(c.usuario)) << n.toStdString();
        EXPECT_EQ(texto(p.UsuarioLogeado), QString::fromUtf8(c.logeado)) << n.toStdString();
        EXPECT_EQ(texto(p.Password), QString::fromUtf8(c.password)) << n.toStdString();
        EXPECT_EQ(texto(p.Caja), QString::fromUtf8(c.caja)) << n.toStdString();
        EXPECT_EQ(p.sinCierre.join(QLatin1Char(',')), QString::fromUtf8(c.sinCierre)) << n.toStdString();
    }
}

// The password leaves the program's own argument memory; everything else,
// and the length of each argument, stays.
TEST(ParametrosSesion, LaClaveSeBorraDeLosArgumentos)
{
    struct Caso {
        std::vector<const char *> args;  // after the program name
        std::vector<const char *> quedan;
    };
    const Caso casos[] = {
        {{"@server=local;@dbname=TIENDA;@usuario=ADMIN;@Password=demo;@Caja=1;"},
         {"@server=local;@dbname=TIENDA;@usuario=ADMIN;@Password=;@Caja=1;"}},
        // Split over arguments as a shell splits it; the last item with no ";".
        {{"@usuario=ADMIN;", "@Password", "=", "de", "mo", ";", "--demo"}, {"@usuario=ADMIN;", "@Password", "=", "", "", ";", "--demo"}},
        {{"@PASSWORD =s3cr3t"}, {"@PASSWORD ="}},
        // Every item; a key inside a value or a longer key is not an item.
        {{"@Password=a;@x=@Password=b;@Passwords=c;@password=d;"}, {"@Password=;@x=@Password=b;@Passwords=c;@password=;"}},
        {{"@usuario=ADMIN;"}, {"@usuario=ADMIN;"}},
        {{}, {}},
    };
    for (const Caso &c : casos) {
        std::vector<QByteArray> memoria{QByteArray("maestro_articulos")};
        for (const char *a : c.args)
            memoria.emplace_back(a);
        std::vector<char *> argv;
        for (QByteArray &m : memoria)
            argv.push_back(m.data());
        argv.push_back(nullptr);
        const QString antes = QString::fromLatin1(memoria.size() > 1 ? memoria[1] : QByteArray());
        startup::BorraClaveDeArgumentos(int(memoria.size()), argv.data());
        ASSERT_EQ(memoria.size(), c.quedan.size() + 1);
        EXPECT_EQ(QByteArray(argv[0]), QByteArray("maestro_articulos"));
        for (size_t i = 0; i < c.quedan.size(); ++i) {
            EXPECT_EQ(QByteArray(argv[i + 1]), QByteArray(c.quedan[i])) << antes.toStdString();
            // The freed bytes are zeroed, the argument's memory keeps its size.
            const QByteArray &m = memoria[i + 1];
            EXPECT_EQ(m.size(), qsizetype(qstrlen(c.args[i])));
            for (qsizetype b = qsizetype(qstrlen(c.quedan[i])); b < m.size(); ++b)
                EXPECT_EQ(m.at(b), '\0');
        }
    }
}

TEST(ParametrosSesion, NombreServidor)
{
    const std::pair<const char *, const char *> casos[] = {
        {"X/SERVER:1433", "SERVER"}, {"SRV", "SRV"},         {"SRV\\INST:1500", "SRV\\INST"},
        {"a/b/c:1:2", "b/c"},        {"tcp/host", "host"},   {"", ""},
    };
    for (const auto &[entrada, salida] : casos)
        EXPECT_EQ(NombreServidor(QString::fromLatin1(entrada)), QString::fromLatin1(salida)) << entrada;
}

// The road on PRUEBA with two application users; the windows of the road are
// the real ones, the boxes and dialogs are scripted.
class Inicio : public BaseInicio {
protected:
    bool AbrirAlEmpezar() const override { return false; }
    void SetUp() override
    {
        BaseInicio::SetUp();
        startup::ReiniciaInicio();
        Abre(*gConexion, QStringLiteral("PRUEBA"));
        Ejecuta(*gConexion, QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Password) VALUES ('ANA', "
                                           "'kt412vx', %1)")
                                .arg(data::DialectoSql::LiteralTexto(util::UtilTexto::CifrarTexto(QStringLiteral("Secreta")))));
        data::LiberaInstancias();
        startup::InstalaInicioFormularios();
        definiciones = home.file(QStringLiteral("data/consultas.tvl"));
        startup::EstablecePreparacionConsultas({[this](const QString &cs) {
                                                    cadenaConsultas = cs;
                                                    return definiciones;
                                                },
                                                [this] {
                                                    ++creadas;
                                                    QFile f(definiciones);
                                                    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                                                }});
    }
    void TearDown() override
    {
        frmAcceso::Descarga();
        gCartel.CartelCerrar();
        startup::ReiniciaInicio();
        BaseInicio::TearDown();
    }

    static QString Parametros(const char *password, const char *extra = "@Caja=3;")
    {
        return QStringLiteral(" ; @server=local; @dbname=PRUEBA; @usuario=ANA; @Password=") + QString::fromUtf8(password)
            + QStringLiteral("; @ParametroAdicional=; QVKT5 ; @UsuarioLogeado = ANA; ") + QString::fromUtf8(extra);
    }
    // Runs the road; true when it ended the program.
    bool Arranca(const QString &parametros)
    {
        QString cs;
        try {
            InicioAplicacion(parametros, cs, 3);
        } catch (const ui::ProgramEnded &) {
            return true;
        }
        return false;
    }
    long Cuenta(const QString &sql)
    {
        Abre(*gConexion2, QStringLiteral("PRUEBA"));
        const long n = Valor(*gConexion2, sql).toLongLong();
        gConexion2->gCnn.Close();
        return n;
    }
    long Intentos()
    {
        return Cuenta(QStringLiteral(
            "SELECT COUNT(*) FROM V_MV_CPTEACCIONES WHERE SYSTEMUSER = 'Intento de inicio de sesion fallido'"));
    }
    long Entradas() { return Cuenta(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")); }
    bool CartelAbierto() const { return gCartel.Ventana() && gCartel.Ventana()->isVisible(); }

    QString definiciones;
    QString cadenaConsultas;
    int creadas = 0;
};

TEST_F(Inicio, UnArranqueCorrectoDejaLaSesionLista)
{
    ui::Script s;
    EXPECT_FALSE(Arranca(Parametros("Secreta")));
    s.verify();
    EXPECT_TRUE(s.msgBoxes().empty());
    EXPECT_TRUE(gConexion->gOpenFlag);
    EXPECT_EQ(gUsuarioLogeado, QStringLiteral("ANA"));
    EXPECT_EQ(gCaja, QStringLiteral("3"));
    EXPECT_EQ(gParametroAdicional, QString());
    EXPECT_EQ(gConexion->gCnn.IsolationLevel(), 256);
    EXPECT_EQ(gConexion->gCnn.CommandTimeout(), 90);
    EXPECT_TRUE(gCadenaDSN.startsWith(QStringLiteral("DSN=PRUEBA; UID="))) << gCadenaDSN.left(20).toStdString();
    // The lookup service got the main connection's string and its default definitions.
    EXPECT_EQ(cadenaConsultas, gConexion->gConnString);
    EXPECT_EQ(creadas, 1);
    EXPECT_EQ(Entradas(), 1);
    EXPECT_FALSE(CartelAbierto());
    EXPECT_TRUE(startup::ArchivoAyuda().endsWith(QStringLiteral("htmlhelp/dazavavuve.chm")));
    EXPECT_FALSE(gSeccionIni.isEmpty());
    EXPECT_LE(gSeccionIni.size(), 50);
    // A second start finds the definitions and keeps them.
    data::LiberaInstancias();
    EXPECT_FALSE(Arranca(Parametros("Secreta")));
    EXPECT_EQ(creadas, 1);
}

TEST_F(Inicio, ElTiempoDeEsperaSaleDeLaBaseDeEstadisticas)
{
    struct Caso {
        const char *guardado; // nullptr: no row
        short esperado;
        const char *queda;    // the row's value afterwards
    };
    const Caso casos[] = {{nullptr, 90, "0"}, {"45", 45, "45"}, {"70000", 90, "70000"}, {"0", 90, "0"},
                          // A negative wait no connection takes: the default, and the start goes on.
                          {"-5", 90, "-5"}};
    for (const Caso &c : casos) {
        Abre(*gConexion2, QStringLiteral("RX_BALDOSINERAS"));
        Ejecuta(*gConexion2, QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        if (c.guardado)
            Ejecuta(*gConexion2, QStringLiteral("INSERT INTO TA_CONFIGURACION (Clave, Valor, Grupo) VALUES ('TIMEOUT', "
                                                "'%1', 'BaseDeDatos')")
                                     .arg(QString::fromLatin1(c.guardado)));
        gConexion2->gCnn.Close();
        data::LiberaInstancias();
        EXPECT_FALSE(Arranca(Parametros("Secreta")));
        EXPECT_EQ(gTimeOut, c.esperado) << (c.guardado ? c.guardado : "none");
        EXPECT_EQ(gConexion->gCnn.CommandTimeout(), c.esperado);
        EXPECT_EQ(Valor(*gConexionQV, QStringLiteral("SELECT Valor FROM TA_CONFIGURACION WHERE Clave = 'TIMEOUT'"))
                      .toString()
                      .trimmed(),
                  QString::fromLatin1(c.queda));
    }
}

// The stored wait's read failing (SQLite's error, a busy lock, no memory, an
// I/O error): the start goes on with a wait, and the stored value is not
// overwritten as if the key were missing.
TEST_F(Inicio, UnaLecturaFallidaDelTiempoDeEsperaNoLoSobrescribe)
{
    using ado::fault::Kind;
    for (const Kind k : {Kind::Error, Kind::Busy, Kind::NoMem, Kind::IoErr}) {
        SCOPED_TRACE(ado::fault::Name(k));
        Abre(*gConexion2, QStringLiteral("RX_BALDOSINERAS"));
        Ejecuta(*gConexion2, QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        Ejecuta(*gConexion2, QStringLiteral("INSERT INTO TA_CONFIGURACION (Clave, Valor, Grupo) VALUES ('TIMEOUT', '45', "
                                            "'BaseDeDatos')"));
        gConexion2->gCnn.Close();
        data::LiberaInstancias();
        {
            testenv::Respondedor r;
            ado::fault::Reset();
            ado::fault::FailRowOf(QStringLiteral("'TimeOut'"), 1, k, QStringLiteral("RX_BALDOSINERAS"));
            EXPECT_FALSE(Arranca(Parametros("Secreta")));
            ado::fault::Reset();
        }
        EXPECT_TRUE(gTimeOut == 45 || gTimeOut == 90) << gTimeOut;
        EXPECT_EQ(Valor(*gConexionQV, QStringLiteral("SELECT Valor FROM TA_CONFIGURACION WHERE Clave = 'TIMEOUT'"))
                      .toString()
                      .trimmed(),
                  QStringLiteral("45"));
    }
}

TEST_F(Inicio, SinBaseDeEstadisticasSigueConNoventaSegundos)
{
    QFile::remove(ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("RX_BALDOSINERAS")));
    ui::Script s;
    EXPECT_FALSE(Arranca(Parametros("Secreta")));
    s.verify();
    EXPECT_TRUE(s.msgBoxes().empty());
    EXPECT_FALSE(gConexionQV->gOpenFlag);
    EXPECT_EQ(gTimeOut, 90);
    EXPECT_EQ(Entradas(), 1);
}

TEST_F(Inicio, SinConexionTerminaElPrograma)
{
    ui::Script s;
    s.expectMsgBox(vb::vbNo, QStringLiteral("Desea Intentarlo Nuevamente"));
    const QString p = Parametros("Secreta").replace(QStringLiteral("PRUEBA"), QStringLiteral("NOEXISTE"));
    EXPECT_TRUE(Arranca(p));
    s.verify();
    EXPECT_FALSE(CartelAbierto());
    // The password of the command line is not in any box.
    for (const auto &m : s.msgBoxes())
        EXPECT_FALSE(m.prompt.contains(QStringLiteral("Secreta")));
}

TEST_F(Inicio, SinServidorNiUsuarioPideLaConexionYCancelarTermina)
{
    ui::Script s;
    s.expectModal(QStringLiteral("frmAcceso"), [](ui::ModalDialog &d) { static_cast<frmAcceso &>(d).bcCancelar_Click(); });
    startup::EstableceLineaDeComandos(QString());
    EXPECT_TRUE(Arranca(QString()));
    s.verify();
    EXPECT_EQ(Entradas(), 0);
}

// Started without a session text, the connection dialog asks for the user
// and password too: what the operator types there is the login, so a right
// one goes in at once, without being told it is wrong first.
TEST_F(Inicio, SinParametrosElUsuarioYLaClaveDelDialogoEntran)
{
    struct Caso {
        const char *clave;
        bool entra;
    };
    for (const Caso &c : {Caso{"Secreta", true}, Caso{"mala", false}}) {
        data::LiberaInstancias();
        gUsuarioLogeado.clear();
        gPasswordUsuario.clear();
        ui::Script s;
        s.expectModal(QStringLiteral("frmAcceso"), [&c](ui::ModalDialog &d) {
            auto &f = static_cast<frmAcceso &>(d);
            f.TxtUserId->setText(QStringLiteral("ANA"));
            f.TxtUserPassword->setText(QString::fromLatin1(c.clave));
            f.TxtDbName->setText(QStringLiteral("PRUEBA"));
            f.TxtServidor->setText(QStringLiteral("local"));
            f.bcAceptar_Click();
        });
        if (!c.entra) {
            // A wrong password is told, and the login dialog shows what was typed.
            s.expectMsgBox(vb::vbOK, QStringLiteral("El usuario o clave en la base de datos es incorrecto!"));
            s.expectModal(QStringLiteral("frmAcceso"), [](ui::ModalDialog &d) {
                auto &f = static_cast<frmAcceso &>(d);
                EXPECT_EQ(f.TxtUserId->text(), QStringLiteral("ANA"));
                f.bcCancelar_Click();
            });
        }
        startup::EstableceLineaDeComandos(QString());
        EXPECT_EQ(Arranca(QString()), !c.entra) << c.clave;
        s.verify();
        if (c.entra) {
            EXPECT_TRUE(s.msgBoxes().empty());
            EXPECT_EQ(gUsuarioLogeado, QStringLiteral("ANA"));
            EXPECT_EQ(Entradas(), 1);
        }
        frmAcceso::Descarga();
    }
}

// The start's notice is never left behind the login dialog, nor behind the
// box of a wrong login.
TEST_F(Inicio, ElAvisoDeInicioNoQuedaDetrasDelDialogoDeAcceso)
{
    std::vector<bool> abierto;
    ui::Script s;
    s.expectModal(QStringLiteral("frmAcceso"), [&](ui::ModalDialog &d) {
        abierto.push_back(CartelAbierto());
        auto &f = static_cast<frmAcceso &>(d);
        f.TxtUserId->setText(QStringLiteral("ANA"));
        f.TxtUserPassword->setText(QStringLiteral("mala"));
        f.TxtDbName->setText(QStringLiteral("PRUEBA"));
        f.TxtServidor->setText(QStringLiteral("local"));
        f.bcAceptar_Click();
    });
    s.expectMsgBox(vb::vbOK, QStringLiteral("El usuario o clave en la base de datos es incorrecto!"));
    s.expectModal(QStringLiteral("frmAcceso"), [&](ui::ModalDialog &d) {
        abierto.push_back(CartelAbierto());
        static_cast<frmAcceso &>(d).bcCancelar_Click();
    });
    startup::EstableceLineaDeComandos(QString());
    EXPECT_TRUE(Arranca(QString()));
    s.verify();
    EXPECT_EQ(abierto, (std::vector<bool>{false, false}));
    EXPECT_FALSE(CartelAbierto());
}

TEST_F(Inicio, TresIntentosFallidosDejanSusFilasYTerminan)
{
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("El usuario o clave en la base de datos es incorrecto!\r\nIntentelo nuevamente"));
    for (int i = 0; i < 3; ++i) {
        s.expectModal(QStringLiteral("frmAcceso"), [](ui::ModalDialog &d) {
            auto &f = static_cast<frmAcceso &>(d);
            EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("PRUEBA"));
            EXPECT_EQ(f.TxtUserId->text(), QStringLiteral("ANA"));
            f.bcAceptar_Click();
        });
        s.expectMsgBox(vb::vbOK, QStringLiteral("Usuario o Clave incorrecta"));
    }
    s.expectMsgBox(vb::vbOK, QStringLiteral("Demasiados intentos para iniciar sesión!\r\nComuniquese con el administrador"));
    EXPECT_TRUE(Arranca(Parametros("mala")));
    s.verify();
    const auto cajas = s.msgBoxes();
    ASSERT_EQ(cajas.size(), 5u);
    EXPECT_EQ(cajas[0].title, QStringLiteral("Atencion!"));
    EXPECT_EQ(cajas[0].icon, vb::vbCritical);
    EXPECT_EQ(cajas[1].title, QStringLiteral("Atencion"));
    EXPECT_EQ(cajas[1].icon, vb::vbInformation);
    EXPECT_EQ(cajas[4].icon, vb::vbCritical);
    EXPECT_EQ(Intentos(), 3);
    EXPECT_EQ(Entradas(), 0);
}

TEST_F(Inicio, LaClaveCorregidaEnElDialogoEntra)
{
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("incorrecto"));
    s.expectModal(QStringLiteral("frmAcceso"), [](ui::ModalDialog &d) {
        auto &f = static_cast<frmAcceso &>(d);
        f.TxtUserPassword->setText(QStringLiteral("secreta"));
        f.bcAceptar_Click();
    });
    EXPECT_FALSE(Arranca(Parametros("mala")));
    s.verify();
    EXPECT_EQ(gPasswordUsuario, QStringLiteral("secreta"));
    EXPECT_EQ(Intentos(), 0);
    EXPECT_EQ(Entradas(), 1);
}

TEST_F(Inicio, OtraBaseEnElDialogoAbreEsaBase)
{
    CreaBase(QStringLiteral("OTRA"), ado::EmbeddedKind::Main, QString());
    Abre(*gConexion2, QStringLiteral("OTRA"));
    Ejecuta(*gConexion2, QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Password) VALUES ('ANA', 'kt412vx', '')"));
    gConexion2->gCnn.Close();
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("incorrecto"));
    s.expectModal(QStringLiteral("frmAcceso"), [](ui::ModalDialog &d) {
        auto &f = static_cast<frmAcceso &>(d);
        f.TxtUserPassword->setText(QStringLiteral("Secreta"));
        f.TxtDbName->setText(QStringLiteral("OTRA"));
        f.bcAceptar_Click();
    });
    // On OTRA the password "Secreta" is wrong again: the attempts start afresh.
    s.expectMsgBox(vb::vbOK, QStringLiteral("incorrecto"));
    s.expectModal(QStringLiteral("frmAcceso"), [](ui::ModalDialog &d) {
        auto &f = static_cast<frmAcceso &>(d);
        EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("OTRA"));
        f.TxtUserPassword->setText(QString());
        f.bcAceptar_Click();
    });
    EXPECT_FALSE(Arranca(Parametros("mala")));
    s.verify();
    EXPECT_EQ(gConexion->gDBName, QStringLiteral("OTRA"));
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")).toInt(), 1);
    EXPECT_EQ(Entradas(), 0); // none on PRUEBA
}

// The main connection opened again on the dialog's database reaches that
// database alone: a table it lacks is not written in the one left behind.
TEST_F(Inicio, OtraBaseEnElDialogoNoDejaLaPrimeraAlAlcance)
{
    CreaBase(QStringLiteral("OTRA"), ado::EmbeddedKind::Main, QString());
    Abre(*gConexion2, QStringLiteral("OTRA"));
    Ejecuta(*gConexion2, QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, Password) VALUES ('ANA', 'kt412vx', '')"));
    Ejecuta(*gConexion2, QStringLiteral("DROP TABLE Control_Acceso"));
    gConexion2->gCnn.Close();
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("incorrecto"));
    s.expectModal(QStringLiteral("frmAcceso"), [](ui::ModalDialog &d) {
        auto &f = static_cast<frmAcceso &>(d);
        f.TxtUserPassword->setText(QStringLiteral("Secreta"));
        f.TxtDbName->setText(QStringLiteral("OTRA"));
        f.bcAceptar_Click();
    });
    s.expectMsgBox(vb::vbOK, QStringLiteral("incorrecto"));
    s.expectModal(QStringLiteral("frmAcceso"), [](ui::ModalDialog &d) {
        static_cast<frmAcceso &>(d).TxtUserPassword->setText(QString());
        static_cast<frmAcceso &>(d).bcAceptar_Click();
    });
    // The entry row has no table to go to, and says so.
    s.expectMsgBox(vb::vbOK, QStringLiteral("Invalid object name 'Control_Acceso'"));
    EXPECT_FALSE(Arranca(Parametros("mala")));
    s.verify();
    EXPECT_EQ(gConexion->gDBName, QStringLiteral("OTRA"));
    EXPECT_ANY_THROW(gConexion->gCnn.Execute(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")));
    EXPECT_EQ(Entradas(), 0); // none on PRUEBA
}

// A registration that could not connect leaves the main connection closed;
// accepting the dialog afterwards opens it again instead of checking the
// login on a closed connection (an error that ended the program).
TEST_F(Inicio, TrasUnRegistroFallidoAceptarVuelveAAbrirLaBase)
{
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("incorrecto"));
    s.expectModal(QStringLiteral("frmAcceso"), [&s](ui::ModalDialog &d) {
        auto &f = static_cast<frmAcceso &>(d);
        f.TxtUserPassword->setText(QStringLiteral("Secreta"));
        f.TxtDbName->setText(QStringLiteral("NOEXISTE"));
        s.expectMsgBox(vb::vbNo, QStringLiteral("Desea Intentarlo Nuevamente"));
        s.expectMsgBox(vb::vbOK, QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR"));
        f.CmdRegistrar_Click();
        EXPECT_FALSE(gConexion->gOpenFlag && gConexion->gCnn.State() == ado::adStateOpen);
        f.TxtDbName->setText(QStringLiteral("PRUEBA"));
        f.bcAceptar_Click();
    });
    EXPECT_FALSE(Arranca(Parametros("mala")));
    s.verify();
    EXPECT_EQ(gConexion->gDBName, QStringLiteral("PRUEBA"));
    EXPECT_EQ(gConexion->gCnn.State(), ado::adStateOpen);
    EXPECT_EQ(Intentos(), 0);
    EXPECT_EQ(Entradas(), 1);
}

TEST_F(Inicio, UltimoItemSinPuntoYComaQuedaVacioYSigue)
{
    ui::Script s;
    EXPECT_FALSE(Arranca(Parametros("Secreta", "@Caja=5")));
    s.verify();
    EXPECT_EQ(gCaja, QString());
    EXPECT_FALSE(CartelAbierto());
    EXPECT_EQ(Entradas(), 1);
}

TEST_F(Inicio, UnErrorInesperadoSeAnotaYSeAvisaAntesDeTerminar)
{
    startup::EstablecePreparacionConsultas(
        {[this](const QString &) { return definiciones; },
         [] { throw vb::ErrorVB(75, QStringLiteral("Path/File access error"), QStringLiteral("MaestroArticulos")); }});
    ui::Script s;
    s.expectMsgBox(vb::vbOK, QStringLiteral("Path/File access error"), vb::vbOKOnly);
    EXPECT_TRUE(Arranca(Parametros("Secreta")));
    s.verify();
    EXPECT_FALSE(CartelAbierto());
    const QByteArray log = Lee(RutaLogTrataError());
    EXPECT_TRUE(log.contains("InicioAplicacion")) << log.toStdString();
    EXPECT_TRUE(log.contains("Path/File access error"));
    EXPECT_EQ(Entradas(), 0);
}

} // namespace

// A main database with one damaged page (of a table the road reads, or of
// one it never reads): the road names the file and ends, and the file is
// left byte for byte as it was (no entry row, no statistics).
TEST_F(Inicio, UnaBaseDanadaSeNombraYQuedaComoEstaba)
{
    data::LiberaInstancias();
    const QString archivo = ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("PRUEBA"));
    const QByteArray sana = Lee(archivo);
    ASSERT_FALSE(sana.isEmpty());
    for (const char *tabla : {"TA_USUARIOS", "MA_ARTICULOS"}) {
        long pagina = 0, tamano = 0;
        {
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open_v2(archivo.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            sqlite3_stmt *st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT (SELECT rootpage FROM sqlite_master WHERE name = ?1), "
                                             "(SELECT page_size FROM pragma_page_size)", -1, &st, nullptr), SQLITE_OK);
            sqlite3_bind_text(st, 1, tabla, -1, SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
            pagina = long(sqlite3_column_int64(st, 0));
            tamano = long(sqlite3_column_int64(st, 1));
            sqlite3_finalize(st);
            sqlite3_close(db);
        }
        ASSERT_GT(pagina, 1) << tabla;
        QByteArray danada = sana;
        danada.replace(qsizetype(pagina - 1) * tamano, tamano, QByteArray(tamano, '\x5a'));
        {
            QFile f(archivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(danada), danada.size());
        }
        ado::ForgetCheckedDatabaseFiles();
        ui::Script s;
        s.expectMsgBox(vb::vbNo, QStringLiteral("PRUEBA.db"));
        EXPECT_TRUE(Arranca(Parametros("Secreta"))) << tabla;
        s.verify();
        data::LiberaInstancias();
        EXPECT_TRUE(Lee(archivo) == danada) << tabla << ": the damaged file was written";
        {
            QFile f(archivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(sana);
        }
    }
}
