// Opening connections, the dialog road, the administrator check, and the
// lost-connection rule with its counters.
#include "tests/support/BaseDePrueba.h"

#include "data/RegistroErrores.h"
#include "platform/vb/Constants.h"

#include <QFile>

using ado::fault::BreakLinkAtExecute;
using ado::fault::FailNextOpens;
using ado::fault::OpenCalls;

class Conexion : public BaseDePrueba {};

TEST_F(Conexion, AbreDesdeSusParametrosConLaFormaSqlServer)
{
    gConexion->gProveedor = QStringLiteral("OTRO");
    Abre(*gConexion);
    EXPECT_EQ(gConexion->gConnString,
              QStringLiteral("PROVIDER=SQLOLEDB;Server=local;Database =PRUEBA;UId=sa;Pwd=clave-secreta;"));
    EXPECT_EQ(gConexion->gCnn.State(), ado::adStateOpen);
    EXPECT_EQ(gConexion->gCnn.CursorLocation(), ado::adUseClient);
    EXPECT_TRUE(gConexion->gEsAdmin);
}

TEST_F(Conexion, ComprobacionDeAdministrador)
{
    struct Caso {
        const char *usuario;
        bool validaAdmin, muestraError, esperado;
    };
    const Caso casos[] = {
        {"ADMIN", true, true, true},     {"VENDEDOR", true, true, false}, {"SINDATO", true, true, false},
        {"NADIE", true, true, false},    {" vendedor ", true, true, false}, {"VENDEDOR", false, true, true},
        {"VENDEDOR", true, false, true},
    };
    for (const Caso &c : casos) {
        data::LiberaInstancias();
        gUsuarioLogeado = QString::fromUtf8(c.usuario);
        DB_Dll &db = *gConexion;
        db.gServidor = QStringLiteral("local");
        db.gDBName = QStringLiteral("PRUEBA");
        db.OpenServerADODB(false, 3, QString(), c.validaAdmin, c.muestraError);
        EXPECT_TRUE(db.gOpenFlag) << c.usuario;
        EXPECT_EQ(db.gEsAdmin, c.esperado) << c.usuario << c.validaAdmin << c.muestraError;
    }
    // Without a users table nothing is decided: the earlier answer stays.
    CreaBase(QStringLiteral("SINUSUARIOS"), QStringLiteral("DROP TABLE TA_USUARIOS;"));
    data::LiberaInstancias();
    Abre(*gConexion, QStringLiteral("SINUSUARIOS"), QStringLiteral("VENDEDOR"));
    EXPECT_FALSE(gConexion->gEsAdmin);
    gConexion->gEsAdmin = true;
    gConexion->gCnn.Close();
    Abre(*gConexion, QStringLiteral("SINUSUARIOS"), QStringLiteral("VENDEDOR"));
    EXPECT_TRUE(gConexion->gEsAdmin);
}

TEST_F(Conexion, CaminoDelDialogo)
{
    data::CamposAcceso visto;
    int plataforma = 0;
    QString base = QStringLiteral("PRUEBA");
    data::EstableceDialogoAcceso([&](data::CamposAcceso &c) {
        visto = c;
        c.TxtDbName = base;
        c.TxtServidor = QStringLiteral("srv");
        c.TxtUserId = QStringLiteral("otro");
        c.CboPlataformaDB = plataforma;
        c.Aceptar = true;
    });
    gUsuarioLogeado = QStringLiteral("ADMIN");
    DB_Dll &db = *gConexion;
    db.gDBName = QStringLiteral("ANTES");
    db.gServidor = QStringLiteral("viejo");
    db.gUsuario = QStringLiteral("sa");
    db.gUserPassWord = QStringLiteral("pw");
    // The dialog's values replace a given string; the login stays the caller's.
    db.OpenServerADODB(true, 3, QStringLiteral("PROVIDER=SQLOLEDB;Server=x;Database =OTRA;"), true, true);
    EXPECT_EQ(visto.TxtDbName, QStringLiteral("ANTES"));
    EXPECT_EQ(visto.TxtServidor, QStringLiteral("viejo"));
    EXPECT_EQ(visto.TxtUserId, QStringLiteral("ADMIN"));
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gConnString, QStringLiteral("PROVIDER=SQLOLEDB;Server=srv;Database =PRUEBA;UId=sa;Pwd=pw;"));
    EXPECT_EQ(db.gProveedor, QStringLiteral("SQLOLEDB"));

    // ORACLE puts one "#" before the server; no Oracle driver here, so the
    // flag tells the truth: not open.
    DB_Dll ora;
    plataforma = 1;
    base = QStringLiteral("XE");
    ora.gUsuario = QStringLiteral("u");
    ora.gUserPassWord = QStringLiteral("p");
    ora.OpenServerADODB(true, 3, QString(), true, false);
    EXPECT_EQ(ora.gServidor, QStringLiteral("#srv"));
    EXPECT_EQ(ora.gProveedor, QStringLiteral("OraOLEDB.Oracle.1"));
    EXPECT_EQ(ora.gConnString, QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=u;Password=p;"));
    EXPECT_FALSE(ora.gOpenFlag);

    // Not accepted: no attempt, no message.
    data::EstableceDialogoAcceso([](data::CamposAcceso &c) { c.Aceptar = false; });
    DB_Dll cerrada;
    cerrada.OpenServerADODB(true, 3, QString(), true, true);
    EXPECT_FALSE(cerrada.gOpenFlag);
    EXPECT_EQ(cerrada.gCnn.State(), ado::adStateClosed);
}

