// Statements the program sends, with their own spacing, hints, TOP and
// right-aligned codes, run through the object model on a fresh demo
// database: each gives the rows or the effect SQL Server gives.
#include "demo/DemoDatabases.h"
#include "platform/ado/Connection.h"
#include "platform/ado/EngineFactory.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

#include <memory>

using namespace ado;

namespace {

const QString kCode5 = QStringLiteral("                        5");

class ProgramCorpus : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home = std::make_unique<testenv::TempHome>();
        CreateDemoDatabases(home->file(QStringLiteral("data")), DemoOptions());
        EngineSettings s;
        s.sqliteDataDir = home->file(QStringLiteral("data"));
        SetEngineSettings(s);
    }
    static void TearDownTestSuite()
    {
        SetEngineSettings(EngineSettings());
        home.reset();
    }
    void SetUp() override
    {
        cn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=local;Database=%1;UId=u;Pwd=p;")
                    .arg(QString::fromLatin1(kDemoMainDatabase)));
    }
    QVariant scalar(const QString &sql)
    {
        Recordset rs = cn.Execute(sql);
        return rs.Eof() ? QVariant() : rs.Fields(0).Value();
    }
    long long rowCount(const QString &sql)
    {
        Recordset rs = cn.Execute(sql);
        long long n = 0;
        for (; !rs.Eof(); rs.MoveNext())
            ++n;
        return n;
    }
    static std::unique_ptr<testenv::TempHome> home;
    Connection cn;
};
std::unique_ptr<testenv::TempHome> ProgramCorpus::home;

struct Lectura {
    const char *sql;
    long rows;          // rows SQL Server returns
    const char *field;  // a field of the first row, or nullptr
    const char *value;  // its value as text
};

} // namespace

