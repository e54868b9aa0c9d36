// The Oracle form of statements and scripts, and the literal and connection
// string forms of each engine.
#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "tests/support/ZonaHoraria.h"

#include <gtest/gtest.h>


using data::DialectoOracle;
using data::DialectoSql;
using data::PasoScriptOracle;

namespace {

struct Caso {
    const char *sql;
    const char *oracle;
};

const Caso kCasos[] = {
    // The rules' own examples.
    // ROWNUM is counted before Oracle sorts or groups: a sorted or grouped
    // TOP is limited outside its own query, so the first rows in order come.
    {"SELECT TOP 1 * FROM T WHERE A = 1 ORDER BY B", "SELECT * FROM (SELECT * FROM T WHERE A = 1 ORDER BY B) WHERE ROWNUM <= 1"},
    {"SELECT TOP 500 IdRubro, Descripcion FROM V_TA_RUBROS  with(nolock)  WHERE A = 'x' ORDER BY Descripcion",
     "SELECT * FROM (SELECT IdRubro, Descripcion FROM V_TA_RUBROS     WHERE A = 'x' ORDER BY Descripcion) WHERE ROWNUM <= 500"},
    // The rate in force: the latest one before the moment, not any one.
    {"select top 1 * from ta_cotizacion  with(nolock)  where fecha_hora < '2024-05-01 10:00:00' order by fecha_hora desc",
     "SELECT * FROM (select * from ta_cotizacion     where fecha_hora < TO_DATE('01/05/2024 10:00:00','DD/MM/YYYY "
     "HH24:MI:SS') order by fecha_hora desc) WHERE ROWNUM <= 1"},
    {"INSERT INTO X (A) SELECT TOP (2) A FROM T ORDER BY A DESC",
     "INSERT INTO X (A) SELECT * FROM (SELECT A FROM T ORDER BY A DESC) WHERE ROWNUM <= 2"},
    {"SELECT TOP 10 CODIGO FROM T", "SELECT  CODIGO FROM T  WHERE ROWNUM <= 10  "},
    {"SELECT X FROM T WHERE [FECHA DESDE] <= '31/12/2023'",
     "SELECT X FROM T WHERE \"FECHA DESDE\" <= TO_DATE('31/12/2023','DD/MM/YYYY')"},
    {"SELECT A FROM T WHERE NOMBRE = ''", "SELECT A FROM T WHERE NOMBRE  IS NULL "},
    {"SELECT CONVERT(INT,X) FROM T", "SELECT TO_NUMBER(X) FROM T"},
    {"SELECT CONVERT( INT, X) FROM T", "SELECT CONVERT( INT, X) FROM T"},
    {"SELECT CONVERT(NVARCHAR,FECHA,103) FROM T", "SELECT TO_CHAR(FECHA,'DD/MM/YYYY') FROM T"},
    {"len", "LENGTH"},
    {"LEN(X)", "LEN(X)"},
    {"SELECT LEN (A) FROM T", "SELECT LENGTH(A) FROM T"},
    {"SELECT SUBSTRING(A,1,2), ISNULL(B,0) FROM T", "SELECT SUBSTR(A,1,2), NVL(B,0) FROM T"},
    // The time of a date-time literal is kept.
    {"SELECT X FROM T WHERE F = '2023-05-01 10:30'",
     "SELECT X FROM T WHERE F = TO_DATE('01/05/2023 10:30:00','DD/MM/YYYY HH24:MI:SS')"},
    {"SELECT X FROM T WHERE F >= '01/02/2024 08:15:30'",
     "SELECT X FROM T WHERE F >= TO_DATE('01/02/2024 08:15:30','DD/MM/YYYY HH24:MI:SS')"},
    // A unicode literal is a date literal too.
    {"SELECT X FROM T WHERE F = N'31/12/23'", "SELECT X FROM T WHERE F = TO_DATE('31/12/2023','DD/MM/YYYY')"},
    // Not dates: an impossible day, a code of digits, a date already converted.
    {"SELECT X FROM T WHERE C = '31/02/2023'", "SELECT X FROM T WHERE C = '31/02/2023'"},
    {"SELECT X FROM T WHERE C = '20230101'", "SELECT X FROM T WHERE C = '20230101'"},
    {"SELECT X FROM T WHERE F = TO_DATE('31/12/2023','DD/MM/YYYY')",
     "SELECT X FROM T WHERE F = TO_DATE('31/12/2023','DD/MM/YYYY')"},
    // TOP only as the word after SELECT [DISTINCT], never in a name or a literal.
    {"SELECT DESKTOP FROM T", "SELECT DESKTOP FROM T"},
    {"SELECT A FROM T WHERE B = 'TOP 5 '", "SELECT A FROM T WHERE B = 'TOP 5 '"},
    {"SELECT DISTINCT TOP 5 A FROM T", "SELECT DISTINCT  A FROM T  WHERE ROWNUM <= 5  "},
    {"SELECT DISTINCT TOP 5 A FROM T ORDER BY A", "SELECT * FROM (SELECT DISTINCT A FROM T ORDER BY A) WHERE ROWNUM <= 5"},
    {"SELECT TOP 3 A, COUNT(*) N FROM T GROUP BY A", "SELECT * FROM (SELECT A, COUNT(*) N FROM T GROUP BY A) WHERE ROWNUM <= 3"},
    // An ORDER BY of a subquery is not the statement's.
    {"SELECT TOP 2 A FROM T WHERE B IN (SELECT TOP 1 B FROM U ORDER BY B)",
     "SELECT  A FROM T WHERE B IN (SELECT TOP 1 B FROM U ORDER BY B)  AND ROWNUM <= 2  "},
    // Brackets and empty comparisons inside literals stay.
    {"SELECT A FROM T WHERE B = '[x] = '''", "SELECT A FROM T WHERE B = '[x] = '''"},
    {"SELECT A FROM T WHERE B >= ''", "SELECT A FROM T WHERE B >= ''"},
    // CHARINDEX(a, b) searches a in b: INSTR takes them the other way round.
    {"SELECT CHARINDEX('e', IDARTICULO) FROM T", "SELECT InStr(IDARTICULO, 'e') FROM T"},
    {"SELECT A FROM T WHERE CHARINDEX(',', SUBSTRING(B,1,3)) = 0",
     "SELECT A FROM T WHERE InStr(SUBSTR(B,1,3), ',') = 0"},
    // Table hints go; GETDATE becomes SYSDATE, from DUAL when nothing else is read.
    {"SELECT * FROM T with(nolock)  WHERE A = 1", "SELECT * FROM T    WHERE A = 1"},
    {"SELECT * FROM T WITH (NOLOCK, ROWLOCK) WHERE A = 1", "SELECT * FROM T   WHERE A = 1"},
    {"select  getDate() as fecha", "select  SYSDATE as fecha FROM DUAL"},
    {"SELECT A FROM T WHERE F < GETDATE()", "SELECT A FROM T WHERE F < SYSDATE"},
    // Nothing changes inside a nested block comment.
    {"SELECT A FROM T /* x /* y */ WITH (NOLOCK) '' */ WHERE B = ''",
     "SELECT A FROM T /* x /* y */ WITH (NOLOCK) '' */ WHERE B  IS NULL "},
    // The existence check's own text.
    {"SELECT TOP 1  * FROM V_MA_ARTICULOS with(nolock)  WHERE LTRIM(RTRIM(IDARTICULO)) ='12'",
     "SELECT   * FROM V_MA_ARTICULOS    WHERE LTRIM(RTRIM(IDARTICULO)) ='12'  AND ROWNUM <= 1  "},
};

} // namespace