// A damaged database file is no matter of the login: the box says what is
// wrong with the file and gives none of the login's advice.
TEST_F(Conexion, UnArchivoDanadoNoDaElConsejoDelIngreso)
{
    CreaBase(QStringLiteral("DANADA"), QString());
    const QString ruta = ado::EmbeddedDatabaseFile(CarpetaDatos(), QStringLiteral("DANADA"));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray d = f.readAll();
    const int pagina = (uchar(d[16]) << 8 | uchar(d[17])) == 1 ? 65536 : (uchar(d[16]) << 8 | uchar(d[17]));
    d.replace(100, pagina - 100, QByteArray(pagina - 100, '\x5a')); // the schema's page
    f.seek(0);
    f.write(d);
    f.close();
    gUsuarioLogeado = QStringLiteral("ADMIN");
    DB_Dll &db = *gConexion;
    db.gServidor = QStringLiteral("local");
    db.gDBName = QStringLiteral("DANADA");
    db.gUsuario = QStringLiteral("sa");
    db.gUserPassWord = QStringLiteral("clave-secreta");
    ui::Script s;
    s.expectMsgBox(vb::vbNo, QStringLiteral("Desea Intentarlo Nuevamente"), vb::vbYesNo);
    db.OpenServerADODB(false, 3, QString(), true, true);
    ASSERT_EQ(s.msgBoxes().size(), 1u);
    const QString caja = s.msgBoxes()[0].prompt;
    EXPECT_TRUE(caja.contains(QStringLiteral("Codigo Nativo: 824"))) << caja.toStdString();
    EXPECT_TRUE(caja.contains(QStringLiteral("está dañado y no se escribe en él"))) << caja.toStdString();
    EXPECT_FALSE(caja.contains(QStringLiteral("Verifique el Usuario"))) << caja.toStdString();
    EXPECT_FALSE(caja.contains(QStringLiteral("ZORVEK"))) << caja.toStdString();
    EXPECT_FALSE(db.gOpenFlag);
}

TEST_F(Conexion, ErrorDeConexionPreguntaYReintentaSinMostrarLaClave)
{
    data::EstableceDialogoAcceso([](data::CamposAcceso &c) {
        c.TxtDbName = QStringLiteral("PRUEBA");
        c.Aceptar = true;
    });
    gUsuarioLogeado = QStringLiteral("ADMIN");
    DB_Dll &db = *gConexion;
    db.gServidor = QStringLiteral("local");
    db.gDBName = QStringLiteral("../fuera");
    db.gUsuario = QStringLiteral("sa");
    db.gUserPassWord = QStringLiteral("clave-secreta");
    {
        ui::Script s;
        s.expectMsgBox(vb::vbNo, QStringLiteral("Desea Intentarlo Nuevamente"), vb::vbYesNo);
        db.OpenServerADODB(false, 3, QString(), true, true);
        ASSERT_EQ(s.msgBoxes().size(), 1u);
        EXPECT_EQ(s.msgBoxes()[0].title, QStringLiteral(" Error de Conexion a Base de Datos"));
        EXPECT_FALSE(s.msgBoxes()[0].prompt.contains(QStringLiteral("clave-secreta")));
        EXPECT_TRUE(s.msgBoxes()[0].prompt.contains(QStringLiteral("local\\ZORVEK")));
        EXPECT_FALSE(db.gOpenFlag);
    }
    {
        ui::Script s;
        s.expectMsgBox(vb::vbYes, QStringLiteral("Desea Intentarlo Nuevamente"));
        db.OpenServerADODB(false, 3, QString(), true, true);
        EXPECT_TRUE(db.gOpenFlag);
        EXPECT_EQ(db.gDBName, QStringLiteral("PRUEBA"));
        EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);
    }
    // Opening an open connection closes and opens it again once, silently.
    db.OpenServerADODB(false, 3, QString(), true, true);
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);
}