TEST_F(ProgramCorpus, ReadsGiveSqlServersRows)
{
    const Lectura cases[] = {
        // login and the user's tasks
        {"SELECT * FROM TA_USUARIOS WHERE NOMBRE = 'admin'", 1, "NOMBRE", "ADMIN"},
        {"SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave, TA_MENU.Nombre FROM TA_TAREAS with(nolock) "
         "INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave WHERE (TA_TAREAS.USUARIO = 'ADMIN') AND "
         "(TA_MENU.Proceso LIKE '%maestro_articulos%')",
         1, "Nombre", "Maestro de articulos"},
        {"SELECT VALOR, valoraux FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = 'rutaimagenes'", 1, "VALOR",
         "Imagenes\\ImagenesWeb\\"},
        // exchange rates by date, in both literal forms the program writes
        {"select * from ta_cotizacion  with(nolock)  where fecha_hora = '2024-07-01 00:00:00'", 1, "moneda2", "910"},
        {"select * from ta_cotizacion  with(nolock)  where fecha_hora = '20240701 00:00:00'", 1, "moneda2", "910"},
        {"select top 1 * from ta_cotizacion  with(nolock)  where fecha_hora < '20250101 00:00:00' order by fecha_hora desc",
         1, "moneda2", "910"},
        {"select top 1 * from ta_cotizacion  with(nolock)  where fecha_hora < '2025-01-02 12:00:00' order by fecha_hora "
         "desc",
         1, "moneda2", "1030"},
        {"select  top 1 * from AUX_ERR  with(nolock) ", 0, nullptr, nullptr},
        // one article, by its right-aligned code or trimmed
        {"SELECT * FROM V_MA_ARTICULOS  with(nolock)  WHERE IDARTICULO = '                        5'", 1, "Descripcion",
         "ACEITE DE OLIVA LA CAMPIÑA 500 ML"},
        {"SELECT TOP 1  * FROM V_MA_ARTICULOS with(nolock)  WHERE LTRIM(RTRIM(IDARTICULO)) ='5'", 1, "IdArticulo",
         "                        5"},
        {"SELECT *, IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE 1 = 0", 0, nullptr, nullptr},
        {"SELECT *, IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE CodigoArtProveedor = '                 1-000005' AND "
         "CuentaProveedor = '2001'",
         1, "UDBASE", "  UD"},
        {"SELECT IDARTICULO, IDARTICULOPROVEEDOR, idunidad AS UdBase FROM V_MA_PRECIOS WHERE IDARTICULOPROVEEDOR = "
         "'                 1-000005' AND IDLISTA = '  11' AND TIPOLISTA = 'C'",
         1, "IDARTICULO", "                        5"},
        {"SELECT * FROM V_MA_PRECIOS WHERE IDLISTA='   1' AND IDARTICULO='                        5'", 1, "PRECIO1",
         "14150.43"},
        {"SELECT V_MA_Precios.IdLista, V_MA_Precios.IdArticulo, V_MA_Precios.DESCRIPCIONARTICULO, V_MA_Precios.IdUnidad, "
         "V_TA_Rubros.Descripcion AS Rubro, V_MA_ARTICULOS.IMPUESTOS, V_MA_ARTICULOS.TasaIVA, "
         "V_MA_Precios.CUENTAPROVEEDOR, V_MA_ARTICULOS.EXENTO, V_MA_ARTICULOS.TalleDefault, TA_MONEDAS.DESCRIPCION AS "
         "Moneda FROM dbo.V_MA_Precios LEFT OUTER JOIN dbo.V_MA_ARTICULOS ON V_MA_ARTICULOS.IDARTICULO = "
         "V_MA_Precios.IdArticulo LEFT OUTER JOIN dbo.TA_MONEDAS ON TA_MONEDAS.CODIGO = V_MA_ARTICULOS.Moneda LEFT OUTER "
         "JOIN dbo.V_TA_Rubros ON V_MA_Precios.RUBRO = V_TA_Rubros.IdRubro WHERE V_MA_Precios.IdArticulo = "
         "'                        5' AND V_MA_Precios.IdLista = '   1'",
         1, "Moneda", "PESOS"},
        {"SELECT IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE FROM S_TA_EQUIV WHERE (IDARTICULO <> '                        5' AND "
         "IDUNIDAD='  UD' AND PARATODOS=1) OR (IDARTICULO <> '                        5' AND IDUNIDAD_EQUIV='  UD' AND "
         "PARATODOS=1) GROUP BY IDUNIDAD,IDUNIDAD_EQUIV,COEFICIENTE",
         1, "IDUNIDAD", " DOC"},
        // lookup windows
        {"SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  WHERE SUSPENDIDO = 0 ORDER BY "
         "DESCRIPCION",
         1000, "DESCRIPCION", "ACEITE DE GIRASOL DON ALFREDO 1,5 LT"},
        {"SELECT TOP 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock)  WHERE Dada_De_Baja = 0 ORDER BY "
         "RAZON_SOCIAL",
         8, "RAZON_SOCIAL", "BEBIDAS DEL SUR S.A."},
        {"SELECT TOP 250 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES  with(nolock)  WHERE Dada_De_Baja = 0 ORDER BY "
         "RAZON_SOCIAL",
         4, nullptr, nullptr},
        {"SELECT top 1000 VT_MA_ARTICULOS.DESCRIPCION,VT_MA_ARTICULOS.IDARTICULO FROM VT_MA_ARTICULOS with(nolock)  WHERE "
         "VT_MA_ARTICULOS.DESCRIPCION LIKE 'aceite de oliva%' ",
         31, nullptr, nullptr},
        {"SELECT top 1000 STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,Deposito FROM STK_MA_ARTICULOS "
         "with(nolock)  WHERE STK_MA_ARTICULOS.DESCRIPCION LIKE 'agua%' ",
         163, nullptr, nullptr},
        {"SELECT top 250 VT_MA_ARTICULOS.DESCRIPCION,VT_MA_ARTICULOS.IDARTICULO,V_MA_PRECIOS.PRECIO1,RutaImagen FROM "
         "VT_MA_ARTICULOS with(nolock)  LEFT OUTER JOIN V_MA_Precios ON VT_MA_ARTICULOS.IdArticulo = "
         "V_MA_Precios.IdArticulo  WHERE VT_MA_ARTICULOS.DESCRIPCION LIKE '%leche%'  AND V_MA_Precios.IdLista = '   2'",
         55, nullptr, nullptr},
        {"SELECT IDFAMILIA,DESCRIPCION FROM V_TA_FAMILIAS ORDER BY IDFAMILIA", 35, nullptr, nullptr},
        {"SELECT * FROM V_MA_PRECIOSCAB WHERE TIPOLISTA ='V'", 4, nullptr, nullptr},
        // the grid's paging and counting
        {"SELECT IDARTICULO, ID FROM (SELECT TOP 10 * FROM V_MA_ARTICULOS WHERE ID NOT IN (SELECT TOP 10 ID FROM "
         "V_MA_ARTICULOS ORDER BY [ID]) ORDER BY [ID]) AS Paginacion ORDER BY [ID]",
         10, "ID", "11"},
        {"SELECT COUNT(*) FROM (SELECT IdRubro, COUNT(*) AS N FROM V_MA_ARTICULOS GROUP BY IdRubro) Cuenta", 1, "",
         "12"},
        // next codes and accounts
        {"SELECT MAX(IdArticulo) AS MAYOR FROM MA_ARTICULOS", 1, "MAYOR", "                     2000"},
        {"SELECT MIN(IdArticulo) AS MENOR FROM MA_ARTICULOS WHERE IdRubro = '   5'", 1, "MENOR",
         "                        3"},
        {"SELECT * FROM TA_USUARIOS WHERE NOMBRE = 'vendedor' AND (SISTEMA = 'kt412vx' OR SISTEMA = 'PRALEX')", 1,
         "Administrador", "0"},
        {"SELECT * FROM TA_CONFIGURACION with(nolock)  WHERE CLAVE = 'NOM_PCLASE2'", 1, "Valor", "Precio2"},
        {"SELECT * FROM MA_CUENTAS with(nolock) WHERE CodigoOpcional = 'p-alm'", 1, "Codigo", "2001"},
        {"SELECT * FROM SS_MA_CUENTAS with(nolock) WHERE Codigo = '2002'", 1, "DESCRIPCION", "LACTEOS DEL VALLE S.R.L."},
        {"SELECT MAX(IdArticulo) AS MAYOR FROM MA_ARTICULOS WHERE IdArticulo < '                      100'", 1, "MAYOR",
         "                       99"},
        {"SELECT * FROM MA_CUENTAS with(nolock) WHERE Codigo = '2001'", 1, "DESCRIPCION",
         "DISTRIBUIDORA EL ALMACEN S.A."},
    };
    for (const Lectura &c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        try {
            Recordset rs;
            rs.Open(sql, cn, adOpenStatic, adLockReadOnly);
            long n = 0;
            QVariant first;
            for (; !rs.Eof(); rs.MoveNext(), ++n)
                if (n == 0 && c.field)
                    first = *c.field ? rs.Fields(QString::fromLatin1(c.field)).Value() : rs.Fields(0).Value();
            EXPECT_EQ(n, c.rows) << c.sql;
            if (c.field) {
                EXPECT_EQ(first.toString(), QString::fromUtf8(c.value)) << c.sql;
            }
        } catch (const std::exception &e) {
            ADD_FAILURE() << c.sql << ": " << e.what();
        }
    }
    // the clock the program reads
    EXPECT_TRUE(scalar(QStringLiteral("select  getDate() as fecha")).toDateTime().isValid());
}