TEST(DialectoOracle, TraduceCadaSentenciaDeLaTabla)
{
    const DialectoOracle d;
    for (const Caso &c : kCasos)
        EXPECT_EQ(d.Traduce(QString::fromUtf8(c.sql)).toStdString(), c.oracle) << c.sql;
}

TEST(LeeFechaEstricta, SoloLasFormasCompletasYFechasValidas)
{
    struct Fecha {
        const char *texto;
        const char *leida;  // ISO form, "" when it is not a date
        bool conHora;
    };
    const Fecha casos[] = {
        {"1/2/2024", "2024-02-01T00:00:00", false},
        {" 01/02/24 ", "2024-02-01T00:00:00", false},
        {"01/02/95", "1995-02-01T00:00:00", false},
        {"29/02/2024 8:05", "2024-02-29T08:05:00", true},
        {"2024-02-29T08:15:30.123", "2024-02-29T08:15:30", true},
        {"2024-02-29 T 08:15", "2024-02-29T08:15:00", true},
        {"20240229 23:59:59", "2024-02-29T23:59:59", true},
        {"29/02/2023", "", false},
        {"01/02/2024 24:00", "", false},
        {"01/02/2024 10:5", "", false},
        {"01/02/2024 10:30:00.1234", "", false},
        {"01/02/2024 10:30:", "", false},
        {"123/01/2024", "", false},
        {"01/02/202", "", false},
        {"2024-2-29", "", false},
        {"20240229", "", false},
        {"01-02-2024", "", false},
        {"01/02/2024x", "", false},
    };
    for (const Fecha &c : casos) {
        bool conHora = !c.conHora;
        const auto f = data::LeeFechaEstricta(QString::fromLatin1(c.texto), &conHora);
        EXPECT_EQ(f ? f->toString(Qt::ISODate) : QString(), QString::fromLatin1(c.leida)) << c.texto;
        if (f) {
            EXPECT_EQ(conHora, c.conHora) << c.texto;
        }
    }
}

