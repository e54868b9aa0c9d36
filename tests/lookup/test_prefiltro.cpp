// The article search's narrowing by the trigram tables on the embedded
// engine: the rows with it are the rows of the LIKE alone, for the texts the
// lookup sends (found, not found, short, wildcards typed, quotes, control
// characters) and for an article written after the tables were folded.
#include "BaseConsultas.h"

#include "lookup/PrefiltroConsulta.h"
#include "lookup/SubConsultaLike.h"
#include "lookup/forms/Lib_FrmCons3.h"
#include "startup/Configuracion.h"

namespace {

// Takes the place of the list dialog: it notes the statement it was asked to list and answers at
// once with an empty result. The string belongs to the test and has to outlive each dialog made
// with it.
struct Visto : lookup::DialogoLista {
    QString *sql;
    explicit Visto(QString *s) : sql(s) {}
    lookup::ResultadoLista Mostrar(const lookup::ParametrosLista &p) override
    {
        *sql = p.Sql;
        return {};
    }
};

} // namespace

// Compares searches with and without the trigram tables over the articles of the base fixture, a
// few with awkward texts, and one that is still waiting to be folded.
class PrefiltroConsulta : public BaseConsultas {
protected:
    // Each of these articles carries something that LIKE or a literal treats specially: a percent
    // sign, an underscore, brackets, a quote, accented letters or a tab.
    QString MasFixture() const override
    {
        return Articulo(QStringLiteral("A-50"), QStringLiteral("Vino 50% tinto")) +
               Articulo(QStringLiteral("T_R"), QStringLiteral("Tapa_rosca [x] roja")) +
               Articulo(QStringLiteral("OH"), QStringLiteral("O'Higgins té")) +
               Articulo(QStringLiteral("CAF"), QStringLiteral("Café molido")) +
               Articulo(QStringLiteral("TAB"), QStringLiteral("Linea\tdoble"));
    }
    void SetUp() override
    {
        BaseConsultas::SetUp();
        // The tables brought up to date, then one article noted only.
        gConexion->gCnn.Execute(QStringLiteral("DELETE FROM V_MA_BUSQUEDA_PENDIENTE"));
        // Written after the pending table was emptied, so it is the only article noted there.
        // Written before, it would lose its note and the case for late articles would test
        // something else.
        gConexion->gCnn.Execute(Articulo(QStringLiteral("NUEVO-1"), QStringLiteral("Vino nuevo")));
    }
    // Gives the first column of every row, trimmed and sorted, so two statements can be compared
    // whatever their order. Repeated rows are kept, so a narrowing that doubled a row would show.
    static QStringList Codigos(const QString &sql)
    {
        QStringList out;
        ado::Recordset rs = gConexion->gCnn.Execute(sql);
        for (; !rs.Eof(); rs.MoveNext())
            out << rs.Fields(0L).Value().toString().trimmed();
        out.sort();
        return out;
    }
};

