// Every character expression compares under the database collation, as on
// SQL Server: case-insensitive, accent-sensitive, trailing blanks ignored,
// whatever functions the operands go through.
#include "tests/platform/engine/EngineCases.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE TA_USUARIOS (ID INTEGER PRIMARY KEY, nombre varchar(20) COLLATE SQLSRV);
CREATE TABLE TA_RUBROS (IdRubro char(4) COLLATE SQLSRV PRIMARY KEY, Descripcion char(25) COLLATE SQLSRV);
CREATE TABLE W (ID INTEGER PRIMARY KEY, t varchar(10) COLLATE SQLSRV);
INSERT INTO TA_USUARIOS (nombre) VALUES ('ANA'), ('Bea '), ('carlos'), ('Ángel');
INSERT INTO TA_RUBROS VALUES ('   1', '  Bebidas'), ('   2', 'Almacén');
INSERT INTO W (t) VALUES ('abc'), ('ABC'), ('abc  '), ('Abd');
)SQL";

class CollationOfExpressions : public enginecases::EngineOnFixture {
protected:
    void SetUp() override { open(kFixture); }
};

TEST_F(CollationOfExpressions, ComparisonsOfExpressions)
{
    expectAnswers({
        {"SELECT ID FROM TA_USUARIOS WHERE RTRIM(nombre) = 'ana'", "1"},
        {"SELECT ID FROM TA_USUARIOS WHERE UPPER(nombre) = 'a' OR UPPER(nombre) = 'ana'", "1"},
        {"SELECT ID FROM TA_USUARIOS WHERE SUBSTRING(nombre, 1, 1) = 'a'", "1"},
        {"SELECT IdRubro FROM TA_RUBROS WHERE LTRIM(Descripcion) = 'BEBIDAS '", "   1"},
        {"SELECT COUNT(*) FROM TA_USUARIOS WHERE LOWER(nombre) <> 'ANA'", "3"},
        {"SELECT COUNT(*) FROM TA_USUARIOS WHERE RTRIM(nombre) < 'b'", "2"},
        {"SELECT COUNT(*) FROM TA_USUARIOS WHERE LTRIM(nombre) >= 'BEA'", "2"},
        {"SELECT ID FROM TA_USUARIOS WHERE UPPER(nombre) IN ('ana', 'Carlos') ORDER BY ID", "1;3"},
        {"SELECT ID FROM TA_USUARIOS WHERE LOWER(nombre) NOT IN ('ANA', 'CARLOS', 'BEA') ORDER BY ID", "4"},
        {"SELECT ID FROM TA_USUARIOS WHERE RTRIM(nombre) LIKE 'an%'", "1"},
        {"SELECT COUNT(*) FROM TA_USUARIOS WHERE LTRIM(nombre) BETWEEN 'a' AND 'AZZ'", "2"},
        {"SELECT CASE RTRIM(nombre) WHEN 'ana' THEN 1 ELSE 0 END FROM TA_USUARIOS ORDER BY ID", "1;0;0;0"},
        {"SELECT SUM(CASE WHEN LOWER(nombre) = 'CARLOS' THEN 1 ELSE 0 END) FROM TA_USUARIOS", "1"},
        {"SELECT COUNT(*) FROM TA_USUARIOS WHERE nombre + '' = 'bea'", "1"},
        {"SELECT COUNT(*) FROM TA_USUARIOS WHERE 'ANGEL' = RTRIM(nombre)", "0"},  // accents count
        // row values (the grid's reads from a row): each item under its own column's collation
        {"SELECT COUNT(*) FROM W WHERE (t, ID) > ('ABC', 1)", "3"},
        {"SELECT ID FROM W WHERE (t, ID) <= ((SELECT t FROM W WHERE ID = 3), 2) ORDER BY ID", "1;2"},
    });
}

TEST_F(CollationOfExpressions, OrderGroupDistinctMinMaxAndDerivedColumns)
{
    expectAnswers({
        {"SELECT RTRIM(nombre) FROM TA_USUARIOS ORDER BY RTRIM(nombre)", "ANA;Ángel;Bea;carlos"},
        {"SELECT RTRIM(nombre) AS n FROM TA_USUARIOS ORDER BY n DESC", "carlos;Bea;Ángel;ANA"},
        {"SELECT COUNT(*) FROM W GROUP BY LTRIM(t) ORDER BY 1", "1;3"},
        {"SELECT COUNT(*) FROM (SELECT DISTINCT LTRIM(t) AS v FROM W) x", "2"},
        {"SELECT COUNT(*) FROM (SELECT RTRIM(t) AS v FROM W UNION SELECT 'ABD') x", "2"},
        {"SELECT MAX(LTRIM(t)) FROM W", "Abd"},
        {"SELECT MAX(RTRIM(nombre)) FROM TA_USUARIOS", "carlos"},
        {"SELECT MIN(UPPER(nombre)) FROM TA_USUARIOS WHERE ID > 1", "ÁNGEL"},
        {"SELECT COUNT(DISTINCT UPPER(t)) FROM W", "2"},
        {"SELECT COUNT(*) FROM (SELECT RTRIM(nombre) AS n FROM TA_USUARIOS) x WHERE n = 'ana'", "1"},
        {"SELECT LTRIM(t) AS v FROM W GROUP BY LTRIM(t) HAVING LTRIM(t) = 'ABD'", "Abd"},
        {"CREATE VIEW V_U AS SELECT ID, UPPER(nombre) AS n FROM TA_USUARIOS", "-1 rows"},
        {"SELECT ID FROM V_U WHERE n = 'carlos'", "3"},
    });
}

} // namespace