// Under a zone whose clocks skip from midnight to one on a September
// Sunday (as in Chile), that day and its skipped hour are dates: the
// literal written is the date typed, not an empty one.
TEST(LeeFechaEstricta, LaHoraQueSaltaElRelojEsUnaFecha)
{
    testenv::ZonaQueSaltaMedianoche zona;
    using data::DialectoSql;
    const struct {
        const char *texto;
        const char *embebido;
        const char *sqlServer;
    } casos[] = {
        {"03/09/2023", "'2023-09-03 00:00:00'", "'20230903 00:00:00'"},
        {"03/09/2023 00:30", "'2023-09-03 00:30:00'", "'20230903 00:30:00'"},
        {"02/09/2023 23:30", "'2023-09-02 23:30:00'", "'20230902 23:30:00'"},
    };
    for (const auto &c : casos) {
        const auto f = data::LeeFechaEstricta(QString::fromLatin1(c.texto));
        ASSERT_TRUE(f && f->isValid()) << c.texto;
        EXPECT_EQ(DialectoSql::Para(DialectoSql::Motor::Embebido).LiteralFecha(*f).toStdString(), c.embebido);
        EXPECT_EQ(DialectoSql::Para(DialectoSql::Motor::SqlServer).LiteralFecha(*f).toStdString(), c.sqlServer);
    }
}

TEST(DialectoOracle, LaConexionEsOraclePorSuProveedorNoPorUnNombre)
{
    DB_Dll db;
    const QString top = QStringLiteral("SELECT TOP 1 A FROM T");
    db.gConnString = QStringLiteral("PROVIDER=SQLOLEDB;Server=s;Database =ORACLE_TEST;UId=u;Pwd=p;");
    EXPECT_EQ(db.ORACLE_Dicc(top), top);
    EXPECT_FALSE(db.Dialecto().EsOracle());
    db.gConnString = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=u;Password=p;");
    EXPECT_TRUE(db.Dialecto().EsOracle());
    EXPECT_EQ(db.ORACLE_Dicc(top), QStringLiteral("SELECT  A FROM T  WHERE ROWNUM <= 1  "));
}

TEST(DialectoOracle, ParteElScriptSoloFueraDeLiterales)
{
    const QString script = QStringLiteral("BEGIN TRANSACTION \r\r\rINSERT INTO T (A) VALUES ('DELETE ME; UPDATE X')"
                                          "\rUPDATE T SET A = 'x\rGO\ry' WHERE B = 1\r");
    const auto pasos = DialectoOracle::PartirScript(script);
    ASSERT_EQ(pasos.size(), 3u);
    EXPECT_EQ(pasos[0].tipo, PasoScriptOracle::Iniciar);
    EXPECT_EQ(pasos[1].tipo, PasoScriptOracle::Sentencia);
    EXPECT_EQ(pasos[1].sql, QStringLiteral("INSERT INTO T (A) VALUES ('DELETE ME; UPDATE X')"));
    EXPECT_EQ(pasos[2].sql, QStringLiteral("UPDATE T SET A = 'x\rGO\ry' WHERE B = 1"));

    EXPECT_TRUE(DialectoOracle::PartirScript(QStringLiteral("SET NOCOUNT ON")).empty());
    const auto fin = DialectoOracle::PartirScript(QStringLiteral("COMMIT TRANSACTION"));
    ASSERT_EQ(fin.size(), 1u);
    EXPECT_EQ(fin[0].tipo, PasoScriptOracle::Confirmar);
    const auto atras = DialectoOracle::PartirScript(QStringLiteral("ROLLBACK TRANSACTION"));
    ASSERT_EQ(atras.size(), 1u);
    EXPECT_EQ(atras[0].tipo, PasoScriptOracle::Deshacer);

    const auto si = DialectoOracle::PartirScript(
        QStringLiteral("IF NOT EXISTS (SELECT 1 FROM X) CREATE TABLE Y (A INT)"));
    ASSERT_EQ(si.size(), 2u);
    EXPECT_TRUE(DialectoOracle::LimpiaSentencia(si[0].sql).isEmpty());
    EXPECT_EQ(DialectoOracle::LimpiaSentencia(si[1].sql), QStringLiteral("CREATE TABLE Y (A INT)"));
}