TEST_F(Conexion, ReintentaConectarDejaNoventaSegundosYNoMienteSobreLaBandera)
{
    Abre(*gConexion);
    gConexion->gCnn.SetCommandTimeout(30);
    gConexion->ReintentaConectar();
    EXPECT_TRUE(gConexion->gOpenFlag);
    EXPECT_EQ(gConexion->gCnn.CommandTimeout(), 90);
    FailNextOpens(1);
    gConexion->ReintentaConectar();
    EXPECT_FALSE(gConexion->gOpenFlag);
    EXPECT_EQ(gConexion->gCnn.State(), ado::adStateClosed);
}

TEST_F(Conexion, SentenciaSeRepiteTrasReconectarYSeCuentanLosIntentos)
{
    Abre(*gConexion);
    QString sql = QStringLiteral("INSERT INTO MA_CUENTAS (Codigo) VALUES ('C1')");
    BreakLinkAtExecute(1);
    gConexion->EjecutaConsultaSQL(sql);
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE Codigo = 'C1'")).toInt(), 1);

    // Repeated attempts: three failed reconnections go without asking.
    const int antes = OpenCalls();
    BreakLinkAtExecute(1);
    FailNextOpens(3);
    gConexion->EjecutaConsultaSQL(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo) VALUES ('C2')"));
    EXPECT_EQ(OpenCalls() - antes, 4);
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE Codigo = 'C2'")).toInt(), 1);

    // A fourth failure asks; No ends the program.
    BreakLinkAtExecute(1);
    FailNextOpens(10);
    ui::Script s;
    s.expectMsgBox(vb::vbNo, QStringLiteral("Se perdio la conexion con la base de datos PRUEBA"), vb::vbYesNo);
    EXPECT_THROW(gConexion->EjecutaConsultaSQL(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo) VALUES ('C3')")),
                 ui::ProgramEnded);
    EXPECT_EQ(s.msgBoxes()[0].title, QStringLiteral("AVISO AL OPERADOR"));
}

TEST_F(Conexion, ExisteEnTablaVuelveAEjecutarDosVecesYLaTerceraVaASuCaja)
{
    Abre(*gConexion);
    BreakLinkAtExecute(1, 3);
    ui::Script s;
    s.expectMsgBox(vb::vbAbort, QString(), vb::vbAbortRetryIgnore);
    EXPECT_FALSE(gConexion->ExisteEnTabla(QStringLiteral("MA_CUENTAS"), QStringLiteral("VISIBLE"),
                                          QStringLiteral("Codigo"), nullptr, 8));
    EXPECT_EQ(s.msgBoxes()[0].title, QStringLiteral("Aviso al Operador"));

    // Single attempt: two failed reconnections, then the operator; Yes tries again.
    BreakLinkAtExecute(1);
    FailNextOpens(2);
    const int antes = OpenCalls();
    ui::Script s2;
    s2.expectMsgBox(vb::vbYes, QStringLiteral("Se perdio la conexion"));
    EXPECT_TRUE(gConexion->ExisteEnTabla(QStringLiteral("MA_CUENTAS"), QStringLiteral("VISIBLE"),
                                         QStringLiteral("Codigo"), nullptr, 8));
    EXPECT_EQ(OpenCalls() - antes, 3);
}