TEST_F(PrefiltroConsulta, MismasFilasQueElLike)
{
    // The precondition of the %nuevo% case: exactly one article waits to be folded.
    ASSERT_EQ(Codigos(QStringLiteral("SELECT ID FROM MA_BUSQUEDA_PENDIENTE")).size(), 1);
    // Narrowing needs three fixed characters in a row. %Pa% and %]% are too short, and in T_R% the
    // underscore is a wildcard that parts the T from the R. %agua%gas% has enough in each piece.
    struct Caso {
        const char *columna, *patron;
        bool narrow;  // the tables can stand for the search
        int hallados; // rows of the LIKE alone
    } casos[] = {
        {"DESCRIPCION", "%agua%", true, 2},
        {"VT_MA_ARTICULOS.DESCRIPCION", "%agua%gas%", true, 1},
        {"DESCRIPCION", "agua%", true, 2},
        {"DESCRIPCION", "%zzzz%", true, 0},
        {"DESCRIPCION", "%Pa%", false, 2},
        {"DESCRIPCION", "%50%tinto%", true, 1},
        {"DESCRIPCION", "%50[%] tin%", true, 1},
        {"DESCRIPCION", "%Tapa_rosca%", true, 1},
        {"DESCRIPCION", "%[t]apa%", true, 1},
        {"DESCRIPCION", "%[x] roj%", true, 0}, // a class, not the brackets
        {"DESCRIPCION", "%[[]x] roj%", true, 1},
        {"DESCRIPCION", "%osca [%", true, 0}, // a [ no ] closes: nothing, as SQL Server answers
        {"DESCRIPCION", "%]%", false, 1},
        {"DESCRIPCION", "%O'Hig%", true, 1},
        {"DESCRIPCION", "%D'An%", true, 1}, // suspended: still listed by the view
        {"DESCRIPCION", "%gins té%", true, 1},
        {"DESCRIPCION", "%cafe%", true, 0},
        {"DESCRIPCION", "%CAFÉ mol%", true, 1},
        {"DESCRIPCION", "%Linea\tdoble%", true, 1},
        {"DESCRIPCION", "%nuevo%", true, 1}, // written after the fold
        {"IDARTICULO", "%345%", true, 3},
        {"IDARTICULO", "  T_R%", false, 0},
        {"IDARTICULO", "%  A-50%", true, 1}, // the code's padding
        {"IDARTICULO", "%NUEVO-1%", true, 1},
        {"IdUnidad", "%1%", false, 14},
        {"ID", "%1%", false, 6},
        {"Stock", "%20%", false, 1},       // not in the tables
        {"V_MA_PRECIOS.DESCRIPCION", "%agua%", false, 2},
    };
    for (const Caso &c : casos) {
        const QString columna = QString::fromUtf8(c.columna), patron = QString::fromUtf8(c.patron);
        SCOPED_TRACE(columna.toStdString() + " LIKE " + patron.toStdString());
        // The view has the column under its bare name, so the 13 characters of "V_MA_PRECIOS." are
        // cut off for the plain statement, while the narrowing is still asked with the qualified
        // name.
        const QString like = QStringLiteral("SELECT IdArticulo FROM VT_MA_ARTICULOS WHERE ") +
                             (columna.startsWith(QLatin1String("V_MA_PRECIOS.")) ? columna.mid(13) : columna) +
                             QStringLiteral(" LIKE ") + data::DialectoSql::LiteralTexto(patron);
        const QStringList solo = Codigos(like);
        // The plain LIKE is checked against a fixed count first; otherwise two results that were
        // wrong in the same way would pass as equal.
        EXPECT_EQ(solo.size(), c.hallados) << solo.join(QLatin1Char(',')).toStdString();
        const QString previo = lookup::PrefiltroBusquedaArticulos(QStringLiteral("VT_MA_ARTICULOS"), columna, patron);
        EXPECT_EQ(!previo.isEmpty(), c.narrow) << previo.toStdString();
        if (!previo.isEmpty()) {
            // A condition joined with AND can only take rows away, so equal lists mean that the
            // narrowing lost none.
            EXPECT_EQ(Codigos(like + QStringLiteral(" AND ") + previo), solo);
        }
    }
    // Another table is never narrowed.
    EXPECT_EQ(lookup::PrefiltroBusquedaArticulos(QStringLiteral("STK_MA_ARTICULOS"), QStringLiteral("DESCRIPCION"),
                                                 QStringLiteral("%agua%")),
              QString());
}

