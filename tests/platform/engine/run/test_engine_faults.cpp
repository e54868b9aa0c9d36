// SQLite's own calls failing under the embedded engine (through the test
// hook): a read cut short part-way is an error, never fewer rows; a COMMIT
// that fails keeps or loses the transaction as SQLite does.
#include "tests/platform/engine/EngineCase.h"

#include "platform/ado/AdoConstants.h"
#include "platform/ado/FaultInjection.h"

namespace {

using ado::fault::Call;
using ado::fault::Kind;

const char *const kFixture = R"SQL(
CREATE TABLE T (ID int PRIMARY KEY, V varchar(10) COLLATE SQLSRV);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) INSERT INTO T SELECT i, 'v' || i FROM n;
CREATE VIEW V_T AS SELECT ID, V FROM T;
)SQL";

struct Caso {
    Kind kind;
    long native;
};
const Caso kCasos[] = {{Kind::IoErr, 11}, {Kind::LostLink, 11}, {Kind::Busy, 1222}, {Kind::Full, 1105}, {Kind::Corrupt, 824}};

class EngineFaults : public ::testing::Test {
protected:
    void SetUp() override { ado::fault::Reset(); }
    void TearDown() override { ado::fault::Reset(); }
};

} // namespace

TEST_F(EngineFaults, UnaLecturaQueFallaAMediasEsUnErrorNuncaMenosFilas)
{
    enginecase::Db db(kFixture);
    for (const Caso &c : kCasos) {
        // The 4th step: three rows read, then the failure.
        ado::fault::FailAt(Call::Step, 4, c.kind);
        QString texto;
        EXPECT_EQ(db.error(QStringLiteral("SELECT ID, V FROM T ORDER BY ID"), &texto), c.native) << ado::fault::Name(c.kind);
        EXPECT_TRUE(texto.contains(QFileInfo(db.path()).fileName()) || c.native == 1222) << texto.toStdString();
        // Once: the next read is whole.
        EXPECT_EQ(db.answer(QStringLiteral("SELECT COUNT(*) FROM (SELECT ID FROM V_T) x")), QStringLiteral("10"));
    }
    // For good: every read from then on fails.
    ado::fault::FailAt(Call::Step, 1, Kind::IoErr, true);
    EXPECT_EQ(db.error(QStringLiteral("SELECT ID FROM T")), 11);
    EXPECT_EQ(db.error(QStringLiteral("SELECT V FROM T")), 11);
    ado::fault::Reset();
    // A statement SQLite cannot compile fails the same way.
    ado::fault::FailAt(Call::Prepare, 1, Kind::Corrupt);
    EXPECT_EQ(db.error(QStringLiteral("SELECT ID FROM T")), 824);
    EXPECT_EQ(db.answer(QStringLiteral("SELECT MAX(ID) FROM T")), QStringLiteral("10"));
}

TEST_F(EngineFaults, UnaListaDeColumnasCortadaEsUnError)
{
    enginecase::Db db(kFixture);
    const QVariantList t = {QVariant(), QVariant(), QStringLiteral("T"), QVariant()};
    EXPECT_EQ(db.engine.openSchema(ado::adSchemaColumns, t).rows.size(), 2u);
    ado::fault::FailRowOf(QStringLiteral("pragma_table_info(?1, ?2)"), 2, Kind::Busy);
    EXPECT_THROW(db.engine.openSchema(ado::adSchemaColumns, t), ado::EngineFailure);
    // The schema read itself.
    ado::fault::FailAt(Call::Schema, 1, Kind::IoErr);
    EXPECT_THROW(db.engine.openSchema(ado::adSchemaTables, {}), ado::EngineFailure);
    EXPECT_EQ(db.engine.openSchema(ado::adSchemaColumns, t).rows.size(), 2u);
}

TEST_F(EngineFaults, UnCommitQueFallaGuardaOPierdeLaTransaccionComoSqlite)
{
    enginecase::Db db(kFixture);
    auto inserta = [&](int id) {
        db.engine.beginTrans();
        db.q(QStringLiteral("INSERT INTO T (ID, V) VALUES (%1, 'n')").arg(id));
    };
    // Busy: the transaction stays open, a second COMMIT stores it.
    inserta(11);
    ado::fault::FailAt(Call::Commit, 1, Kind::Busy);
    try {
        db.engine.commitTrans();
        ADD_FAILURE() << "the busy COMMIT succeeded";
    } catch (const ado::EngineFailure &f) {
        EXPECT_EQ(f.errors().front().nativeError, 1222);
    }
    EXPECT_EQ(db.engine.transactionLevel(), 1);
    db.engine.commitTrans();
    EXPECT_EQ(db.answer(QStringLiteral("SELECT COUNT(*) FROM T WHERE ID = 11")), QStringLiteral("1"));
    // An I/O error or a full disk: rolled back, nothing stored.
    for (const Caso &c : {kCasos[0], kCasos[3]}) {
        inserta(12);
        ado::fault::FailAt(Call::Commit, 1, c.kind);
        EXPECT_THROW(db.engine.commitTrans(), ado::EngineFailure);
        EXPECT_EQ(db.answer(QStringLiteral("SELECT COUNT(*) FROM T WHERE ID = 12")), QStringLiteral("0"));
        EXPECT_EQ(db.engine.transactionLevel(), 0);
    }
}
