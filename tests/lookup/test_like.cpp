// The quick LIKE search: the statement each branch sends to the list dialog
// (a recording dialog), its notices, the recipients' parts, and a few
// searches run for real in the list dialog on the fixture database.
#include "BaseConsultas.h"

#include "lookup/SubConsultaLike.h"
#include "lookup/forms/Lib_FrmCons3.h"
#include "platform/vb/Constants.h"
#include "startup/Configuracion.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Records what the service hands the list dialog and answers with a value.
struct Visto {
    QString sql;
    QString campoDevuelto;
    std::optional<QStringList> cmps;
};

struct DialogoGrabador : lookup::DialogoLista {
    std::vector<Visto> *vistos;
    QString respuesta;
    DialogoGrabador(std::vector<Visto> *v, QString r) : vistos(v), respuesta(std::move(r)) {}
    lookup::ResultadoLista Mostrar(const lookup::ParametrosLista &p) override
    {
        vistos->push_back({p.Sql, p.CampoDevuelto, p.CmpsDevueltos});
        lookup::ResultadoLista r;
        r.ValorDevuelto = respuesta;
        return r;
    }
};

} // namespace

class ConsultaLike : public BaseConsultas {
protected:
    void SetUp() override
    {
        BaseConsultas::SetUp();
        anterior_ = lookup::EstableceDialogoLista([this] { return std::make_unique<DialogoGrabador>(&vistos, respuesta); });
    }
    void TearDown() override
    {
        lookup::EstableceDialogoLista(anterior_);
        BaseConsultas::TearDown();
    }
    // The records a test needs before the default ones (the first match wins).
    void Definiciones(const std::vector<MascaraConsulta> &propias = {})
    {
        consultas::AgregaMascaras(gClsCons3->gRutaMascaraConsultas, propias);
        CreaConsultasDefault();
    }
    std::vector<Visto> vistos;
    QString respuesta = QStringLiteral("  elegido ");
    lookup::FabricaDialogoLista anterior_;
};

