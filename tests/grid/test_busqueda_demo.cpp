// The search box on the demo price sheets (2,000 and 100,000 articles, read
// through the trigram tables where a text has a piece of 3 characters)
// finds, for every text of the table, the rows of the plain statement
// CONVERT(NVARCHAR(4000), E) LIKE '%text%' (only the quotes doubled): the
// user's %, _ and [...] are the LIKE's, and a text that NFC changes is found
// by its pieces as the LIKE finds it.
#include "grid/ConsultaGrilla.h"
#include "grid/forms/QvDbGrid.h"
#include "data/BusquedaTrigramas.h"
#include "tests/grid/BaseGrilla.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

const QString kSinLista = QStringLiteral("SELECT ID, IDARTICULO, DESCRIPCION, IDUNIDAD, RUBRO, MARCA, PRECIO1, IDLISTA, "
                                         "DESTINO FROM VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA ");
const QString kConLista = QStringLiteral("SELECT ID, IDARTICULO, DESCRIPCION, IDUNIDAD, RUBRO, MARCA, PRECIO1, IDLISTA, "
                                         "DESTINO FROM VT_PLANILLA_PRECIOS_RESUMIDO WHERE IDLISTA='   2' ");

// Descriptions beside the demo's: the characters of the table's texts.
const char *const kDescripciones[] = {
    "VINO DE MESA TINTO",   "VINO%TINTO ESPECIAL", "BOLSA 5 KG",         "SACO 5_KG",
    "CAFÉ SOLO",            "CAFE SOLO",           "CAFE\xCC\x81 SOLO",  // e + combining acute
    "CAJA [X] ROJA",        "CAJA X] AZUL",        "A_B MIXTO",          "AXB MIXTO",
    "ZUMO\xCD\xBENARANJA",  // U+037E GREEK QUESTION MARK: ';' in NFC
    "VINO\xE1\xBF\xAFROSADO", // U+1FEF GREEK VARIA: '`' in NFC
    "TERMO 300\xE2\x84\xAA", // U+212A KELVIN SIGN: 'K' in NFC
    "O'HARA WHISKY",        "[] CORCHETES",        "50% DESCUENTO",
    "ARTICULO DE DESCRIPCION MUY LARGA QUE PASA DE TREINTA CARACTERES Y TERMINA EN FINAL-LARGO-XYZ",
};

const char *const kTextos[] = {
    "a_b",  "5_kg", "VINO%TINTO", "caf_ solo", "[x]", "[",  "[]", "]", "[]]", "[^a]]", "[a-c]]", "%", "_", "O'Hara", "'", "''",
    "zumo;naranja", "o`ro", "300K", "300k", "CAFÉ SOLO", "cafe\xCC\x81 solo", "FINAL-LARGO-XYZ", "VINO", "50%",
};

class BusquedaDemo : public BaseDeDatos, public ::testing::WithParamInterface<int> {
protected:
    std::unique_ptr<ui::Script> script;

    void SetUp() override
    {
        BaseDeDatos::SetUp();
        script = std::make_unique<ui::Script>();
        ado::EmbeddedOptions o;
        o.demoData = true;
        o.articleCount = GetParam();
        CreaBase(QStringLiteral("PRUEBA"), ado::EmbeddedKind::Main, o);
        gUsuarioLogeado = QStringLiteral("ADMIN");
        gConexion->gEsAdmin = true;
        AbreConexion(*gConexion, QStringLiteral("PRUEBA"), true, true, QString());
        if (HasFatalFailure())
            return;
        for (const QString &f : {QStringLiteral("VT_PLANILLA_PRECIOS.sql"), QStringLiteral("VT_PLANILLA_PRECIOS_RESUMIDO.sql")})
            for (const QString &lote : testenv::ProgramScriptBatches(f))
                gConexion->gCnn.Execute(lote);
        QString filas;
        long id = GetParam() + 1;
        for (const char *d : kDescripciones) {
            const QString codigo = LiteralSql(QStringLiteral("QV%1").arg(id).rightJustified(25));
            filas += QStringLiteral("INSERT INTO V_MA_ARTICULOS (ID, IdArticulo, Descripcion, IdUnidad, PRECIO1) "
                                    "VALUES (%1, %2, %3, '  UD', 1.5);\n"
                                    "INSERT INTO V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, PRECIO1) "
                                    "VALUES ('   2', 'V', %2, 2.5);\n")
                         .arg(id++)
                         .arg(codigo, LiteralSql(QString::fromUtf8(d)));
        }
        gConexion->gCnn.Execute(filas);
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_MA_BUSQUEDA_PENDIENTE"));
        ASSERT_TRUE(Ids(QStringLiteral("SELECT ID FROM MA_BUSQUEDA_PENDIENTE")).empty());
    }
    void TearDown() override
    {
        script->verify();
        script.reset();
        BaseDeDatos::TearDown();
    }
    static std::vector<long> Ids(const QString &sql)
    {
        std::vector<long> out;
        for (ado::Recordset rs = gConexion->gCnn.Execute(sql); !rs.Eof(); rs.MoveNext())
            out.push_back(rs.Fields(0L).Value().toLongLong());
        return out;
    }
};