struct Efecto {
    const char *sql;
    long affected;      // records SQL Server reports
    const char *check;  // a query whose rows show the effect
    long long expected;
};

TEST_F(ProgramCorpus, WritesHaveSqlServersEffects)
{
    const Efecto cases[] = {
        {"INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) values('2024-05-01 10:30:00',"
         "'                        5','ACEITE DE OLIVA','ADMIN')",
         1, "SELECT * FROM MV_FALTANTES WHERE IdArticulo = '                        5' AND Usuario = 'ADMIN'", 1},
        {"update v_ma_articulos set suspendido = 1 where idarticulo = '                        7'", 1,
         "SELECT * FROM MA_ARTICULOS WHERE IdArticulo = '                        7' AND Suspendido = 1", 1},
        {"UPDATE V_MA_ARTICULOS SET Descripcion = 'ACEITE EXTRA',Moneda = '   1',DESDETRIGGER = '0'  Where IdArticulo = "
         "'                        6'",
         1, "SELECT * FROM MA_ARTICULOS WHERE IdArticulo = '                        6' AND Descripcion = "
            "'ACEITE EXTRA'",
         1},
        {"UPDATE V_MA_PRECIOS SET PRECIO2 = 175.5,IDMONEDA = '   2'  Where IdArticulo = '                        5' AND "
         "IDLISTA = '   2'",
         1, "SELECT * FROM MA_PRECIOS WHERE IDARTICULO = '                        5' AND IDLISTA = '   2' AND "
            "PRECIO2 = 175.5 AND IDMONEDA = '   2'",
         1},
        {"delete s_ta_equiv where idarticulo = '                        5' and idunidad = '  CJ' and IDUNIDAD_EQUIV = "
         "'  UD'",
         1, "SELECT * FROM S_TA_EQUIV WHERE IDARTICULO = '                        5'", 0},
        {"INSERT INTO TA_CONFIG_FORM (FORMULARIO, USUARIO, TIPOOBJETO, NOMBRE, PROPIEDAD, DATAFIELD, VALOR) VALUES "
         "('FrmEditArt', 'ADMIN', 'QVDBGRID', '@QVDBGRID', 'CAMPOSSEL', 'QVDBGRID', 'IDARTICULO;DESCRIPCION')",
         1, "SELECT * FROM TA_CONFIG_FORM with(nolock) WHERE FORMULARIO = 'FrmEditArt' AND USUARIO = 'admin' AND "
            "TIPOOBJETO = 'QVDBGRID' AND NOMBRE = '@QVDBGRID' AND DATAFIELD = 'QVDBGRID' AND PROPIEDAD = 'CAMPOSSEL' "
            "ORDER BY id",
         1},
        {"DELETE FROM TA_CONFIG_FORM WHERE FORMULARIO = 'FrmEditArt' AND USUARIO = 'ADMIN'", 1,
         "SELECT * FROM TA_CONFIG_FORM WHERE FORMULARIO = 'FrmEditArt'", 0},
        {"IF NOT EXISTS (SELECT * FROM TA_CONFIGURACION WHERE Clave = 'NUEVA') INSERT INTO TA_CONFIGURACION (Grupo, "
         "Clave, Valor) VALUES ('DATOS', 'NUEVA', 'si')",
         1, "SELECT * FROM TA_CONFIGURACION WHERE Clave = 'nueva'", 1},
        // a new article: its row, its unit equivalences (bit given as text) and its general list row
        {"INSERT INTO V_MA_ARTICULOS (IdArticulo,descripcion,PRECIO1,IdUnidad,IdRubro,TalleDefault,Moneda,DESDETRIGGER) "
         "VALUES ('                     9001','ARTICULO NUEVO',150.5,'  UD','   1','','   1','0')",
         1, "SELECT * FROM MA_ARTICULOS WHERE IdArticulo = '                     9001' AND PRECIO1 = 150.5", 1},
        {"delete s_ta_equiv where idarticulo = '                     9001' and idunidad = '  UD' and IDUNIDAD_EQUIV = "
         "'  CJ'",
         0, "SELECT * FROM S_TA_EQUIV WHERE IDARTICULO = '                     9001'", 0},
        {"INSERT INTO S_TA_EQUIV (IdArticulo,IdUnidad,IDUNIDAD_EQUIV,Coeficiente,PARATODOS) VALUES "
         "('                     9001','  UD','  CJ',12,'1')",
         1, "SELECT * FROM S_TA_EQUIV WHERE IDARTICULO = '                     9001' AND PARATODOS = 1", 1},
        {"INSERT INTO V_MA_PRECIOS (IDLISTA,NOMBRE,IDARTICULO,COSTO,PRECIO1,IDMONEDA,TIPOLISTA,DESCRIPCIONARTICULO,RUBRO,"
         "Idunidad) VALUES ('   1','Lista General','                     9001',100,150.5,'   1','V','ARTICULO NUEVO',"
         "'   1','  UD')",
         1, "SELECT * FROM V_MA_PRECIOS WHERE IDARTICULO = '                     9001' AND IDLISTA = '   1' AND "
            "PRECIO1 = 150.5",
         1},
        // the status bar's till, as the security mapping sends it for an administrator
        {"INSERT INTO V_TA_Cajas (IDCAJAS,DESCRIPCION) VALUES ('   7','CAJA 7')", 1,
         "SELECT * FROM SS_V_TA_CAJAS WHERE IdCajas = '   7' AND Descripcion = 'caja 7'", 1},
        // the same again finds the row and inserts nothing
        {"IF NOT EXISTS (SELECT * FROM TA_CONFIGURACION WHERE Clave = 'NUEVA') INSERT INTO TA_CONFIGURACION (Grupo, "
         "Clave, Valor) VALUES ('DATOS', 'NUEVA', 'si')",
         -1, "SELECT * FROM TA_CONFIGURACION WHERE Clave = 'nueva'", 1},
    };
    for (const Efecto &c : cases) {
        try {
            long affected = -2;
            cn.Execute(QString::fromUtf8(c.sql), &affected, long(adCmdText) | long(adExecuteNoRecords));
            if (c.affected >= 0) {
                EXPECT_EQ(affected, c.affected) << c.sql;
            }
            EXPECT_EQ(rowCount(QString::fromUtf8(c.check)), c.expected) << c.sql;
        } catch (const std::exception &e) {
            ADD_FAILURE() << c.sql << ": " << e.what();
        }
    }
}

