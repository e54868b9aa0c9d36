// Account code resolution by own code and optional code, on fixture accounts.
#include "BaseConsultas.h"

#include "lookup/ExisteCuenta.h"
#include "platform/vb/Constants.h"

class Cuentas : public BaseConsultas {
protected:
    QString MasFixture() const override
    {
        return QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, DESCRIPCION, TIPOVISTA) VALUES "
                              "('P001', 'ALT-7', 'Proveedor uno', 'PR'), ('O''K', NULL, 'Con comilla', 'PR'), "
                              "(' P002', NULL, 'Con blanco delante', 'PR'), ('X9', 'P001', 'Opcional igual a otro codigo', 'PR');\n");
    }
    static QString Descripcion(ado::Recordset &rs) { return rs.Fields(QStringLiteral("DESCRIPCION")).Value().toString(); }
};

TEST_F(Cuentas, CadaIntentoYLoQueDevuelve)
{
    struct Caso {
        const char *tecleado;
        bool opcionalPrimero;
        bool encontrada;
        const char *codigo;      // CodCuenta afterwards
        bool opcionalDespues;    // the flag afterwards
        const char *descripcion; // the row left in the recordset
    } casos[] = {
        // By its own code: the stored code comes back.
        {"P001", false, true, "P001", false, "Proveedor uno"},
        // By the optional code in the second attempt: the account's code, the flag set.
        {"ALT-7", false, true, "P001", true, "Proveedor uno"},
        // Optional first, found by its own code in the second: the code as typed, the flag kept.
        {"X9", true, true, "X9", true, "Opcional igual a otro codigo"},
        // Optional first finds the account whose optional code it is.
        {"P001", true, true, "X9", true, "Opcional igual a otro codigo"},
        // Compared as typed: a quote, and a leading blank that matters.
        {"O'K", false, true, "O'K", false, "Con comilla"},
        {" P002", false, true, " P002", false, "Con blanco delante"},
        {"P002", false, false, "P002", false, nullptr},
        {"NADA", true, false, "NADA", true, nullptr},
        {"", false, false, "", false, nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string("'") + c.tecleado + "' opcional primero " + (c.opcionalPrimero ? "si" : "no"));
        QString codigo = QString::fromLatin1(c.tecleado);
        bool opcional = c.opcionalPrimero;
        ado::Recordset rs;
        EXPECT_EQ(ExisteCuenta(codigo, rs, true, opcional), c.encontrada);
        EXPECT_EQ(codigo, QString::fromLatin1(c.codigo));
        EXPECT_EQ(opcional, c.opcionalDespues);
        ASSERT_FALSE(rs.IsNothing());
        ASSERT_NE(rs.State(), 0);
        if (c.descripcion)
            EXPECT_EQ(Descripcion(rs), QString::fromLatin1(c.descripcion));
        else
            EXPECT_TRUE(rs.Eof());
    }
}

TEST_F(Cuentas, ElRecordsetDelLlamadorSeReusaYPuedeEditarse)
{
    ado::Recordset rs;
    QString codigo = QStringLiteral("P001");
    bool opcional = false;
    ASSERT_TRUE(ExisteCuenta(codigo, rs, false, opcional));
    const ado::Recordset mismo = rs;
    rs.Fields(QStringLiteral("DESCRIPCION")).SetValue(QStringLiteral("Proveedor cambiado"));
    rs.Update();
    EXPECT_EQ(Valor(*gConexion, QStringLiteral("SELECT DESCRIPCION FROM MA_CUENTAS WHERE Codigo = 'P001'")).toString(),
              QStringLiteral("Proveedor cambiado"));

    codigo = QStringLiteral("ALT-7");
    ASSERT_TRUE(ExisteCuenta(codigo, rs, true, opcional));
    EXPECT_TRUE(rs == mismo);
}

TEST_F(Cuentas, UnUsuarioSinPermisoSoloVeLasCuentasDeSuVista)
{
    data::LiberaInstancias();
    Abre(*gConexion, QStringLiteral("PRUEBA"), QStringLiteral("VENDEDOR"));
    QString codigo = QStringLiteral("OCULTA");
    bool opcional = false;
    ado::Recordset rs;
    EXPECT_FALSE(ExisteCuenta(codigo, rs, true, opcional));
    codigo = QStringLiteral("VISIBLE");
    EXPECT_TRUE(ExisteCuenta(codigo, rs, true, opcional));
}

TEST_F(Cuentas, UnaTablaQueFallaSeInformaEnCadaIntentoYNoHalla)
{
    // The data layer reports each failed attempt; the resolver finds nothing.
    gConexion->EjecutaConsultaSQL(QStringLiteral("DROP TABLE MA_CUENTAS"));
    ui::Script script;
    script.expectMsgBox(vb::vbIgnore, QStringLiteral("Ha ocurrido el Siguiente Error"));
    script.expectMsgBox(vb::vbIgnore, QStringLiteral("Ha ocurrido el Siguiente Error"));
    QString codigo = QStringLiteral("P001");
    bool opcional = false;
    ado::Recordset rs;
    EXPECT_FALSE(ExisteCuenta(codigo, rs, true, opcional));
    EXPECT_EQ(codigo, QStringLiteral("P001"));
    EXPECT_FALSE(opcional);
}
