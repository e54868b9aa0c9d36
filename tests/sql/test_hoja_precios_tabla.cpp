// The price sheet's table (TV_PLANILLA_PRECIOS_RESUMIDO) against the view
// the program's script makes: the registered definition is the one the
// script's translation gives (so the engine reads the table), the columns
// carry the view's types and collations, and after every kind of write on
// the tables the view reads the table holds exactly the view's rows (byte
// for byte, both ways; an article's write folded in before the next read),
// writing nothing for a write that changes nothing it shows and, for an
// article's write, only the columns that changed.
#include "demo/DemoDatabases.h"
#include "platform/ado/Connection.h"
#include "platform/ado/EngineFactory.h"
#include "platform/engine/file/SqliteKeptViews.h"
#include "tests/support/SqlTestDb.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

using sqltest::Db;

namespace {

// Builds a new embedded database for each test and works on it through two connections: cn goes
// through the engine, runs the program's scripts and takes T-SQL, while db speaks plain SQLite to
// the same file, counts row writes and compares the table with the view. One test follows reads
// through the engine, one compares column metadata, and one drives a chain of writes in which each
// step starts from the rows the earlier ones left. Article writes can wait in a pending table, so
// the comparison runs the registered refresh first.
const char *kColumns[] = {"ID",      "IDARTICULO", "DESCRIPCION", "IDUNIDAD", "RUBRO",   "MARCA",
                          "PRECIO1", "PRECIO2",    "PRECIO3",     "PRECIO4",  "PRECIO5", "PRECIO6",
                          "PRECIO7", "PRECIO8",    "IDLISTA",     "DESTINO"};

// gtest builds a new fixture object for each test, so rows that one test leaves behind, such as
// the table-only row with ID 77, never reach another.
class PriceSheetTable : public ::testing::Test {
protected:
    // The order matters: the file and the data directory setting have to be there before Open
    // looks for MAIN, and the scripts run before db attaches its triggers. A fatal assertion here
    // skips the test body, but TearDown still runs.
    void SetUp() override
    {
        ado::CreateEmbeddedDatabase(home.file(QStringLiteral("data/MAIN.db")), ado::EmbeddedKind::Main, false);
        ado::EngineSettings s;
        s.sqliteDataDir = home.file(QStringLiteral("data"));
        ado::SetEngineSettings(s);
        cn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=local;Database=MAIN;UId=u;Pwd=p;"));
        for (const char *f : {"VT_PLANILLA_PRECIOS.sql", "VT_PLANILLA_PRECIOS_RESUMIDO.sql"}) {
            const QStringList lotes = testenv::ProgramScriptBatches(QString::fromLatin1(f));
            // An empty batch list would make the loop below do nothing, and the tests would then
            // run without the script's view, so it stops the setup.
            ASSERT_FALSE(lotes.isEmpty()) << f;
            for (const QString &lote : lotes)
                cn.Execute(lote);
        }
        // The counter and its triggers are TEMP objects, so they belong to this connection alone:
        // a write made through cn does not move the count. Tests that check counts must therefore
        // write through db.
        db = std::make_unique<Db>(home.file(QStringLiteral("data/MAIN.db")));
        // Counts the table's row writes.
        ASSERT_EQ(db->exec(R"(
CREATE TEMP TABLE Escrituras (n INTEGER);
INSERT INTO Escrituras VALUES (0);
CREATE TEMP TRIGGER ti AFTER INSERT ON main.TV_PLANILLA_PRECIOS_RESUMIDO BEGIN UPDATE Escrituras SET n = n + 1; END;
CREATE TEMP TRIGGER tu AFTER UPDATE ON main.TV_PLANILLA_PRECIOS_RESUMIDO BEGIN UPDATE Escrituras SET n = n + 1; END;
CREATE TEMP TRIGGER td AFTER DELETE ON main.TV_PLANILLA_PRECIOS_RESUMIDO BEGIN UPDATE Escrituras SET n = n + 1; END;
)"),
                  "");
    }
    void TearDown() override
    {
        // Both connections are closed before the settings go back to their defaults, so that the
        // next test does not inherit this one's data directory. The reset also copes with a db
        // that SetUp never got to create.
        db.reset();
        cn.Close();
        ado::SetEngineSettings(ado::EngineSettings());
    }