// The statement the lookup lists: narrowed on this engine, the same rows.
TEST_F(PrefiltroConsulta, LaBusquedaDelFormularioLlevaElPrefiltro)
{
    QString sql;
    // The factory refers to the local string, so the former one must be back in place before this
    // test ends.
    const auto anterior = lookup::EstableceDialogoLista([&sql] { return std::make_unique<Visto>(&sql); });
    CreaConsultasDefault();
    struct Caso {
        const char *texto;
        bool porCodigo, contiene, narrow;
    } casos[] = {
        {"agua gas", false, true, true}, {"agua", false, false, true}, {"Pa", false, true, false},
        {"NUEVO", true, true, true},     {"345", true, true, true},   {"50% tinto", false, true, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        // The setting chooses between a search anywhere in the text (SI) and one from its start
        // (NO), and is written anew for each case.
        GrabaDfg(QStringLiteral("UsaConsultaLIKE"), c.contiene ? QStringLiteral("SI") : QStringLiteral("NO"));
        QString tabla = QStringLiteral("V_MA_Articulos"), resultado;
        // Emptied each time, so a lookup that never reached the dialog cannot pass with the
        // statement of the case before.
        sql.clear();
        SubConsultaLike(tabla, QString::fromUtf8(c.texto), resultado, 0, c.porCodigo, QString());
        const qsizetype p = sql.indexOf(QStringLiteral(" AND VT_MA_ARTICULOS.ID IN ("));
        EXPECT_EQ(p >= 0, c.narrow) << sql.toStdString();
        if (p >= 0) {
            EXPECT_FALSE(Codigos(sql).isEmpty());
            // The narrowing is the last part of the statement, so cutting at p leaves the same
            // search without it. The check above rules out two empty lists that agree by chance.
            EXPECT_EQ(Codigos(sql), Codigos(sql.left(p)));
        }
    }
    // Another engine gets the statement as it always was.
    const QString propia = gConexion->gConnString;
    // Only the connection text changes. The open connection stays as it is, and the statement is
    // noted but never run, so no Oracle server is needed.
    gConexion->gConnString = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=u;Password=p;");
    QString tabla = QStringLiteral("V_MA_Articulos"), resultado;
    sql.clear();
    SubConsultaLike(tabla, QStringLiteral("agua"), resultado, 0, false, QString());
    // Put back before the check, so that a failure cannot leave the wrong engine set for what
    // follows.
    gConexion->gConnString = propia;
    // The percent sign in front of agua depends on the last case of the loop, which left the
    // setting at SI.
    EXPECT_TRUE(sql.endsWith(QStringLiteral("LIKE '%agua%' "))) << sql.toStdString();
    lookup::EstableceDialogoLista(anterior);
}

// The list's own F5 narrowing: the same rows with the tables as without,
// and no narrowing where the view's name or ID would not be its own.
TEST_F(PrefiltroConsulta, LaReconsultaDeLaListaDaLasMismasFilas)
{
    // The base already has a WHERE and an ORDER BY, so the added condition has to go between them
    // for the statement to run.
    const QString base = QStringLiteral("SELECT TOP 1000 VT_MA_ARTICULOS.DESCRIPCION,VT_MA_ARTICULOS.IDARTICULO FROM "
                                        "VT_MA_ARTICULOS  with(nolock)  WHERE SUSPENDIDO = 0 ORDER BY DESCRIPCION");
    struct Caso {
        const char *columna, *texto;
        bool contiene, narrow;
    } casos[] = {
        {"DESCRIPCION", "agua gas", true, true}, {"DESCRIPCION", "vino", true, true},   {"DESCRIPCION", "Ag*gas", false, true},
        {"IDARTICULO", "345", true, true},       {"DESCRIPCION", "pa", true, false},    {"DESCRIPCION", "zzzz", true, true},
        {"DESCRIPCION", "nuevo", true, true},    {"Stock", "20", true, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.columna) + " / " + c.texto);
        // The second argument of Reinicia is the only difference between the two: con may use the
        // trigram tables and sin may not.
        lookup::Reconsulta con, sin;
        con.Reinicia(base, true);
        sin.Reinicia(base, false);
        // Each object gets its own copy of the text, so nothing that one call does to it can reach
        // the other.
        QString t1 = QString::fromUtf8(c.texto), t2 = t1;
        con.Agrega(QString::fromLatin1(c.columna), t1, c.contiene);
        sin.Agrega(QString::fromLatin1(c.columna), t2, c.contiene);
        EXPECT_EQ(con.Sentencia().contains(QStringLiteral("MA_ARTICULOS_BUSQUEDA")), c.narrow) << con.Sentencia().toStdString();
        EXPECT_EQ(Codigos(con.Sentencia()), Codigos(sin.Sentencia()));
    }
    // Shows that the late article is really there to be found, so the nuevo case above does not
    // compare two empty lists.
    EXPECT_FALSE(Codigos(QStringLiteral("SELECT IdArticulo FROM VT_MA_ARTICULOS WHERE Descripcion LIKE '%nuevo%'")).isEmpty());
    // An alias, a join and another table: three forms that must stay without narrowing although it
    // is switched on. Only the text of the statement is looked at; none of them is run.
    for (const char *otra : {"SELECT A.DESCRIPCION FROM VT_MA_ARTICULOS A", "SELECT DESCRIPCION FROM VT_MA_ARTICULOS LEFT JOIN "
                                                                            "V_MA_Precios P ON P.IdArticulo = VT_MA_ARTICULOS.IdArticulo",
                             "SELECT DESCRIPCION FROM STK_MA_ARTICULOS"}) {
        lookup::Reconsulta r;
        r.Reinicia(QString::fromLatin1(otra), true);
        QString t = QStringLiteral("agua");
        r.Agrega(QStringLiteral("DESCRIPCION"), t, true);
        EXPECT_FALSE(r.Sentencia().contains(QStringLiteral("MA_ARTICULOS_BUSQUEDA"))) << otra;
    }
}
