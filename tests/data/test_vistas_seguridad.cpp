// Per-user security views and the "@Admin_" marker.
#include "data/VistasSeguridad.h"

#include <gtest/gtest.h>

using data::MapeaVistasSeguridad;
using data::OpcionesVistas;

namespace {

struct Caso {
    const char *sql;
    const char *mapeada;
};

const Caso kUsuario[] = {
    {"SELECT * FROM MA_CUENTAS WHERE CODIGO = '1'", "SELECT * FROM SS_MA_CUENTAS WHERE CODIGO = '1'"},
    // Every form a name takes: last in the text, bracketed, owner-qualified,
    // after "=", before ",", after a line break or tab, as a qualifier.
    {"SELECT * FROM MA_CUENTAS", "SELECT * FROM SS_MA_CUENTAS"},
    {"SELECT * FROM [MA_CUENTAS] A", "SELECT * FROM [SS_MA_CUENTAS] A"},
    {"SELECT * FROM dbo.ma_cuentas", "SELECT * FROM dbo.SS_MA_CUENTAS"},
    {"SELECT * FROM T WHERE X=MA_CUENTAS.CODIGO", "SELECT * FROM T WHERE X=SS_MA_CUENTAS.CODIGO"},
    {"SELECT * FROM MA_CUENTAS,V_TA_CAJAS", "SELECT * FROM SS_MA_CUENTAS,SS_V_TA_CAJAS"},
    {"SELECT *\r\nFROM\tMA_CUENTAS\r\nWHERE 1=1", "SELECT *\r\nFROM\tSS_MA_CUENTAS\r\nWHERE 1=1"},
    {"SELECT {MA_CUENTAS.CODIGO} FROM (MA_CUENTAS)", "SELECT {SS_MA_CUENTAS.CODIGO} FROM (SS_MA_CUENTAS)"},
    {"SELECT * FROM V_TA_DEPOSITO D, V_TA_FAMILIAS F, MV_ASIENTOS A, AC_CUENTASDIARIO X",
     "SELECT * FROM SS_V_TA_DEPOSITO D, SS_V_TA_FAMILIAS F, SS_MV_ASIENTOS A, SS_AC_CUENTASDIARIO X"},
    {"SELECT * FROM AC_CUENTASDIARIO_CCOSTO ", "SELECT * FROM SS_AC_CUENTAS_DIARIO_CCOSTO "},
    // Never inside a longer name, a literal or a comment; never twice.
    {"SELECT * FROM MA_CUENTAS_USUARIOS", "SELECT * FROM MA_CUENTAS_USUARIOS"},
    {"SELECT * FROM SS_MA_CUENTAS", "SELECT * FROM SS_MA_CUENTAS"},
    {"SELECT * FROM T WHERE A = ' MA_CUENTAS ' -- MA_CUENTAS", "SELECT * FROM T WHERE A = ' MA_CUENTAS ' -- MA_CUENTAS"},
    // Block comments nest; a closing bracket doubled stays inside the name.
    {"SELECT * FROM T /* a /* b */ MA_CUENTAS */ , MA_CUENTAS", "SELECT * FROM T /* a /* b */ MA_CUENTAS */ , SS_MA_CUENTAS"},
    {"SELECT * FROM [MA_CUENTAS]]X], [MA_CUENTAS]", "SELECT * FROM [MA_CUENTAS]]X], [SS_MA_CUENTAS]"},
    // The marker keeps its table and is removed.
    {"SELECT * FROM @Admin_V_TA_Cajas C", "SELECT * FROM V_TA_Cajas C"},
    // A marker anywhere keeps MA_CUENTAS unmapped in the whole statement,
    // also where the caller wrote the view name.
    {"SELECT * FROM MA_CUENTAS M JOIN @ADMIN_V_TA_CAJAS C ON 1=1 JOIN SS_MA_CUENTAS S ON 1=1 JOIN V_TA_CAJAS K",
     "SELECT * FROM MA_CUENTAS M JOIN V_TA_CAJAS C ON 1=1 JOIN MA_CUENTAS S ON 1=1 JOIN SS_V_TA_CAJAS K"},
    {"SELECT * FROM @admin_ma_cuentas", "SELECT * FROM ma_cuentas"},
};

} // namespace

TEST(VistasSeguridad, UnUsuarioComunLeeLasVistasEnCadaFormaDelNombre)
{
    OpcionesVistas op;
    op.confidencialidad = true;
    op.programa = QStringLiteral("maestro");
    for (const Caso &c : kUsuario)
        EXPECT_EQ(MapeaVistasSeguridad(QString::fromUtf8(c.sql), op), QString::fromUtf8(c.mapeada)) << c.sql;
}