    // Rows of one side not on the other, texts compared byte for byte,
    // once the articles' pending rows are folded in as the engine does
    // before it reads the table.
    long long differences()
    {
        // The refresh statement is taken from the registration row, not written out here, so the
        // test folds with the SQL the database itself carries. An empty result from exec means
        // success. These writes go through db, so they are counted too.
        EXPECT_EQ(db->exec(db->value("SELECT REFRESH FROM ENGINE_VIEW_TABLES").toString()), "");
        QStringList cols;
        // Without BINARY, EXCEPT would compare texts by the columns' own collations, and under a
        // case-insensitive one 'Vino tinto' and 'VINO TINTO' would pass as the same row.
        for (const char *c : kColumns)
            cols << QString::fromLatin1(c) + QStringLiteral(" COLLATE BINARY");
        const QString list = cols.join(QStringLiteral(", "));
        const QString view = QStringLiteral("SELECT ") + list + QStringLiteral(" FROM VT_PLANILLA_PRECIOS_RESUMIDO");
        const QString table = QStringLiteral("SELECT ") + list + QStringLiteral(" FROM TV_PLANILLA_PRECIOS_RESUMIDO");
        // EXCEPT works one way only, so both directions are added: a row whose price is stale in
        // the table counts 2, once as the view's row and once as the table's. EXCEPT treats two
        // NULLs as equal, so empty prices need no special care.
        return db->count(QStringLiteral("SELECT (SELECT COUNT(*) FROM (%1 EXCEPT %2)) + (SELECT COUNT(*) FROM (%2 EXCEPT %1))")
                             .arg(view, table));
    }
    // A running total that is not set back between writes; callers take it before and after and
    // use the difference.
    long long writes() { return db->count(QStringLiteral("SELECT n FROM Escrituras")); }

    // Members are destroyed in reverse order, so the home directory declared first outlives the
    // two connections that use files below it.
    testenv::TempHome home;
    ado::Connection cn;
    std::unique_ptr<Db> db;
};

// The script as the program runs it gives the registered definition, so the
// window's statements read the table: a row only the table holds shows.
TEST_F(PriceSheetTable, ScriptGivesTheRegisteredViewSoReadsUseTheTable)
{
    // The definition registered for the view is compared with the one the script left in the
    // database. Both sides go through normalized, so the check rests on that form and not on the
    // raw text.
    const auto reg = db->rows(QStringLiteral("SELECT TABLE_NAME, DEFINITION FROM ENGINE_VIEW_TABLES "
                                             "WHERE VIEW_NAME = 'VT_PLANILLA_PRECIOS_RESUMIDO'"));
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_EQ(reg[0][0].toString(), QStringLiteral("TV_PLANILLA_PRECIOS_RESUMIDO"));
    EXPECT_EQ(ado::KeptViews::normalized(ado::KeptViews::definitionOf(db->handle(), "VT_PLANILLA_PRECIOS_RESUMIDO")),
              ado::KeptViews::normalized(reg[0][1].toString()));

    // Written straight to the table, with no article or price behind it, so the view itself could
    // not return this row. Finding it through cn shows that the statement was answered from the
    // table.
    ASSERT_EQ(db->exec("INSERT INTO TV_PLANILLA_PRECIOS_RESUMIDO (ID, IDARTICULO, DESCRIPCION, IDUNIDAD, IDLISTA) "
                       "VALUES (77, 'X', 'solo en la tabla', '  UD', '   2')"),
              "");
    ado::Recordset rs = cn.Execute(QStringLiteral(" SELECT TOP 2000 ID, IDARTICULO,DESCRIPCION,IDUNIDAD, RUBRO, MARCA,   "
                                                  "PRECIO1, IDLISTA, DESTINO  FROM dbo.VT_PLANILLA_PRECIOS_RESUMIDO "
                                                  "WHERE IDLISTA='   2' ORDER BY DESCRIPCION"));
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Fields(QStringLiteral("DESCRIPCION")).Value().toString(), QStringLiteral("solo en la tabla"));