TEST_F(Conexion, AbrirRecordsetDejaDecidirAlOperadorTrasLaPrimeraReconexion)
{
    Abre(*gConexion);
    BreakLinkAtExecute(1);
    ado::Recordset rs;
    {
        ui::Script s;
        s.expectMsgBox(vb::vbRetry, QStringLiteral("Ha ocurrido el Siguiente Error (-2147467259)"));
        gConexion->AbrirRecordset(QStringLiteral("SELECT Codigo FROM MA_CUENTAS"), rs);
        EXPECT_EQ(s.msgBoxes()[0].title,
                  QStringLiteral("Microsoft OLE DB Provider for SQL Server - AbrirRecordset Aviso al operador!!! - 5 "));
    }
    EXPECT_EQ(rs.State(), ado::adStateOpen);
    EXPECT_EQ(rs.RecordCount(), 2);
    QFile log(home.file(QStringLiteral("program/QVERR.LOG")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Rutina: - AbrirRecordset Mensaje Ha ocurrido el Siguiente Error (-2147467259)"));

    // One failed reconnection is tried once more, then the operator is asked.
    BreakLinkAtExecute(1);
    FailNextOpens(3);
    ui::Script s;
    s.expectMsgBox(vb::vbYes, QStringLiteral("Se perdio")).expectMsgBox(vb::vbYes, QStringLiteral("Se perdio"));
    gConexion->AbrirRecordset(QStringLiteral("SELECT Codigo FROM MA_CUENTAS"), rs);
    EXPECT_EQ(rs.RecordCount(), 2);
}

TEST_F(Conexion, CadaInstanciaLeeSuPropiaListaDeErrores)
{
    Abre(*gConexion);
    Abre(*gConexionQV);
    // An old error of the main connection does not make the statistics
    // connection's broken link go unnoticed, and vice versa.
    gConexion->EjecutaConsultaSQL(QStringLiteral("SELECT * FROM NO_EXISTE"));
    EXPECT_GT(gConexion->gCnn.Errors().Count(), 0);
    BreakLinkAtExecute(1);
    gConexionQV->EjecutaConsultaSQL(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo) VALUES ('QV')"));
    EXPECT_EQ(Valor(*gConexionQV, QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE Codigo = 'QV'")).toInt(), 1);
    gConexion->EjecutaConsultaSQL(QStringLiteral("UPDATE MA_CUENTAS SET DESCRIPCION = 'x' WHERE Codigo = 'QV'"));
    EXPECT_EQ(gConexion->gCnn.Errors().Count(), 0);
}

TEST_F(Conexion, TratamientoErroresEscribeEnElTemporalSiLaCarpetaDelProgramaNoSirve)
{
    qputenv("QV_PROGRAM_DIR", home.file(QStringLiteral("no/existe")).toUtf8());
    DB_Dll db;
    const vb::ErrorVB e(-2147217900, QStringLiteral(" Incorrect syntax "), QStringLiteral("Fuente"));
    ui::Script s;
    s.expectMsgBox(vb::vbIgnore, QStringLiteral("Ha ocurrido el Siguiente Error (-2147217900) Incorrect syntax"),
                   vb::vbAbortRetryIgnore);
    EXPECT_EQ(db.TratamientoErrores(&e), vb::vbIgnore);
    EXPECT_EQ(s.msgBoxes()[0].title, QStringLiteral("Fuente Aviso al operador!!! - 5 "));
    EXPECT_EQ(s.msgBoxes()[0].icon, vb::vbCritical);
    QFile log(home.file(QStringLiteral("temp/QVERR.LOG")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().endsWith("Rutina:  Mensaje Ha ocurrido el Siguiente Error (-2147217900) Incorrect syntax "
                                       "Respondi\xF3 : Ignorar\r\n"));
    const vb::ErrorVB cero(0, QString());
    EXPECT_EQ(db.TratamientoErrores(&cero), 0);
    EXPECT_EQ(db.TratamientoErrores(nullptr), 0);
}

// The embedded engine's errors are titled with its own name, not with the
// SQL Server provider's whose numbers it keeps: a damaged file is not a
// server's fault.
TEST_F(Conexion, ArchivoDanadoSeTitulaConElMotorIncorporado)
{
    Abre(*gConexion);
    // A page of the accounts below their root is damaged: the opening, which
    // checks the schema and the roots, passes, and the read meets it.
    QStringList filas;
    for (int i = 0; i < 400; ++i)
        filas << QStringLiteral("('D%1', '%2')").arg(i).arg(QString(90, QLatin1Char('x')));
    gConexion->EjecutaConsultaSQL(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, DESCRIPCION) VALUES ") + filas.join(','));
    const qint64 pagina = Valor(QStringLiteral("SELECT MAX(pageno) FROM dbstat WHERE name = 'MA_CUENTAS' AND path <> '/'")).toLongLong();
    const qint64 largo = Valor(QStringLiteral("PRAGMA page_size")).toLongLong();
    ASSERT_GT(pagina, 1);
    data::LiberaInstancias();
    QFile f(ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("PRUEBA")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek((pagina - 1) * largo));
    f.write(QByteArray(int(largo), char(0xA5)));
    f.close();
    Abre(*gConexion);
    ui::Script s;
    s.expectMsgBox(vb::vbAbort, QStringLiteral("está dañado"));
    ado::Recordset rs;
    gConexion->AbrirRecordset(QStringLiteral("SELECT * FROM MA_CUENTAS"), rs);
    ASSERT_EQ(s.msgBoxes().size(), 1u);
    EXPECT_EQ(s.msgBoxes()[0].title, QStringLiteral("Motor de base de datos SQLite - AbrirRecordset Aviso al operador!!! - 5 "));
}
