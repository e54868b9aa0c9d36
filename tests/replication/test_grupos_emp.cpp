// The replication targets: the company-group filter, the key columns of a
// table, a target's column list and the replication connection.
#include "tests/support/EntornoReplicacion.h"

#include "replication/ConexionRemota.h"
#include "replication/ModGruposEmp.h"

using namespace entorno;

// The result always has eight key slots, filled from the front and blank after the last key.
// Specific names win over prefixes: MA_ARTICULOS has its own pair while MA_OTRA falls back to the
// MA_ rule and gets Codigo. Names that match no rule, such as MV_OTRO or V_TA_NOEXISTE, get eight
// blanks.
TEST(CamposClaveTabla, ClavesPorNombreReglaYPrefijo)
{
    struct Caso {
        const char *tabla;
        QStringList claves;
    };
    // The V_TA_ names are recognised one by one and their key is formed as ID plus the rest of the
    // name, sometimes without its final S: V_TA_BANCOS gives IDBANCO but V_TA_Cajas gives IDCajas.
    // Brackets count as part of the name, so [MA_CAJAS] matches as written while [MA_OTRA] misses
    // the MA_ prefix and has no keys.
    const Caso casos[] = {
        {"@ADMIN_MV_ASIENTOS",
         {"CUENTA", "SECUENCIA", "TC", "SUCURSAL", "NUMERO", "LETRA", "[NUMERO ASIENTO]", "MES_OPERATIVO"}},
        {"V_MA_ARTICULOS", {"IDARTICULO"}},
        {"v_ma_articulos", {"IDarticulo"}},           // formed in the caller's letter case
        {"V_TA_BANCOS", {"IDBANCO"}},
        {"V_TA_Tareas", {"IDTarea"}},
        {"P_TA_Areas", {"IDAreas"}},                  // its final S is kept
        {"P_TA_TITULOs", {"IDTITULO"}},
        {"MA_ARTICULOS", {"IDARTICULO", "DESCRIPCION"}},
        {"V_TA_Cajas", {"IDCajas"}},
        {"V_TA_TipoArticulo", {"IDTIPO"}},
        {"TA_CONFIGURACION", {"Clave"}},
        {"ta_estados", {"CODIGO"}},                   // prefix TA_
        {"MA_CUENTASADIC", {"CODIGO"}},               // ma_cue
        {"MA_PROVEEDORES", {"Codigo", "Razon_Social"}},
        {"MA_CLIENTESX", {"Codigo", "Codigo_sucursal"}},
        {"MA_CONTRATOS", {"id"}},
        {"MA_OTRA", {"Codigo"}},
        {"[MA_CAJAS]", {"Codigo", "nombre"}},
        {"[MA_OTRA]", {}},
        {"MV_PROYECTOS", {"ID", "ASUNTO"}},
        {"MV_AGENDA", {"ID"}},
        {"MV_OTRO", {}},
        {"V_TA_NOEXISTE", {}},
    };
    for (const Caso &c : casos) {
        const ClavesTabla k = CamposClaveTabla(QString::fromLatin1(c.tabla));
        QStringList obtenidas;
        for (const QString &x : k.Clave)
            obtenidas << x;
        QStringList esperadas = c.claves;
        // Pads the expected list to the eight slots; the first row already fills them all. The
        // comparison is case-sensitive and ordered, so the exact spelling of each key matters.
        while (esperadas.size() < 8)
            esperadas << QString();
        EXPECT_EQ(obtenidas, esperadas) << c.tabla;
    }
}

class GruposEmp : public Entorno {};