TEST_F(ConsultaLike, SentenciaDeCadaRama)
{
    Definiciones({{QStringLiteral("RUBROS"), QStringLiteral("V_TA_RUBROS"), QStringLiteral("|Descripcion|IdRubro|"),
                   QStringLiteral("IdRubro <> '   9'")}});
    struct Caso {
        const char *tabla, *texto;
        bool porCodigo;
        const char *condicion;
        const char *sql;           // as the list dialog receives it
        const char *campoDevuelto; // the column the dialog returns
    } casos[] = {
        // Articles: begins-with search in the record's first column; the view
        // becomes VT_MA_ARTICULOS on the service's ready-statement road; this
        // engine narrows it by the trigram tables.
        {"V_MA_Articulos", "leche", false, "",
         "SELECT top 1000 VT_MA_ARTICULOS.DESCRIPCION,VT_MA_ARTICULOS.IDARTICULO FROM VT_MA_ARTICULOS with(nolock)  WHERE "
         "VT_MA_ARTICULOS.DESCRIPCION LIKE 'leche%'  AND VT_MA_ARTICULOS.ID IN (SELECT ID FROM MA_BUSQUEDA_PENDIENTE UNION ALL SELECT rowid FROM "
         "MA_ARTICULOS_BUSQUEDA WHERE MA_ARTICULOS_BUSQUEDA MATCH '\"leche\"')",
         "IDARTICULO"},
        // By code: IdArticulo among the articles not suspended; quotes doubled.
        {"V_MA_Articulos", "D'An", true, "",
         "SELECT top 1000 VT_MA_ARTICULOS.DESCRIPCION,VT_MA_ARTICULOS.IDARTICULO FROM VT_MA_ARTICULOS with(nolock)  WHERE "
         "IdArticulo LIKE 'D''An%'  AND SUSPENDIDO = 0 AND VT_MA_ARTICULOS.ID IN (SELECT ID FROM MA_BUSQUEDA_PENDIENTE UNION ALL SELECT rowid FROM "
         "MA_ARTICULOS_BUSQUEDA WHERE MA_ARTICULOS_BUSQUEDA MATCH '\"d''an\"')",
         "IDARTICULO"},
        // No text: every article within the condition.
        {"V_MA_Articulos", "", false, "SUSPENDIDO = 0",
         "SELECT top 1000 VT_MA_ARTICULOS.DESCRIPCION,VT_MA_ARTICULOS.IDARTICULO FROM VT_MA_ARTICULOS with(nolock)  where "
         "SUSPENDIDO = 0",
         "IDARTICULO"},
        // The stock view searches articles under its own name.
        {"STK_MA_ARTICULOS", "agua", false, "",
         "SELECT top 1000 STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,Deposito FROM STK_MA_ARTICULOS "
         "with(nolock)  WHERE STK_MA_ARTICULOS.DESCRIPCION LIKE 'agua%' ",
         "IDARTICULO"},
        // Clients: the document number too, and never those given up.
        {"VT_CLIENTES", "pe", false, "CONTACTO <> ''",
         "SELECT top 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES with(nolock)  WHERE (RAZON_SOCIAL LIKE '%pe%' OR "
         "NUMERO_DOCUMENTO LIKE '%pe%')  AND CONTACTO <> '' and Dada_De_Baja = 0",
         "CODIGO"},
        {"VT_CLIENTES", "", false, "",
         "SELECT top 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES with(nolock)  WHERE Dada_De_Baja = 0", "CODIGO"},
        // A condition with its own OR stays whole beside the search and the rule.
        {"VT_CLIENTES", "pe", false, "CONTACTO <> '' OR CONTACTO IS NULL",
         "SELECT top 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES with(nolock)  WHERE (RAZON_SOCIAL LIKE '%pe%' OR "
         "NUMERO_DOCUMENTO LIKE '%pe%')  AND (CONTACTO <> '' OR CONTACTO IS NULL) and Dada_De_Baja = 0",
         "CODIGO"},
        // Suppliers: a caller's condition stands alone.
        {"VT_PROVEEDORES", "sa", false, "CONTACTO <> ''",
         "SELECT top 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES with(nolock) WHERE RAZON_SOCIAL LIKE '%sa%' AND CONTACTO <> ''",
         "CODIGO"},
        {"vt_proveedores", "", false, "",
         "SELECT top 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES with(nolock)  WHERE Dada_De_Baja = 0", "CODIGO"},
        // Accounts as the edit form asks for them.
        {"ma_cuentas", "", false, "  TIPOVISTA = 'PR' ",
         "SELECT top 1000 DESCRIPCION,CODIGO FROM ma_cuentas with(nolock)  WHERE   TIPOVISTA = 'PR' ", "CODIGO"},
        // Any other table: its record's filter before the caller's condition;
        // the search column is also the returned one.
        {"v_ta_rubros", "be", false, "Descripcion <> ''",
         "SELECT top 1000 Descripcion,IdRubro FROM v_ta_rubros with(nolock) WHERE Descripcion LIKE '%be%' AND IdRubro <> '   9' "
         "and Descripcion <> ''",
         "Descripcion"},
        {"v_ta_rubros", "", false, "",
         "SELECT top 1000 Descripcion,IdRubro FROM v_ta_rubros with(nolock)  WHERE IdRubro <> '   9'", "Descripcion"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.tabla) + " / " + c.texto);
        vistos.clear();
        QString tabla = QString::fromLatin1(c.tabla), texto = QString::fromUtf8(c.texto), resultado;
        SubConsultaLike(tabla, texto, resultado, 0, c.porCodigo, QString::fromUtf8(c.condicion));
        ASSERT_EQ(vistos.size(), 1u);
        EXPECT_EQ(vistos[0].sql.trimmed(), QString::fromUtf8(c.sql).trimmed());
        EXPECT_EQ(vistos[0].campoDevuelto, QString::fromLatin1(c.campoDevuelto));
        EXPECT_EQ(resultado, QStringLiteral("elegido"));
        EXPECT_EQ(tabla, QString::fromLatin1(c.tabla));
        EXPECT_EQ(gClsCons3->CampoDevuelto, QString());
    }
}