    // an article's write is folded in before the next read, and leaves the
    // session's identity as the write set it
    cn.Execute(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad) VALUES ('B1', 'nuevo', '  UD')"));
    cn.Execute(QStringLiteral("INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1) VALUES ('   2', 'V', 'B1', 5)"));
    cn.Execute(QStringLiteral("UPDATE V_MA_ARTICULOS SET Descripcion = 'Ya leído' WHERE IdArticulo = 'B1'"));
    // Makes sure that there is something left to fold; with an empty pending table the checks
    // after the next read would prove nothing.
    ASSERT_GT(db->count("SELECT COUNT(*) FROM TV_PLANILLA_PRECIOS_PENDIENTE"), 0);
    // Read before the SELECT that triggers the fold, so that only that read stands between the two
    // identity values compared.
    const QVariant id = cn.Execute(QStringLiteral("SELECT @@IDENTITY")).Fields(0L).Value();
    rs = cn.Execute(QStringLiteral("SELECT DESCRIPCION FROM VT_PLANILLA_PRECIOS_RESUMIDO WHERE IDARTICULO = 'B1'"));
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Fields(0L).Value().toString(), QStringLiteral("Ya leído"));
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM TV_PLANILLA_PRECIOS_PENDIENTE"), 0);
    EXPECT_EQ(cn.Execute(QStringLiteral("SELECT @@IDENTITY")).Fields(0L).Value(), id);
}

