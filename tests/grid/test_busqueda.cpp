// The search text is the LIKE's pattern, as the lookup dialogs read a typed
// text: the grid's term is LIKE '%' + the text (its quotes doubled) + '%' on
// every engine, and the search box finds the rows of that plain statement.
// A [ that no ] closes finds nothing, as SQL Server answers it, and the
// statement still runs; a text that closes the literal writes no statement
// of its own.
#include "grid/CamposGrilla.h"
#include "grid/forms/QvDbGrid.h"
#include "tests/grid/BaseGrilla.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

const QStringList &Textos()
{
    static const QStringList t{QStringLiteral("O'Hara"),         QStringLiteral("50% menos"),  QStringLiteral("500 menos"),
                               QStringLiteral("a_b"),            QStringLiteral("axb"),        QStringLiteral("[x] caja"),
                               QStringLiteral("x] caja"),        QStringLiteral("x caja"),     QStringLiteral("a\tb"),
                               QStringLiteral("VINO DE MESA TINTO"), QStringLiteral("VINO%TINTO"), QStringLiteral("5 kg"),
                               QStringLiteral("5_kg"),           QStringLiteral("café solo"),  QStringLiteral("cafe solo"),
                               QStringLiteral("caf solo"),       QStringLiteral("[] vacío"),   QStringLiteral("'' doble")};
    return t;
}

// The statement of the search by hand: only the quotes doubled.
QString Llano(const QString &texto)
{
    QString t = texto;
    return QStringLiteral("CONVERT(NVARCHAR(4000),[T]) LIKE '%") + t.replace(QLatin1Char('\''), QLatin1String("''")) +
           QStringLiteral("%'");
}

const char *const kBuscados[] = {"a_b", "5_kg", "VINO%TINTO", "caf_ solo", "[x]", "[", "[]", "]", "%", "_", "'", "O'H",
                                 "''", "50%", "[x] caja", "x]", "a\tb", "^-[a-c]", "caja"};

class Busqueda : public BaseGrilla {
protected:
    void SetUp() override
    {
        BaseGrilla::SetUp();
        QString s = QStringLiteral("CREATE TABLE V_TEXTOS (ID int PRIMARY KEY, T varchar(40) COLLATE SQLSRV);\n");
        for (int i = 0; i < Textos().size(); ++i)
            s += QStringLiteral("INSERT INTO V_TEXTOS VALUES (%1, %2);\n").arg(i + 1).arg(LiteralSql(Textos()[i]));
        gConexion->gCnn.Execute(s);
    }
};

TEST(BusquedaForma, IsTheLikeOfTheTextOnEveryEngine)
{
    const TablaAlias alias;
    const QStringList cab{QStringLiteral("T")};
    using M = data::DialectoSql::Motor;
    for (const M m : {M::SqlServer, M::Embebido, M::Oracle})
        for (const char *b : kBuscados) {
            const QString texto = QString::fromLatin1(b);
            EXPECT_EQ(ArmarBusqueda(texto, QStringLiteral("T"), cab, {}, alias, {}, data::DialectoSql::Para(m)).termino,
                      Llano(texto))
                << b;
        }
}

// Through the search box, over all pages: the count, the page and the
// export hold the rows of the plain statement, with no message.
TEST_F(Busqueda, SearchBoxFindsTheRowsOfThePlainLike)
{
    QvDbGrid g;
    g.setSql(QStringLiteral("SELECT ID, T FROM V_TEXTOS "));
    g.setPageSize(50);
    g.LoadQvDBGrid();
    const struct {
        const char *texto;
        std::vector<long> filas; // IDs, what the pattern reads
    } casos[] = {
        {"VINO%TINTO", {10, 11}},    // anything between
        {"a_b", {4, 5, 9}},          // any one character, a tab too
        {"5_kg", {12, 13}},
        {"caf_ solo", {14, 15}},     // é or e, not nothing
        {"[x]", {5, 6, 7, 8}},       // a set of one character
        {"[", {}},                   // unclosed: nothing, as SQL Server
        {"[]", {}},                  // nor closed by its own ]
        {"]", {6, 7, 17}},
        {"[[]x]", {6}},              // the bracket itself, as a set
        {"%", {}},                   // every row (filled below)
        {"O'H", {1}},
        {"x'; DELETE FROM V_TEXTOS; --", {}},
    };
    for (const auto &c : casos) {
        const QString texto = QString::fromLatin1(c.texto);
        g.Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
        g.CboFiltroCampo->setCurrentText(QStringLiteral("T"));
        g.txtBuscar->setText(texto);
        g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
        const std::vector<long> llano = Ids(QStringLiteral("SELECT ID FROM V_TEXTOS WHERE ") + Llano(texto) +
                                            QStringLiteral(" ORDER BY ID"));
        if (texto == QLatin1String("%"))
            EXPECT_EQ(long(llano.size()), long(Textos().size()));
        else
            EXPECT_EQ(llano, c.filas) << c.texto;
        EXPECT_EQ(g.TotalRegistros(), long(llano.size())) << c.texto;
        const ctl::FlexGrid &f = *g.MsFlexGrid;
        int id = 1;
        while (id < f.Cols() && f.TextMatrix(0, id) != QLatin1String("ID"))
            ++id;
        std::vector<long> vistos;
        for (int r = 1; r < f.Rows(); ++r)
            if (!f.TextMatrix(r, id).isEmpty())
                vistos.push_back(f.TextMatrix(r, id).toLong());
        EXPECT_EQ(vistos, llano) << c.texto;
        EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM (") + g.SqlExportar() + QStringLiteral(") X ORDER BY ID")), llano)
            << qPrintable(g.SqlExportar());
    }
    EXPECT_EQ(long(Ids(QStringLiteral("SELECT ID FROM V_TEXTOS")).size()), long(Textos().size()));
}

} // namespace