// Only the value 0 in GRP_DESHABILITADO lets a table through; missing, empty or 1 refuses even a
// listed one. Then the name must appear in the list followed by a bar, in any letter case and
// without its @ADMIN_ prefix. Some tables do not need listing: ma_contactos_cuentas and
// MA_CUENTAS_SERVICIOS pass with an empty list, V_MV_STATUS once the list has something in it.
TEST_F(GruposEmp, ReplicaTablaGrupoSegunLosAjustes)
{
    struct Caso {
        const char *deshabilitado; // nullptr: the key is missing
        const char *tablas;        // auxiliary value of GRP_Tablas
        const char *checks;
        const char *parametro;
        const char *tabla;
        bool esperado;
    };
    // For MA_CUENTAS the third character of checks is weighed against parametro. With parametro 1
    // the table passes only if that character is 0: 110 passes, 011 and the short 0 do not. With
    // parametro empty only a 0 there holds it back: 110 is refused, 011 and the short 0 pass.
    const Caso casos[] = {
        {nullptr, "|V_MA_ARTICULOS|", "", "", "V_MA_ARTICULOS", false},
        {"", "|V_MA_ARTICULOS|", "", "", "V_MA_ARTICULOS", false},
        {"1", "|ma_contactos_cuentas|", "", "", "ma_contactos_cuentas", false},
        {"0", "", "", "", "ma_contactos_cuentas", true},
        {"0", "", "", "", "MA_CUENTAS_SERVICIOS", true},
        {"0", "", "", "", "V_MV_STATUS", false},
        {"0", "|X|", "", "", "V_MV_STATUS", true},
        {"0", "|X|", "", "", "V_MV_CPTEINSUMOS", true},
        {"0", "V_MA_ARTICULOS", "", "", "V_MA_ARTICULOS", false},   // no bar after the name
        {"0", "V_MA_ARTICULOS|", "", "", "v_ma_articulos", true},
        {"0", "|X|v_ma_articulos|", "", "", "@ADMIN_V_MA_ARTICULOS", true},
        {"0", "|MA_CUENTAS|", "011", "1", "MA_CUENTAS", false},
        {"0", "|MA_CUENTAS|", "011", "", "MA_CUENTAS", true},
        {"0", "|MA_CUENTAS|", "110", "1", "MA_CUENTAS", true},
        {"0", "|MA_CUENTAS|", "110", "", "MA_CUENTAS", false},
        {"0", "|MA_CUENTAS|", "0", "1", "MA_CUENTAS", false},
        {"0", "|MA_CUENTAS|", "0", "", "MA_CUENTAS", true},        // no third character: no veto
        {"0", "|V_MA_ARTICULOS|", "000", "1", "V_MA_ARTICULOS", true}, // the veto is for accounts only
        {"0", "|X|", "111", "", "MA_CUENTAS", false},              // it never adds a table
    };
    for (const Caso &c : casos) {
        // Clears the previous row's settings. Without this the nullptr rows would not really test
        // a missing key.
        Ejecuta(QStringLiteral("PRINCIPAL"), QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE Clave LIKE 'GRP%'"));
        if (c.deshabilitado)
            Cfg(QStringLiteral("GRP_DESHABILITADO"), QString::fromLatin1(c.deshabilitado));
        // The table list goes in the auxiliary value; the main value of this setting stays empty.
        Cfg(QStringLiteral("GRP_TABLAS"), QString(), QString::fromLatin1(c.tablas));
        Cfg(QStringLiteral("GRP_CHECKS"), QString::fromLatin1(c.checks));
        // A global, so it is set in every row, blank included, or the previous row's value would
        // carry over.
        gParametroAdicional = QString::fromLatin1(c.parametro);
        EXPECT_EQ(ReplicaTablaGrupo(QString::fromLatin1(c.tabla)), c.esperado)
            << c.tabla << " tablas=" << c.tablas << " checks=" << c.checks << " param=" << c.parametro;
    }
}

// Columns come back joined by commas, bracketed when the flag is true, and tipos receives their
// ADO type codes in the same order. The text arguments after the connection name columns to leave
// out.
TEST_F(GruposEmp, VerificaCamposListaLasColumnasDeLaConexion)
{
    Ejecuta(QStringLiteral("PRINCIPAL"), QStringLiteral("CREATE TABLE DOS (A int, B varchar(5))"));
    Ejecuta(QStringLiteral("PRINCIPAL"), QStringLiteral("CREATE TABLE SOLO_EXCLUIDAS (ID int, Imagen image)"));
    QString tipos;
    EXPECT_EQ(VerificaCampos(QStringLiteral("DOS"), *gConexion, QString(), QString(), QString(), QString(), true, tipos),
              QStringLiteral("[A],[B]"));
    // ADO's codes: 3 is adInteger for A and 200 is adVarChar for B.
    EXPECT_EQ(tipos, QStringLiteral("3,200"));
    // Table and excluded column are matched in any letter case: dos finds DOS and a removes A. Its
    // type goes too, so the two lists stay aligned.
    EXPECT_EQ(VerificaCampos(QStringLiteral("dos"), *gConexion, QString(), QString(), QStringLiteral("a"), QString(),
                             false, tipos),
              QStringLiteral("B"));
    EXPECT_EQ(tipos, QStringLiteral("200"));
    // A missing table is not an error: the list is empty and tipos, which still held 200 from the
    // call before, is cleared.
    EXPECT_EQ(VerificaCampos(QStringLiteral("NO_EXISTE"), *gConexion, QString(), QString(), QString(), QString(), false,
                             tipos),
              QString());
    EXPECT_TRUE(tipos.isEmpty());
    // When every column is excluded the result is empty, the same as for a missing table, so
    // callers cannot tell the two apart from the list alone.
    EXPECT_EQ(VerificaCampos(QStringLiteral("SOLO_EXCLUIDAS"), *gConexion, QStringLiteral("ID"),
                             QStringLiteral("IMAGEN"), QString(), QString(), false, tipos),
              QString());
    // The replication's own call on the article view leaves its excluded columns out.
    const QString articulos = VerificaCampos(QStringLiteral("V_MA_ARTICULOS"), *gConexion, QStringLiteral("ID"),
                                             QStringLiteral("IMAGEN"), QStringLiteral("TRANSMISION"),
                                             QStringLiteral("RECEPCION"), false, tipos, QStringLiteral("OBSERVACIONES"));
    // Exclusions match whole names: leaving out ID does not remove IdArticulo.
    EXPECT_TRUE(articulos.startsWith(QStringLiteral("IdArticulo,Descripcion,"))) << articulos.toStdString();
    // Split first, so that the check is for a column called exactly Imagen and not for a name that
    // contains it.
    EXPECT_FALSE(articulos.split(QLatin1Char(',')).contains(QStringLiteral("Imagen")));
}

// Server, base and user are passed by reference and blank ones are filled in for the caller. The
// port is cut only from the name kept in the connection; the caller's text keeps it, as grupo:1433
// shows in the second call.
TEST_F(GruposEmp, ConectaBaseGrupoDejaElPuertoYRellenaDelGrupo)
{
    ui::Script s;
    QString servidor = QStringLiteral("grupo:1433"), base = QStringLiteral("GRUPO"), usuario = QStringLiteral("u");
    ConectaBaseGrupo(servidor, base, usuario, QStringLiteral("clave"));
    EXPECT_TRUE(gConexionGrupo->gOpenFlag);
    EXPECT_EQ(gConexionGrupo->gServidor, QStringLiteral("grupo"));
    EXPECT_EQ(gConexionGrupo->gCnn.DefaultDatabase().toUpper(), QStringLiteral("GRUPO"));

    // Blank values come from the group settings (and go back to the caller).
    QString s2, b2, u2;
    ConectaBaseGrupo(s2, b2, u2, QString());
    EXPECT_EQ(s2, QStringLiteral("grupo:1433"));
    EXPECT_EQ(b2, QStringLiteral("GRUPO"));
    EXPECT_EQ(u2, QStringLiteral("usr_grupo"));
    EXPECT_TRUE(gConexionGrupo->gOpenFlag);

    Ejecuta(QStringLiteral("PRINCIPAL"), QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE Clave = 'GRP_SERVER'"));
    // Without the GRP_SERVER setting a blank server becomes a single space, not an empty string,
    // both for the caller and in the connection.
    QString s3, b3 = QStringLiteral("GRUPO"), u3 = QStringLiteral("u");
    ConectaBaseGrupo(s3, b3, u3, QString());
    EXPECT_EQ(s3, QStringLiteral(" "));
    EXPECT_EQ(gConexionGrupo->gServidor, QStringLiteral(" "));
}

// The last argument false marks a target other than the group: a blank base is left blank instead
// of becoming GRUPO. The open then fails rather than reaching the group's database by mistake.
TEST_F(GruposEmp, ConectaBaseGrupoDeUnPuntoDeVentaNoTomaLaBaseDelGrupo)
{
    ui::Script s;
    // The open fails on an empty database name; the operator declines to retry.
    s.expectMsgBox(vb::vbNo, QStringLiteral("Desea Intentarlo Nuevamente"));
    QString servidor = QStringLiteral("servidor-b"), base, usuario = QStringLiteral("u");
    ConectaBaseGrupo(servidor, base, usuario, QString(), false);
    EXPECT_TRUE(base.isEmpty());
    EXPECT_FALSE(gConexionGrupo->gOpenFlag);
    // Confirms that the retry question was really asked; the No answer ends the attempt with the
    // connection closed.
    EXPECT_EQ(s.pending(), 0);
}

// A connection pointed at one target after another reaches only the last:
// a table the new target lacks is missing there, not read from the one
// before.
TEST_F(GruposEmp, ElDestinoAnteriorNoQuedaAlAlcanceDelSiguiente)
{
    ui::Script s;
    // TPV_B loses the view while TPV_A keeps it with one row, so the same query tells which
    // database answers.
    Directo("TPV_B", QStringLiteral("DROP VIEW V_MA_ARTICULOS;"));
    Ejecuta(QStringLiteral("TPV_A"), InsertArticulo(1, QStringLiteral("de A")));
    const QString consulta = QStringLiteral("SELECT COUNT(*) FROM V_MA_ARTICULOS");

    QString servidor = QStringLiteral("servidor-a"), base = QStringLiteral("TPV_A"), usuario = QStringLiteral("u");
    ConectaBaseGrupo(servidor, base, usuario, QString(), false);
    ASSERT_TRUE(gConexionGrupo->gOpenFlag);
    EXPECT_EQ(gConexionGrupo->gCnn.Execute(consulta).Fields(0L).Value().toInt(), 1);
    servidor = QStringLiteral("servidor-b");
    base = QStringLiteral("TPV_B");
    ConectaBaseGrupo(servidor, base, usuario, QString(), false);
    ASSERT_TRUE(gConexionGrupo->gOpenFlag);
    // With TPV_A still within reach the query would return 1 here instead of failing.
    EXPECT_ANY_THROW(gConexionGrupo->gCnn.Execute(consulta));

    // The same switch through the remote connection, which keeps its own state in gConexionRemota
    // and so needs its own check.
    ASSERT_TRUE(ConexionBaseRemota(QStringLiteral("servidor-a"), QStringLiteral("TPV_A"), QStringLiteral("u"),
                                   QString(), QString(), QString()));
    EXPECT_EQ(gConexionRemota->gCnn.Execute(consulta).Fields(0L).Value().toInt(), 1);
    ASSERT_TRUE(ConexionBaseRemota(QStringLiteral("servidor-b"), QStringLiteral("TPV_B"), QStringLiteral("u"),
                                   QString(), QString(), QString()));
    EXPECT_ANY_THROW(gConexionRemota->gCnn.Execute(consulta));
}