TEST(DialectoOracle, AdaptaTopDelModuloLimitaConWhere)
{
    EXPECT_EQ(DialectoOracle::AdaptaTop(QStringLiteral("Select TOP 1 * from Control_Acceso  with(nolock) ")),
              QStringLiteral("Select  *  from Control_Acceso  with(nolock)  WHERE ROWNUM <=  1 "));
}

TEST(Literales, NoDependenDeLaConfiguracionRegional)
{
    const QDateTime f(QDate(2023, 12, 31), QTime(10, 30, 5));
    EXPECT_EQ(DialectoSql::Para(DialectoSql::Motor::SqlServer).LiteralFecha(f), QStringLiteral("'20231231 10:30:05'"));
    EXPECT_EQ(DialectoSql::Para(DialectoSql::Motor::Embebido).LiteralFecha(f),
              QStringLiteral("'2023-12-31 10:30:05'"));
    EXPECT_EQ(DialectoSql::Para(DialectoSql::Motor::Oracle).LiteralFecha(f),
              QStringLiteral("TO_DATE('31/12/2023 10:30:05','DD/MM/YYYY HH24:MI:SS')"));
    EXPECT_EQ(DialectoSql::LiteralNumero(1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(DialectoSql::LiteralNumero(1234567.0), QStringLiteral("1234567"));
    EXPECT_EQ(DialectoSql::LiteralNumero(-0.125), QStringLiteral("-0.125"));
    EXPECT_EQ(DialectoSql::LiteralTexto(QStringLiteral("D'ARCO")), QStringLiteral("'D''ARCO'"));
}


// The start-up's forms: the session's Oracle string (server and extended
// attributes unused), the test connection's with its own provider, and the
// embedded engine opened by SQL Server's string.
TEST(CadenaPorMotor, CadaMotorEscribeSuForma)
{
    using M = DialectoSql::Motor;
    struct Caso {
        M motor;
        data::DatosConexion datos;
        const char *esperada;
    };
    const Caso casos[] = {
        {M::Oracle, {{}, QStringLiteral("srv"), QStringLiteral("XE"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("X=1;")},
         "Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=u;Password=p;"},
        {M::Oracle, {{}, {}, QStringLiteral("XE"), QStringLiteral("u"), QStringLiteral("a;Data Source=OTRA"), {}},
         "Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=u;Password=\"a;Data Source=OTRA\";"},
        {M::SqlServer, {QStringLiteral("SQLOLEDB"), QStringLiteral("srv:1433"), QStringLiteral("DB"), QStringLiteral("sa"), QStringLiteral("pw"), {}},
         "PROVIDER=SQLOLEDB;Server=srv:1433;Database =DB;UId=sa;Pwd=pw;"},
        {M::SqlServer, {QStringLiteral("SQLNCLI"), QStringLiteral("s"), QStringLiteral("D"), QStringLiteral("u"), QStringLiteral("x;Database=OTRA"), {}},
         "PROVIDER=SQLNCLI;Server=s;Database =D;UId=u;Pwd=\"x;Database=OTRA\";"},
        {M::Embebido, {{}, QStringLiteral("local"), QStringLiteral("Gestion"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("App=QV;")},
         "PROVIDER=SQLOLEDB;Server=local;Database =Gestion;UId=u;Pwd=p;App=QV;"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(DialectoSql::Para(c.motor).CadenaConexion(c.datos), QString::fromLatin1(c.esperada)) << c.esperada;
}