TEST_P(BusquedaDemo, FindsTheRowsOfThePlainLikeForEveryText)
{
    // At 100,000 articles the main window's sheet only (each text reloads
    // and counts the whole sheet).
    const QStringList hosts = GetParam() > 2000 ? QStringList{kConLista} : QStringList{kSinLista, kConLista};
    for (const QString &host : hosts) {
        QvDbGrid g;
        g.setSql(host);
        g.setPageSize(50);
        g.setFind(2);
        g.LoadQvDBGrid();
        QStringList cabeceras;
        for (int c = 1; c < g.MsFlexGrid->Cols(); ++c)
            cabeceras << g.MsFlexGrid->TextMatrix(0, c);
        const ConsultaGrilla q(host, QStringLiteral("ID"));
        for (const char *b : kTextos) {
            const QString texto = QString::fromUtf8(b);
            QString citado = texto;
            citado.replace(QLatin1Char('\''), QLatin1String("''"));
            for (const QString &campo : {QStringLiteral("Todos"), QStringLiteral("DESCRIPCION")}) {
                QStringList partes;
                for (const QString &h : campo == QLatin1String("Todos") ? cabeceras : QStringList{campo})
                    partes << QStringLiteral("CONVERT(NVARCHAR(4000),[%1]) LIKE '%%2%'").arg(h, citado);
                const std::vector<long> llano =
                    Ids(QStringLiteral("SELECT ID FROM ") + q.Desde() + QStringLiteral(" WHERE ") +
                        q.Condiciones(QLatin1Char('(') + partes.join(QLatin1String(" or ")) + QLatin1Char(')')) +
                        QStringLiteral(" ORDER BY ID"));
                g.Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
                g.CboFiltroCampo->setCurrentText(campo);
                g.txtBuscar->setText(texto);
                g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
                const std::string donde = std::string(b) + " in " + campo.toStdString() + " of " + host.toStdString();
                EXPECT_EQ(g.FiltroBusqueda().contains(QLatin1String("MATCH")),
                          !data::trigramas::FrasesDePatron(texto).isEmpty())
                    << donde;
                EXPECT_EQ(g.TotalRegistros(), long(llano.size())) << donde;
                EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM (") + g.SqlExportar() + QStringLiteral(") X ORDER BY ID")), llano)
                    << donde;
            }
        }
    }
    // What the table's special texts find, so that it is not only an
    // agreement on finding nothing.
    const ConsultaGrilla q(kSinLista, QStringLiteral("ID"));
    const auto descripcion = [&](const char *texto) {
        QString t = QString::fromUtf8(texto);
        return long(Ids(QStringLiteral("SELECT ID FROM ") + q.Desde() + QStringLiteral(" WHERE ") +
                        q.Condiciones(QStringLiteral("ID > %1 AND CONVERT(NVARCHAR(4000),[DESCRIPCION]) LIKE %2")
                                          .arg(GetParam())
                                          .arg(LiteralSql(QLatin1Char('%') + t + QLatin1Char('%')))))
                        .size());
    };
    EXPECT_EQ(descripcion("VINO%TINTO"), 2);
    EXPECT_EQ(descripcion("zumo;naranja"), 1);
    EXPECT_EQ(descripcion("o`ro"), 1);
    EXPECT_EQ(descripcion("300K"), 1);
    EXPECT_EQ(descripcion("CAFÉ SOLO"), 2);
    EXPECT_EQ(descripcion("[x]"), 5); // X, [X], X] and the long one's XYZ
    EXPECT_EQ(descripcion("["), 0);
}

INSTANTIATE_TEST_SUITE_P(Articulos, BusquedaDemo, ::testing::Values(2000, 100000),
                         [](const auto &info) { return std::to_string(info.param); });

} // namespace
