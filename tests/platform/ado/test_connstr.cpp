// Connection strings as the program writes them, and the engine each one
// reaches.
#include "platform/ado/ConnectionString.h"
#include "platform/ado/EngineFactory.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace ado;

namespace {

TEST(ConnectionString, ReadsTheProgramsFormsAsTheProvidersDo)
{
    // The rows fix the parsing rules: keys ignore case and surrounding blanks, "initial catalog"
    // means the database, and a version suffix on the provider is accepted. Inside quotes a
    // semicolon is plain text and a doubled quote stands for one, so 'a;b''c' gives a;b'c. Of a
    // repeated key the last value wins, and a DRIVER with no provider means ODBC.
    struct Case {
        const char *text;
        ProviderKind kind;
        const char *server, *database, *user, *password;
    } cases[] = {
        {"PROVIDER=SQLOLEDB;Server=SRV\\ZORVEK;Database =GESTION;UId=sa;Pwd=x1;", ProviderKind::SqlServer,
         "SRV\\ZORVEK", "GESTION", "sa", "x1"},
        {"Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=u;Password=p;", ProviderKind::Oracle, "ORCL", "", "u",
         "p"},
        {"PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =/d/base.mdb;Admin=;Pwd=;", ProviderKind::LocalFile,
         "/d/base.mdb", "", "", ""},
        {"  provider = sqloledb.1 ; SERVER= s ;initial catalog=DB", ProviderKind::SqlServer, "s", "DB", "", ""},
        {"Provider=SQLOLEDB;Pwd='a;b''c';Server=\"q\"\"s\"", ProviderKind::SqlServer, "q\"s", "", "", "a;b'c"},
        {"Provider=SQLOLEDB;Database=A;Database=B", ProviderKind::SqlServer, "", "B", "", ""},
        {"DRIVER={FreeTDS};SERVER=h", ProviderKind::Odbc, "h", "", "", ""},
        {"Provider=Nada;Server=h", ProviderKind::Unknown, "h", "", "", ""},
    };
    for (const Case &c : cases) {
        const OpenParams p = ParseConnectionString(QString::fromLatin1(c.text));
        EXPECT_EQ(KindOfProvider(p), c.kind) << c.text;
        EXPECT_EQ(p.server, QString::fromLatin1(c.server)) << c.text;
        EXPECT_EQ(p.database, QString::fromLatin1(c.database)) << c.text;
        EXPECT_EQ(p.user, QString::fromLatin1(c.user)) << c.text;
        EXPECT_EQ(p.password, QString::fromLatin1(c.password)) << c.text;
    }
}

TEST(ConnectionString, PasswordLeavesTheReportedString)
{
    // The quoted value has to be removed as a unit; cutting at the first semicolon would leave b'
    // of the password behind.
    EXPECT_EQ(WithoutPassword(QStringLiteral("PROVIDER=SQLOLEDB;Server=s;Pwd='a;b';UId=u;")),
              QStringLiteral("PROVIDER=SQLOLEDB;Server=s;UId=u;"));
    // The long key Password is removed too, also when it ends the string without a semicolon.
    EXPECT_EQ(WithoutPassword(QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=o;User Id=u;Password=p")),
              QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=o;User Id=u;"));
}

TEST(EngineChoice, OdbcValuesThatWouldChangeTheStringAreBraced)
{
    // Braces are added only where needed: a closing brace inside is doubled, so b}c becomes
    // {b}}c}, while an opening one is kept single. An empty value stays empty, without braces.
    struct Case {
        const char *value, *quoted;
    } cases[] = {
        {"plain", "plain"}, {"a;PWD=x", "{a;PWD=x}"}, {"b}c", "{b}}c}"}, {" lead", "{ lead}"},
        {"x{y", "{x{y}"},   {"k=v", "{k=v}"},         {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OdbcQuote(QString::fromLatin1(c.value)), QString::fromLatin1(c.quoted)) << c.value;

    EngineSettings s;
    s.kind = EngineSettings::Kind::Odbc;
    s.odbcExtraOptions = QStringLiteral("TDS_Version=7.4");
    OpenParams p = ParseConnectionString(QStringLiteral("PROVIDER=SQLOLEDB;Server=h;Database =DB;UId=u;Pwd=p;w}rd;"));
    // Set directly because an unquoted value ends at the first semicolon, so the string above
    // yields only "p". Written out, the password needs both braces and a doubled closing brace.
    p.password = QStringLiteral("p;w}rd");
    EXPECT_EQ(BuildOdbcConnectionString(p, s),
              QStringLiteral("DRIVER={FreeTDS};SERVER=h;DATABASE=DB;UID=u;PWD={p;w}}rd};TDS_Version=7.4;"));
    // With a DSN configured, Oracle strings name it in place of driver and server, and the Data
    // Source travels as DBQ. The extra options are appended here as well.
    s.oracleOdbcDsn = QStringLiteral("ORA");
    const OpenParams o = ParseConnectionString(QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=TNS;User Id=u;Password=p;"));
    EXPECT_EQ(BuildOdbcConnectionString(o, s), QStringLiteral("DSN=ORA;DBQ=TNS;UID=u;PWD=p;TDS_Version=7.4;"));
}

TEST(EngineChoice, EachStringReachesItsEngine)
{
    testenv::TempHome home;
    // An empty file is enough, since the test looks only at which path is chosen. Its mixed case
    // differs from the GESTION asked for below.
    QFile existing(home.file(QStringLiteral("Gestion.db")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    EngineSettings s;
    s.sqliteDataDir = home.path();
    SetEngineSettings(s);

    OpenParams p = ParseConnectionString(QStringLiteral("PROVIDER=SQLOLEDB;Server=x;Database =GESTION;"));
    // CreateEngine also writes its choice into the parameters it is given, so p is a named
    // variable that can be inspected afterwards.
    CreateEngine(p);
    EXPECT_EQ(p.filePath, home.file(QStringLiteral("Gestion.db")));  // the name without regard to case
    OpenParams fresh = ParseConnectionString(QStringLiteral("PROVIDER=SQLOLEDB;Database =nueva"));
    CreateEngine(fresh);
    // No file matches "nueva" in any case, so the path is built from the upper-cased name.
    EXPECT_EQ(fresh.filePath, home.file(QStringLiteral("NUEVA.db")));

    // A database name becomes a file name, so separators and ".." must be refused before they can
    // lead out of the data directory. The refusal is an EngineFailure with native error 4060, not
    // a null engine.
    for (const char *bad : {"../etc", "a/b", "a\\b", ".."}) {
        OpenParams q = ParseConnectionString(QStringLiteral("PROVIDER=SQLOLEDB;Database =") + QString::fromLatin1(bad));
        try {
            CreateEngine(q);
            ADD_FAILURE() << bad << " reached a file";
        } catch (const EngineFailure &f) {
            EXPECT_EQ(f.errors().front().nativeError, 4060) << bad;
        }
    }

    OpenParams jet = ParseConnectionString(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =/x/local.mdb"));
    CreateEngine(jet);
    // A Jet string carries its own path, used as written and not looked up in the data directory.
    EXPECT_EQ(jet.filePath, QStringLiteral("/x/local.mdb"));

    OpenParams ora = ParseConnectionString(QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=TNS;"));
    EXPECT_NE(CreateEngine(ora), nullptr);  // Oracle always goes to ODBC
    EXPECT_TRUE(ora.odbcConnectionString.contains(QStringLiteral("DBQ=TNS;")));

    // The data directory and its matching Gestion.db are still set, so the empty filePath below
    // shows that the engine kind alone decides.
    s.kind = EngineSettings::Kind::Odbc;
    SetEngineSettings(s);
    OpenParams odbc = ParseConnectionString(QStringLiteral("PROVIDER=SQLOLEDB;Server=h;Database =GESTION;"));
    EXPECT_NE(CreateEngine(odbc), nullptr);
    EXPECT_TRUE(odbc.filePath.isEmpty());
    EXPECT_TRUE(odbc.odbcConnectionString.startsWith(QStringLiteral("DRIVER={FreeTDS};SERVER=h;DATABASE=GESTION;")));

    OpenParams unknown = ParseConnectionString(QStringLiteral("Provider=Nada"));
    // An unknown provider gives a null engine instead of an exception, so callers have to test the
    // result.
    EXPECT_EQ(CreateEngine(unknown), nullptr);
    // Restores the defaults, as the settings would otherwise carry over into later tests of the
    // same process.
    SetEngineSettings(EngineSettings());
}

} // namespace