TEST_F(ConsultaLike, AjustesDeLaBusquedaDeArticulos)
{
    Definiciones({{QStringLiteral("ARTICULOS"), QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("|DESCRIPCION|IDARTICULO|PRECIO1|"), {}}});
    GrabaDfg(QStringLiteral("UsaConsultaLIKE"), QStringLiteral("si"));
    GrabaDfg(QStringLiteral("TopConsArt"), QStringLiteral("250"));

    // Contains-search: words typed apart are found in order, and the
    // caller's text comes back with them joined.
    QString tabla = QStringLiteral("V_MA_Articulos"), texto = QStringLiteral("agua gas"), resultado;
    SubConsultaLike(tabla, texto, resultado);
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_TRUE(vistos[0].sql.startsWith(QStringLiteral("SELECT top 250 "))) << vistos[0].sql.toStdString();
    EXPECT_TRUE(vistos[0].sql.contains(QStringLiteral("WHERE VT_MA_ARTICULOS.DESCRIPCION LIKE '%agua%gas%' ")));
    EXPECT_EQ(texto, QStringLiteral("agua%gas"));

    // By code the blank stays.
    texto = QStringLiteral("agua gas");
    SubConsultaLike(tabla, texto, resultado, 0, true);
    EXPECT_TRUE(vistos.back().sql.contains(QStringLiteral("WHERE IdArticulo LIKE '%agua gas%'  AND SUSPENDIDO = 0")))
        << vistos.back().sql.toStdString();
    EXPECT_EQ(texto, QStringLiteral("agua gas"));

    // A price list in the condition joins the list's prices, with the picture path.
    GrabaDfg(QStringLiteral("ConsultaArticuloConImagen"), QStringLiteral("SI"));
    texto = QStringLiteral("leche");
    SubConsultaLike(tabla, texto, resultado, 0, false, QStringLiteral("V_MA_Precios.IdLista = '   2'"));
    EXPECT_EQ(vistos.back().sql,
              QStringLiteral("SELECT top 250 VT_MA_ARTICULOS.DESCRIPCION,VT_MA_ARTICULOS.IDARTICULO,V_MA_PRECIOS.PRECIO1,RutaImagen "
                             "FROM VT_MA_ARTICULOS with(nolock)  LEFT OUTER JOIN V_MA_Precios ON VT_MA_ARTICULOS.IdArticulo = "
                             "V_MA_Precios.IdArticulo  WHERE VT_MA_ARTICULOS.DESCRIPCION LIKE '%leche%'  AND V_MA_Precios.IdLista = '   2'"
                             " AND VT_MA_ARTICULOS.ID IN (SELECT ID FROM MA_BUSQUEDA_PENDIENTE UNION ALL SELECT rowid FROM "
                             "MA_ARTICULOS_BUSQUEDA WHERE MA_ARTICULOS_BUSQUEDA MATCH '\"leche\"')"));

    // By code a caller's condition still applies beside the suspended rule.
    texto = QStringLiteral("1");
    SubConsultaLike(tabla, texto, resultado, 0, true, QStringLiteral("V_MA_Precios.IdLista = '   2' OR 1 = 1"));
    EXPECT_TRUE(vistos.back().sql.endsWith(QStringLiteral(" AND SUSPENDIDO = 0 and (V_MA_Precios.IdLista = '   2' OR 1 = 1)")))
        << vistos.back().sql.toStdString();
}

TEST_F(ConsultaLike, AvisosQueTerminanSinLista)
{
    struct Caso {
        const char *tabla;
        const char *texto;
        const char *aviso;
        int icono;
    } casos[] = {
        // A table without a record.
        {"V_TA_UNIDAD", "k", "No hay seleccionados campos personalizados para la consulta de V_TA_UNIDAD", vb::vbCritical},
        {"V_TA_TECNICOS", "", "No hay seleccionados campos personalizados para la consulta de Tecnicos", vb::vbCritical},
        // An article search must name part of the code (an all-blank text does not).
        {"V_MA_Articulos", "  ", "se debe ingresar al menos parte de la clave...", vb::vbQuestion},
    };
    gExigeClaveConsultaLike = true;
    Definiciones({{QStringLiteral("TECNICOS"), QStringLiteral("V_TA_TECNICOS"), QStringLiteral("|"), {}}});
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tabla);
        ui::Script script;
        script.expectMsgBox(vb::vbOK, QString::fromUtf8(c.aviso));
        QString tabla = QString::fromLatin1(c.tabla), texto = QString::fromLatin1(c.texto), resultado = QStringLiteral("antes");
        SubConsultaLike(tabla, texto, resultado);
        EXPECT_EQ(resultado, QStringLiteral("antes"));
        EXPECT_EQ(tabla, QString::fromLatin1(c.tabla));
        ASSERT_EQ(script.msgBoxes().size(), 1u);
        EXPECT_EQ(script.msgBoxes()[0].title, QStringLiteral("Aviso al Operador"));
        EXPECT_EQ(script.msgBoxes()[0].icon, c.icono);
    }
    EXPECT_TRUE(vistos.empty());

    // An account search with an empty text lists every account of the condition.
    QString tabla = QStringLiteral("ma_cuentas"), texto, resultado;
    SubConsultaLike(tabla, texto, resultado, 0, false, QStringLiteral("  TITULO = 0 "));
    ASSERT_EQ(vistos.size(), 1u);
}

