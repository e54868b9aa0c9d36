// A search text finds the rows that contain it, character for character:
// quotes, LIKE's pattern characters, brackets and control characters are
// text, in the SQL Server form (run by the embedded engine) and in the
// Oracle form (its ESCAPE, which the embedded engine reads too, brackets
// aside), and none
// of them changes the statement around the literal.
#include "grid/CamposGrilla.h"
#include "grid/forms/QvDbGrid.h"
#include "platform/ado/SqlTokenizer.h"
#include "tests/grid/BaseGrilla.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

const QStringList &Textos()
{
    static const QStringList t{QStringLiteral("O'Hara"),  QStringLiteral("50% menos"), QStringLiteral("500 menos"),
                               QStringLiteral("a_b"),     QStringLiteral("axb"),       QStringLiteral("[x] caja"),
                               QStringLiteral("x] caja"), QStringLiteral("x caja"),    QStringLiteral("a\tb"),
                               QStringLiteral("a\x01z"),  QStringLiteral("c:\\%d"),    QStringLiteral("c:\\xd"),
                               QStringLiteral("'' doble"), QStringLiteral("^-[a-c]")};
    return t;
}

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

    static std::vector<long> Contienen(const QString &texto)
    {
        std::vector<long> out;
        for (int i = 0; i < Textos().size(); ++i)
            if (Textos()[i].contains(texto, Qt::CaseInsensitive))
                out.push_back(i + 1);
        return out;
    }

    // The tokens of a term, its one text literal blanked.
    static QStringList Forma(const QString &termino, int &literales)
    {
        QStringList out;
        literales = 0;
        for (const ado::SqlToken &t : ado::TokenizeSql(termino)) {
            if (t.kind == ado::SqlToken::String && t.text.contains(QLatin1Char('%'))) {
                ++literales;
                out << QStringLiteral("'...'");
            } else if (t.significant()) {
                out << t.text;
            }
        }
        return out;
    }
};

const char *const kBuscados[] = {"'", "O'H", "50%", "%", "_", "a_b", "[x]", "[", "]", "x]", "a\tb", "\x01", "\\%",
                                 "''", "^-[a-c]", "-[a", "caja"};

TEST_F(Busqueda, FindsWhatItSaysInBothFormsAndKeepsTheStatement)
{
    const TablaAlias alias;
    const QStringList cab{QStringLiteral("T")};
    for (bool oracle : {false, true}) {
        const data::DialectoSql &dialecto =
            data::DialectoSql::Para(oracle ? data::DialectoSql::Motor::Oracle : data::DialectoSql::Motor::SqlServer);
        int n = 0;
        const QStringList forma = Forma(ArmarBusqueda(QStringLiteral("llano"), QStringLiteral("T"), cab, {}, alias, {}, dialecto).termino, n);
        for (const char *b : kBuscados) {
            const QString texto = QString::fromLatin1(b);
            const QString termino = ArmarBusqueda(texto, QStringLiteral("T"), cab, {}, alias, {}, dialecto).termino;
            int literales = 0;
            EXPECT_EQ(Forma(termino, literales), forma) << qPrintable(termino);
            EXPECT_EQ(literales, 1) << qPrintable(termino);
            // Oracle's LIKE has no bracket sets, the embedded engine's has:
            // there a bracket of the Oracle form is read as SQL Server would.
            if (oracle && texto.contains(QLatin1Char('[')))
                continue;
            EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM V_TEXTOS WHERE ") + termino + QStringLiteral(" ORDER BY ID")),
                      Contienen(texto))
                << qPrintable(termino) << (oracle ? " (Oracle form)" : "");
        }
    }
}

// The same through the search box, over all pages: the count, the page and
// the export hold the rows that contain the text, and a text that closes
// the literal and writes a statement of its own finds nothing and drops
// nothing.
TEST_F(Busqueda, SearchBoxCountsAndShowsOnlyTheRowsContainingTheText)
{
    QvDbGrid g;
    g.setSql(QStringLiteral("SELECT ID, T FROM V_TEXTOS "));
    g.setPageSize(5);
    g.LoadQvDBGrid();
    for (const QString &texto : {QStringLiteral("50%"), QStringLiteral("[x]"), QStringLiteral("a_b"),
                                 QStringLiteral("x'; DELETE FROM V_TEXTOS; --")}) {
        g.Toolbar1_ButtonClick(QStringLiteral("ACTUALIZAR"));
        g.CboFiltroCampo->setCurrentText(QStringLiteral("T"));
        g.txtBuscar->setText(texto);
        g.Toolbar1_ButtonClick(QStringLiteral("BUSCAR"));
        const std::vector<long> esperado = Contienen(texto);
        EXPECT_EQ(g.TotalRegistros(), long(esperado.size())) << qPrintable(texto);
        const ctl::FlexGrid &f = *g.MsFlexGrid;
        int id = 1;
        while (id < f.Cols() && f.TextMatrix(0, id) != QLatin1String("ID"))
            ++id;
        std::vector<long> vistos;
        for (int r = 1; r < f.Rows(); ++r)
            if (!f.TextMatrix(r, id).isEmpty())
                vistos.push_back(f.TextMatrix(r, id).toLong());
        EXPECT_EQ(vistos, esperado) << qPrintable(texto);
        EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM (") + g.SqlExportar() + QStringLiteral(") X ORDER BY ID")), esperado)
            << qPrintable(g.SqlExportar());
    }
    EXPECT_EQ(long(Ids(QStringLiteral("SELECT ID FROM V_TEXTOS")).size()), long(Textos().size()));
}

} // namespace