// Declared types and collations as the view's columns have them (from the
// base columns), so fields, sorts and comparisons are the same.
TEST_F(PriceSheetTable, ColumnsHaveTheViewsTypesAndCollations)
{
    // Runs parallel to kColumns: entry i is the base column behind view column i. The names differ
    // in places: RUBRO and MARCA are the Descripcion of their own tables, and DESTINO is
    // TalleDefault. A column added to one list needs its partner at the same position in the
    // other.
    const char *source[][2] = {{"MA_ARTICULOS", "ID"},       {"MA_ARTICULOS", "IdArticulo"}, {"MA_ARTICULOS", "Descripcion"},
                               {"MA_ARTICULOS", "IdUnidad"}, {"TA_Rubros", "Descripcion"},   {"TA_TipoArticulo", "Descripcion"},
                               {"MA_PRECIOS", "PRECIO1"},    {"MA_PRECIOS", "PRECIO2"},      {"MA_PRECIOS", "PRECIO3"},
                               {"MA_PRECIOS", "PRECIO4"},    {"MA_PRECIOS", "PRECIO5"},      {"MA_PRECIOS", "PRECIO6"},
                               {"MA_PRECIOS", "PRECIO7"},    {"MA_PRECIOS", "PRECIO8"},      {"MA_PRECIOS", "IDLISTA"},
                               {"MA_ARTICULOS", "TalleDefault"}};
    // the view's own columns, in order, with their declared types
    sqlite3_stmt *st = nullptr;
    // The statement is prepared but never stepped, since names and declared types are known
    // without reading a row.
    ASSERT_EQ(sqlite3_prepare_v2(db->handle(), "SELECT * FROM VT_PLANILLA_PRECIOS_RESUMIDO", -1, &st, nullptr), SQLITE_OK);
    // Has to hold before the loop, which uses one index for the statement's columns, kColumns and
    // source.
    ASSERT_EQ(sqlite3_column_count(st), int(std::size(kColumns)));
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
        EXPECT_STREQ(sqlite3_column_name(st, i), kColumns[i]);
        const char *type = nullptr, *coll = nullptr, *baseType = nullptr, *baseColl = nullptr;
        ASSERT_EQ(sqlite3_table_column_metadata(db->handle(), "main", "TV_PLANILLA_PRECIOS_RESUMIDO", kColumns[i], &type,
                                                &coll, nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // SQLite gives a view column's declared type through the statement but has no column
        // metadata for views, so the expected collation comes from the base table.
        ASSERT_EQ(sqlite3_table_column_metadata(db->handle(), "main", source[i][0], source[i][1], &baseType, &baseColl,
                                                nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_STRCASEEQ(type, sqlite3_column_decltype(st, i)) << kColumns[i];
        EXPECT_STRCASEEQ(coll, baseColl) << kColumns[i];
    }
    sqlite3_finalize(st);
}

TEST_F(PriceSheetTable, HoldsTheViewsRowsAfterEveryWrite)
{
    const QString art = QStringLiteral("INSERT INTO MA_ARTICULOS (ID, IdArticulo, Descripcion, IdUnidad, IdRubro, IdTipo, "
                                       "TalleDefault, Suspendido) VALUES ");
    // The rows cover the ways a price can miss the sheet: A5 is suspended, A9 has no article, and
    // list 11 is of type C. A3 has no category or brand, and A4 names ones that do not exist, yet
    // both must still show.
    ASSERT_EQ(db->exec(QStringLiteral(R"(
INSERT INTO TA_Rubros (IdRubro, Descripcion) VALUES ('   1', 'Vinos'), ('   2', 'Aguas');
INSERT INTO TA_TipoArticulo (IdTipo, Descripcion) VALUES ('   1', 'Bodega Sur'), ('   2', 'Manantial');
%1 (1, 'A1', 'Vino tinto', '  UD', '   1', '   1', 'BARRA', 0),
   (2, 'A2', 'Agua mineral', '  UD', '   2', '   2', NULL, 0),
   (3, 'A3', 'Sin rubro', '  KG', NULL, NULL, 'COCINA', 0),
   (4, 'A4', 'Rubro que falta', '  UD', '  99', '  98', NULL, 0),
   (5, 'A5', 'Suspendido', '  UD', '   1', '   2', NULL, 1);
INSERT INTO MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1, PRECIO2, PRECIO8) VALUES
   ('   1', 'V', 'A1', 10, 11, 18), ('   1', 'V', 'A2', 20, 21, 28), ('   1', 'V', 'A3', 30, NULL, NULL),
   ('   1', 'V', 'A4', 40, 41, 48), ('   1', 'V', 'A5', 50, 51, 58), ('   2', 'V', 'A1', 12, 13, 19),
   ('  11', 'C', 'A1', 5, 5, 5), ('   2', 'V', 'A9', 90, 91, 98), ('   2', 'V', 'A4', 42, 43, 49);
)")
                           .arg(art)),
              "");
    ASSERT_EQ(differences(), 0);
    // Nine price rows less those three leave six: A1 and A4 in two lists each, A2 and A3 in one.
    // This also keeps the zero above from being a match of two empty sides.
    ASSERT_EQ(db->count("SELECT COUNT(*) FROM TV_PLANILLA_PRECIOS_RESUMIDO"), 6);

    struct Write {
        const char *what, *sql;
        int writes;  // rows of the table written; -1: not counted
    };
    // The order is part of the data, so moving or removing an entry changes later counts. Article
    // 2 is given the missing category 77, which a later entry inserts, and its two rows then
    // change. A row that moves to another list or article counts 2, while one that enters or
    // leaves the sheet counts 1.
    const Write cases[] = {
        {"price row inserted", "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1) VALUES ('   2', 'V', 'A3', 7)", 1},
        {"purchase price row inserted", "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1) VALUES ('  11', 'C', 'A2', 7)", 0},
        {"one price changed", "UPDATE V_MA_PRECIOS SET PRECIO1 = 9.5 WHERE IDLISTA = '   1' AND IDARTICULO = 'A1'", 1},
        {"two prices changed", "UPDATE V_MA_PRECIOS SET PRECIO2 = 99, PRECIO8 = NULL WHERE IDLISTA = '   1' AND IDARTICULO = 'A2'", 1},
        {"nothing changed (price row)", "UPDATE V_MA_PRECIOS SET COSTO = 3, PRECIO1 = PRECIO1 WHERE IDARTICULO = 'A1'", 0},
        {"row moved to another list", "UPDATE V_MA_PRECIOS SET IDLISTA = '   3' WHERE IDLISTA = '   1' AND IDARTICULO = 'A3'", 2},
        {"list code rewritten", "UPDATE MA_PRECIOS SET IDLISTA = '3' WHERE IDLISTA = '   3'", 2},
        {"list text, a trailing blank", "UPDATE MA_PRECIOS SET IDLISTA = '3 ' WHERE IDLISTA = '3'", 2},
        {"row moved to purchase", "UPDATE V_MA_PRECIOS SET TIPOLISTA = 'C' WHERE IDLISTA = '   2' AND IDARTICULO = 'A1'", 1},
        {"row moved back to sale", "UPDATE V_MA_PRECIOS SET TIPOLISTA = 'V' WHERE IDLISTA = '   2' AND IDARTICULO = 'A1'", 1},
        {"row moved to another article", "UPDATE V_MA_PRECIOS SET IDARTICULO = 'A2' WHERE IDLISTA = '   2' AND IDARTICULO = 'A3'", 2},
        {"code's case and a price in one write",
         "UPDATE V_MA_PRECIOS SET IDARTICULO = 'a2', PRECIO1 = 77 WHERE IDLISTA = '   1' AND IDARTICULO = 'A2'", -1},
        {"price row deleted", "DELETE FROM V_MA_PRECIOS WHERE IDLISTA = '   1' AND IDARTICULO = 'A4'", 1},
        {"description, only its case", "UPDATE V_MA_ARTICULOS SET Descripcion = 'VINO TINTO' WHERE ID = 1", 2},
        {"unit", "UPDATE V_MA_ARTICULOS SET IdUnidad = '  KG' WHERE ID = 2", 2},
        {"category changed", "UPDATE V_MA_ARTICULOS SET IdRubro = '   2' WHERE ID = 1", 2},
        {"category to a missing one", "UPDATE V_MA_ARTICULOS SET IdRubro = '  77' WHERE ID = 2", 2},
        {"brand", "UPDATE V_MA_ARTICULOS SET IdTipo = NULL WHERE ID = 1", 2},
        {"destination", "UPDATE V_MA_ARTICULOS SET TalleDefault = 'COCINA' WHERE ID = 2", 2},
        {"nothing changed (article)", "UPDATE V_MA_ARTICULOS SET Costo = 4, Descripcion = Descripcion WHERE ID IN (1, 2, 3)", 0},
        {"category renamed", "UPDATE V_TA_RUBROS SET Descripcion = 'AGUAS' WHERE IdRubro = '   2'", 2},
        {"category inserted for its articles", "INSERT INTO V_TA_RUBROS (IdRubro, Descripcion) VALUES ('  77', 'Llegó')", 2},
        {"category key changed", "UPDATE V_TA_RUBROS SET IdRubro = '  66' WHERE IdRubro = '  77'", 2},
        {"nothing changed (category)", "UPDATE TA_Rubros SET pesable = 1", 0},
        {"category deleted", "DELETE FROM V_TA_RUBROS WHERE IdRubro = '   2'", 2},
        {"brand renamed", "UPDATE V_TA_TipoArticulo SET Descripcion = 'manantial' WHERE IdTipo = '   2'", 2},
        {"brand inserted for its articles", "INSERT INTO V_TA_TipoArticulo (IdTipo, Descripcion) VALUES ('  98', 'Nueva')", 1},
        {"brand deleted", "DELETE FROM V_TA_TipoArticulo WHERE IdTipo = '   2'", 2},
        {"code changed: its prices left, another code's taken", "UPDATE V_MA_ARTICULOS SET IdArticulo = 'A9' WHERE ID = 3", -1},
        {"code, only its case", "UPDATE V_MA_ARTICULOS SET IdArticulo = 'a1' WHERE ID = 1", -1},
        {"suspended", "UPDATE V_MA_ARTICULOS SET Suspendido = 1 WHERE ID = 2", -1},
        {"suspension lifted", "UPDATE V_MA_ARTICULOS SET Suspendido = 0 WHERE ID = 5", -1},
        {"article inserted with its prices there", "INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, IdRubro) "
                                                   "VALUES ('A3', 'Nuevo', '  UD', '  99')", -1},
        {"article key changed", "UPDATE MA_ARTICULOS SET ID = 50 WHERE ID = 5", -1},
        {"article deleted", "DELETE FROM V_MA_ARTICULOS WHERE ID = 1", -1},
    };
    for (const Write &w : cases) {
        const long long before = writes();
        ASSERT_EQ(db->exec(QString::fromUtf8(w.sql)), "") << w.what;
        // Must come before the count is read, because an article's change reaches the table only
        // when differences runs the refresh.
        EXPECT_EQ(differences(), 0) << w.what;
        if (w.writes >= 0) {
            EXPECT_EQ(writes() - before, w.writes) << w.what;
        }
    }
    // the writes did reach the sheet
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM TV_PLANILLA_PRECIOS_RESUMIDO WHERE MARCA = 'Nueva'"), 1);
    // Article 5 came into the sheet with its one price when its suspension was lifted, and then
    // took key 50.
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM TV_PLANILLA_PRECIOS_RESUMIDO WHERE ID = 50"), 1);
    // By now 1 has been deleted, 2 suspended and 5 renumbered, so a row under any of these keys
    // would be a leftover.
    EXPECT_EQ(db->count("SELECT COUNT(*) FROM TV_PLANILLA_PRECIOS_RESUMIDO WHERE ID IN (1, 2, 5)"), 0);
}

} // namespace