TEST_F(ConsultaLike, ClientesSinColumnasMuestranLaListaEnteraYElTituloCuentaComoVacio)
{
    // No definition file: the client record has no columns.
    ui::Script script;
    script.expectMsgBox(vb::vbOK, QStringLiteral("No hay seleccionados campos personalizados para la consulta de Clientes"));
    QString tabla = QStringLiteral("VT_CLIENTES"), texto = QStringLiteral("x"), resultado = QStringLiteral("antes");
    SubConsultaLike(tabla, texto, resultado);
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0].sql, QStringLiteral("SELECT top 1000 * FROM VT_CLIENTES  with(nolock) "));
    EXPECT_EQ(resultado, QStringLiteral("antes"));

    // The caption text of the client box searches as if nothing was typed.
    Definiciones();
    gTituloClientes = QStringLiteral("Clientes");
    texto = QStringLiteral("CLIENTES");
    SubConsultaLike(tabla, texto, resultado);
    EXPECT_EQ(texto, QString());
    EXPECT_FALSE(vistos.back().sql.contains(QStringLiteral("LIKE"))) << vistos.back().sql.toStdString();
}

TEST_F(ConsultaLike, TropaSinRegistroAgregaSusRegistrosUnaVez)
{
    Definiciones();
    QString tabla = QStringLiteral("v_mv_tropa"), texto = QStringLiteral("12"), resultado;
    SubConsultaLike(tabla, texto, resultado);
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0].sql, QStringLiteral("SELECT top 1000 FechaDte,Dte,IdTropa,Patente,Chofer,NroGuia,CuitVendedor FROM "
                                            "v_mv_tropa with(nolock) WHERE DTe LIKE '%12%'"));
    EXPECT_EQ(vistos[0].campoDevuelto, QStringLiteral("DTE"));
    SubConsultaLike(tabla, texto, resultado);
    int registros = 0;
    for (const MascaraConsulta &m : consultas::LeeMascaras(gClsCons3->gRutaMascaraConsultas))
        registros += consultas::LimpiaCampo(m.TablaConsulta).compare(QStringLiteral("v_mv_tropa"), Qt::CaseInsensitive) == 0;
    EXPECT_EQ(registros, 1);
}

TEST_F(ConsultaLike, DestinatarioSePartaEnClienteCodigoYSucursal)
{
    // The identifier as listed: a right-aligned client code, the code, the branch.
    respuesta = QStringLiteral("  12") + QStringLiteral("DEST-0001       ") + QStringLiteral("   003");
    gClsCons3->CmpsDevueltos << QStringLiteral("Nombre");
    QString tabla = QStringLiteral("MA_DESTINATARIOS"), texto = QStringLiteral("Ana"), resultado;
    QString sucursal = QStringLiteral("s"), auxiliar = QStringLiteral("a"), cliente = QStringLiteral("c");
    SubConsultaLike(tabla, texto, resultado, 0, false, QStringLiteral("Cliente = '  12'"), &sucursal, &auxiliar, &cliente);
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0].sql, QStringLiteral("SELECT  Nombre, Domicilio, Cliente + Codigo + Sucursal AS Id From ma_destinatarios "
                                            "WHERE Nombre LIKE '%Ana%'   AND Cliente = '  12'"));
    EXPECT_EQ(vistos[0].campoDevuelto, QStringLiteral("ID"));
    EXPECT_EQ(vistos[0].cmps, std::optional<QStringList>(QStringList{QStringLiteral("Nombre")}));
    EXPECT_EQ(resultado, QStringLiteral("DEST-0001"));
    EXPECT_EQ(cliente, QStringLiteral("12"));
    EXPECT_EQ(sucursal, QStringLiteral("003"));
    EXPECT_EQ(auxiliar, QString());

    // Cancelled: the parts stay.
    respuesta.clear();
    SubConsultaLike(tabla, texto, resultado, 0, false, QString(), &sucursal, &auxiliar, &cliente);
    EXPECT_EQ(resultado, QString());
    EXPECT_EQ(cliente, QStringLiteral("12"));
    EXPECT_EQ(sucursal, QStringLiteral("003"));
}