TEST(VistasSeguridad, AdministradorConfidencialidadYProgramasExceptuados)
{
    const QString sql = QStringLiteral("SELECT * FROM MV_ASIENTOS A, MA_CUENTAS M, @Admin_V_TA_CAJAS C");
    OpcionesVistas admin;
    admin.esAdmin = true;
    EXPECT_EQ(MapeaVistasSeguridad(sql, admin), QStringLiteral("SELECT * FROM MV_ASIENTOS A, MA_CUENTAS M, V_TA_CAJAS C"));

    OpcionesVistas sinConfidencialidad;
    EXPECT_EQ(MapeaVistasSeguridad(sql, sinConfidencialidad),
              QStringLiteral("SELECT * FROM MV_ASIENTOS A, MA_CUENTAS M, V_TA_CAJAS C"));
    OpcionesVistas conConfidencialidad;
    conConfidencialidad.confidencialidad = true;
    EXPECT_EQ(MapeaVistasSeguridad(QStringLiteral("SELECT * FROM MV_ASIENTOS A, MA_CUENTAS M"), conConfidencialidad),
              QStringLiteral("SELECT * FROM SS_MV_ASIENTOS A, SS_MA_CUENTAS M"));

    OpcionesVistas stock;
    stock.programa = QStringLiteral("FichaStock");
    EXPECT_EQ(MapeaVistasSeguridad(QStringLiteral("SELECT * FROM V_TA_DEPOSITO, V_TA_FAMILIAS"), stock),
              QStringLiteral("SELECT * FROM V_TA_DEPOSITO, SS_V_TA_FAMILIAS"));
    OpcionesVistas traspasos;
    traspasos.programa = QStringLiteral("TRANSFERENCIAS");
    EXPECT_EQ(MapeaVistasSeguridad(QStringLiteral("SELECT * FROM V_TA_DEPOSITO, V_TA_FAMILIAS"), traspasos),
              QStringLiteral("SELECT * FROM SS_V_TA_DEPOSITO, V_TA_FAMILIAS"));
}

// The marker goes only where it opens an object name: text data that holds
// the same letters (literals, comments, longer names) reaches the database
// as written.
TEST(VistasSeguridad, ElMarcadorSoloSeQuitaDeNombres)
{
    const Caso casos[] = {
        {"SELECT * FROM @Admin_V_TA_Cajas C", "SELECT * FROM V_TA_Cajas C"},
        {"SELECT * FROM [@ADMIN_MA_CUENTAS], dbo.@admin_V_TA_CAJAS", "SELECT * FROM [MA_CUENTAS], dbo.V_TA_CAJAS"},
        {"UPDATE T SET MAIL = 'correo@admin_ventas.com'", "UPDATE T SET MAIL = 'correo@admin_ventas.com'"},
        {"INSERT INTO T VALUES (N'LIMPIADOR @ADMIN_X 1L')", "INSERT INTO T VALUES (N'LIMPIADOR @ADMIN_X 1L')"},
        {"SELECT 1 -- @Admin_X\r\nFROM @Admin_T /* @admin_y */",
         "SELECT 1 -- @Admin_X\r\nFROM T /* @admin_y */"},
        {"SELECT [a@Admin_b] FROM T", "SELECT [a@Admin_b] FROM T"},
        {"SELECT @Admin_ FROM T", "SELECT @Admin_ FROM T"},
    };
    for (const Caso &c : casos) {
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(data::QuitaMarcasAdmin(sql), QString::fromUtf8(c.mapeada)) << c.sql;
        OpcionesVistas admin;
        admin.esAdmin = true;
        EXPECT_EQ(MapeaVistasSeguridad(sql, admin), QString::fromUtf8(c.mapeada)) << c.sql;
    }
    // A marker inside a literal does not count as a marker of the statement.
    EXPECT_FALSE(data::TieneMarcaAdmin(QStringLiteral("SELECT * FROM MA_CUENTAS WHERE A = '@Admin_X'")));
    OpcionesVistas op;
    op.confidencialidad = true;
    EXPECT_EQ(MapeaVistasSeguridad(QStringLiteral("SELECT * FROM MA_CUENTAS WHERE A = '@Admin_X'"), op),
              QStringLiteral("SELECT * FROM SS_MA_CUENTAS WHERE A = '@Admin_X'"));
}