// A suite of its own: a fresh demo, untouched by the writes above.
class PriceSheet : public ProgramCorpus {};

// The main window's price sheet: its views made by the program's own script
// (batches ended by GO lines), then read as the window reads them.
TEST_F(PriceSheet, ScriptMakesTheViewsTheWindowReads)
{
    for (const char *name : {"VT_PLANILLA_PRECIOS.sql", "VT_PLANILLA_PRECIOS_RESUMIDO.sql"}) {
        QFile f(testenv::TempHome::sourceDir() + QStringLiteral("/sql/scripts/") + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        QStringList batch;
        auto run = [&] {
            const QString sql = batch.join(QLatin1Char('\n'));
            batch.clear();
            if (!sql.trimmed().isEmpty()) {
                ASSERT_NO_THROW(cn.Execute(sql)) << name << ": " << sql.toStdString();
            }
        };
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            if (line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0)
                run();
            else
                batch << line;
        }
        run();
    }
    struct Hoja {
        const char *sql;
        long rows;
        double precio5;  // the price of article 5 on the sheet
    } cases[] = {
        {" SELECT TOP 2000 ID, IDARTICULO,DESCRIPCION,IDUNIDAD, RUBRO, MARCA,   PRECIO1, IDLISTA, DESTINO  FROM "
         "VT_PLANILLA_PRECIOS_RESUMIDO WHERE IDLISTA='   1' ",
         1980, 14150.43},
        {" SELECT TOP 2000 ID, IDARTICULO,DESCRIPCION,IDUNIDAD, RUBRO, MARCA,   PRECIO2, IDLISTA, DESTINO  FROM "
         "VT_PLANILLA_PRECIOS_RESUMIDO WHERE IDLISTA='   2' ",
         1388, 10825.08},
        {"SELECT TOP 2000 ID, IDARTICULO,DESCRIPCION, IDUNIDAD, RUBRO , MARCA,  PRECIO1, IDLISTA, DESTINO FROM "
         "VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA ",
         1980, -1},
    };
    for (const Hoja &c : cases) {
        Recordset rs;
        ASSERT_NO_THROW(rs.Open(QString::fromLatin1(c.sql), cn, adOpenStatic, adLockReadOnly)) << c.sql;
        long n = 0;
        QSet<qlonglong> ids;
        QVariant precio5;
        for (; !rs.Eof(); rs.MoveNext(), ++n) {
            ids.insert(rs.Fields(QStringLiteral("ID")).Value().toLongLong());
            if (rs.Fields(QStringLiteral("IDARTICULO")).Value().toString() == kCode5)
                precio5 = rs.Fields(6).Value();
        }
        EXPECT_EQ(n, c.rows) << c.sql;
        EXPECT_EQ(ids.size(), n) << c.sql;
        if (c.precio5 >= 0) {
            EXPECT_DOUBLE_EQ(precio5.toDouble(), c.precio5) << c.sql;
        } else {
            EXPECT_TRUE(precio5.isValid()) << c.sql;
        }
    }
}