// ---- run for real in the list dialog

class ConsultaLikeEnLista : public BaseConsultas {
protected:
    QString MasFixture() const override
    {
        return QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, DESCRIPCION, TIPOVISTA, TITULO) VALUES "
                              "('P001', 'Proveedor O''Neill', 'PR', 0), ('C001', 'Cliente Uno', 'CL', 0), "
                              "('T001', 'Titulo Proveedores', 'PR', 1);\n");
    }
    void SetUp() override
    {
        BaseConsultas::SetUp();
        anterior_ = lookup::EstableceDialogoLista({});
        lookup::InstalaDialogosConsulta();
        CreaConsultasDefault();
    }
    void TearDown() override
    {
        lookup::EstableceDialogoLista(anterior_);
        BaseConsultas::TearDown();
    }
    static QStringList Textos(Lib_FrmCons3 &f)
    {
        QStringList out;
        for (int i = 1; i <= f.ListView1->ListItemCount(); ++i)
            out << f.ListView1->ListItems(i).Text();
        return out;
    }
    lookup::FabricaDialogoLista anterior_;
};

TEST_F(ConsultaLikeEnLista, ArticulosPorDescripcionEligeElCodigo)
{
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = dynamic_cast<Lib_FrmCons3 &>(d);
        f.show();
        // Begins-with: "Agua" finds both waters, not the suspended wine.
        EXPECT_EQ(Textos(f), (QStringList{QStringLiteral("Agua con gas"), QStringLiteral("Agua mineral")}));
        f.ListView1->setSelectedItem(f.ListView1->ListItems(2));
        QTest::keyClick(f.ListView1, Qt::Key_Return);
    });
    QString tabla = QStringLiteral("V_MA_Articulos"), resultado;
    SubConsultaLike(tabla, QStringLiteral("agua"), resultado, 0, false, QStringLiteral("SUSPENDIDO = 0"));
    EXPECT_EQ(resultado, QStringLiteral("4444"));
    EXPECT_EQ(gClsCons3->ValorDevuelto.toString().trimmed(), QStringLiteral("4444"));
    EXPECT_EQ(script.pending(), 0);
}

TEST_F(ConsultaLikeEnLista, CuentasConComillaEnElTextoYLaCondicion)
{
    ui::Script script;
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = dynamic_cast<Lib_FrmCons3 &>(d);
        EXPECT_EQ(Textos(f), QStringList{QStringLiteral("Proveedor O'Neill")});
        f.ListView1->setSelectedItem(f.ListView1->ListItems(1));
        f.CmdAceptar->click();
    });
    QString tabla = QStringLiteral("ma_cuentas"), resultado;
    SubConsultaLike(tabla, QStringLiteral("o'nei"), resultado, 0, false, QStringLiteral("  TIPOVISTA = 'PR' "));
    EXPECT_EQ(resultado, QStringLiteral("P001"));

    // Cancelled: nothing chosen.
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = dynamic_cast<Lib_FrmCons3 &>(d);
        // Every account but the heading one.
        EXPECT_EQ(f.ListView1->ListItemCount(), 4);
        EXPECT_FALSE(Textos(f).contains(QStringLiteral("Titulo Proveedores")));
        f.CmdCancelar->click();
    });
    SubConsultaLike(tabla, QString(), resultado, 0, false, QStringLiteral("  TITULO = 0 "));
    EXPECT_EQ(resultado, QString());

    // A condition with OR narrows the search; it never replaces it.
    script.expectModal(QStringLiteral("Lib_FrmCons3"), [](ui::ModalDialog &d) {
        Lib_FrmCons3 &f = dynamic_cast<Lib_FrmCons3 &>(d);
        EXPECT_EQ(Textos(f), QStringList{QStringLiteral("Proveedor O'Neill")});
        f.CmdCancelar->click();
    });
    SubConsultaLike(tabla, QStringLiteral("o'nei"), resultado, 0, false, QStringLiteral("TIPOVISTA = 'PR' OR TIPOVISTA = 'CL'"));
    EXPECT_EQ(script.pending(), 0);
}
