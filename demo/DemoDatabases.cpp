/*
 * Builds SQLite databases filled with a repeatable shop demo: articles with prices, stock, unit
 * equivalences, search tables and, if a program folder is given, pictures. EnsureDemoDatabases or
 * CreateDemoDatabases has the whole set built in a staging folder; each database is made by
 * CreateEmbeddedDatabase, which runs a bundled SQL script and, except for statistics, calls
 * GenerateDemoArticles. Article values come from pick(), a hash of article number and purpose, so
 * a larger demo repeats the rows of a smaller one. Rows are loaded with indexes and triggers
 * dropped, and these are made again at the end. A mark file written last tells finishStagedDemo
 * whether a staged set may replace the databases in use.
 */
#include "demo/DemoDatabases.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ado {

namespace {

// ---------------------------------------------------------------------------
// A prepared statement owned for the loops that write the demo's rows

[[noreturn]] void fail(sqlite3 *db, const QString &what)
{
    // sqlite3_errmsg describes the latest call on the connection, so this must run before anything
    // else uses db. Both texts go in through a single arg call, so a percent sign in the SQL is
    // not taken for a placeholder.
    throw EmbeddedDatabaseError(
        QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db))).toStdString());
}

// Binding parameters count from 1 and result columns from 0, as in SQLite itself. For inserts the
// cycle is bind, run, bind again; for queries, call row() until it gives false. The connection is
// borrowed and must outlive the object.
class Statement {
public:
    // SQLite keeps its own copy of the SQL, so a temporary string may be passed. When preparing
    // fails, st_ stays null and the constructor throws; the destructor does not run then, and
    // there is nothing to finalize.
    Statement(sqlite3 *db, const char *sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK)
            fail(db, QString::fromUtf8(sql));
    }
    ~Statement() { sqlite3_finalize(st_); }
    // A copy would finalize the same sqlite3_stmt a second time.
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void text(int i, const QString &v)
    {
        const QByteArray u = v.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the UTF-8 buffer is gone when this
        // method returns.
        sqlite3_bind_text(st_, i, u.constData(), u.size(), SQLITE_TRANSIENT);
    }
    // Tells a null QString from an empty one: a default-constructed string becomes SQL NULL, while
    // "" is stored as empty text.
    void textOrNull(int i, const QString &v)
    {
        if (v.isNull())
            sqlite3_bind_null(st_, i);
        else
            text(i, v);
    }
    void integer(int i, long long v) { sqlite3_bind_int64(st_, i, v); }
    void real(int i, double v) { sqlite3_bind_double(st_, i, v); }
    void null(int i) { sqlite3_bind_null(st_, i); }
    // For statements that give no rows: even SQLITE_ROW counts as a failure here.
    void run()
    {
        if (sqlite3_step(st_) != SQLITE_DONE)
            fail(db_, QString::fromUtf8(sqlite3_sql(st_)));
        sqlite3_reset(st_);
        // A reset alone keeps the old values. Clearing them makes a parameter not bound for the
        // next row NULL, which the price rows rely on for offer dates and unused price columns.
        sqlite3_clear_bindings(st_);
    }
    // True while a row is ready for columnText; false at the end of the result. An error throws,
    // so it can't pass for an empty result.
    bool row()
    {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail(db_, QString::fromUtf8(sqlite3_sql(st_)));
        return false;
    }
    // Valid only after row() gave true. SQL NULL comes back as a null QString, and numbers arrive
    // as text, which is how row ids are read further down.
    QString columnText(int i) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st_, i)));
    }

private:
    sqlite3 *db_;
    sqlite3_stmt *st_ = nullptr;
};

void exec(sqlite3 *db, const char *sql) { ExecuteSql(db, sql); }

// ---------------------------------------------------------------------------
// Deterministic numbers: one value per article and purpose, independent of
// how many articles are made.

std::uint64_t mix(std::uint64_t x)
{
    // The SplitMix64 step. The arithmetic is unsigned and wraps modulo 2^64, and each stage can be
    // reversed, so two different inputs never give the same output.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The purpose keeps the choices for one article independent: 1 to 13 serve the article rows and 20
// the pictures. Reusing a number ties two choices together, and renumbering one changes the
// generated data.
std::uint64_t pick(long long article, int purpose)
{
    // The article is cast to unsigned before multiplying, so a large product wraps instead of
    // being a signed overflow.
    return mix(mix(static_cast<std::uint64_t>(article) * 0x100000001B3ull + 0x5DEECE66Dull)
               ^ static_cast<std::uint64_t>(purpose));
}

double round2(double v) { return std::round(v * 100.0) / 100.0; }
double round4(double v) { return std::round(v * 10000.0) / 10000.0; }

// Codes are padded on the left so that text order follows numeric order: "   9" sorts before "
// 10". A code longer than the width is returned whole, not cut.
QString right(const QString &code, int width) { return code.rightJustified(width, QLatin1Char(' ')); }

// EAN-13 / DUN-14 check digit over the leading digits.
QChar gs1CheckDigit(const QString &digits)
{
    int sum = 0;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        // Weights run from the right, 3 for the last digit, then 1, 3 and so on, so the same loop
        // serves 12 and 13 leading digits.
        const int d = digits.at(n - 1 - i).digitValue();
        sum += (i % 2 == 0) ? d * 3 : d;
    }
    // For 779000000001 the sum is 1*3 + 9 + 7*3 + 7 = 40; 10 - 0 gives 10, which the outer modulo
    // turns into 0. For 779000000002 the sum is 43 and the digit 7.
    return QChar('0' + (10 - sum % 10) % 10);
}

// ---------------------------------------------------------------------------
// Kinds of article of the demo. Codes refer to rows of demo_main.sql.

enum ListMask { L1 = 1, L2 = 2, L3 = 4, L4 = 8 };

// One row is a template from which many articles are drawn. Its codes must match the reference
// rows of the demo script; only the brands are checked at run time.
struct ArticleKind {
    const char *rubro;
    const char *familia;
    const char *unidad;
    // VAT as a percentage, 21 meaning 21 %. Generated sale prices already include it.
    double iva;
    const char *destino;     // TalleDefault
    // A weighable kind gets no box code, no second barcode and no proposed quantity, even when it
    // has a supplier.
    bool pesable;
    bool exento;
    bool hotelSeasons;       // classes 1-4 are the season prices
    // Null also leaves out the purchase-list row, the stock rows and the box and second barcodes.
    const char *supplier;    // account code, nullptr for own production
    int moneda;              // 1 pesos, 2 dollars
    double costMin, costMax; // in the article's currency
    // A fraction, not a percentage: 0.08 of a first price of 1694.00 is stored as 135.52, and the
    // price itself is not raised by it.
    double internalTax;      // share of the price as Impuestos
    // Bit 0 stands for list 1 up to bit 3 for list 4, tested by shifting in the price loop.
    int lists;               // sale lists the article is in
    // Relative to the sum of all weights: with the present table the sum is 78, so a weight of 6
    // is about 7.7 % of the articles.
    int weight;              // how often the kind occurs
    const char *brands;      // '|'-separated brand codes
    const char *nouns;       // '|'-separated
    const char *sizes;       // '|'-separated, may be empty
};

// Order and weights decide which kind each article number gets. Adding, moving or reweighting a
// row therefore gives existing numbers other kinds, not just new ones.
const ArticleKind kKinds[] = {
    {"1", "010101", "UD", 21, "", false, false, false, "2001", 1, 900, 9000, 0, L1 | L2 | L3, 6, "1|2|3|14",
     "ACEITE DE GIRASOL|ACEITE DE OLIVA|ACEITE DE MAIZ|VINAGRE DE ALCOHOL|VINAGRE DE MANZANA",
     "500 ML|900 ML|1,5 LT"},
    {"1", "010102", "UD", 21, "", false, false, false, "2001", 1, 500, 4500, 0, L1 | L2 | L3, 6, "1|3|4|14",
     "ARVEJAS|CHOCLO CREMOSO|DURAZNOS EN ALMIBAR|ATUN AL NATURAL|PURE DE TOMATE|LENTEJAS",
     "300 GR|350 GR|520 GR"},
    {"1", "010103", "UD", 21, "", false, false, false, "2001", 1, 600, 3500, 0, L1 | L2 | L3, 6, "1|2|5|14",
     "FIDEOS TIRABUZON|FIDEOS SPAGHETTI|MOSTACHOLES|ARROZ LARGO FINO|ARROZ INTEGRAL|HARINA 000|POLENTA",
     "500 GR|1 KG"},
    {"2", "010201", "UD", 21, "", false, false, false, "2002", 1, 700, 6500, 0, L1 | L2 | L3 | L4, 6, "2|6|9",
     "LECHE ENTERA|LECHE DESCREMADA|YOGUR BEBIBLE FRUTILLA|QUESO CREMA|MANTECA|DULCE DE LECHE|QUESO RALLADO",
     "200 GR|500 GR|1 LT"},
    {"3", "010202", "KG", 10.5, "", true, false, false, "2003", 1, 4500, 14000, 0, L1 | L3, 4, "5|15",
     "ASADO|VACIO|MATAMBRE|NALGA|PECHUGA DE POLLO|BONDIOLA DE CERDO|CARNE PICADA", ""},
    {"4", "010203", "KG", 10.5, "", true, false, false, "2004", 1, 600, 4000, 0, L1 | L3, 4, "15",
     "PAPA|CEBOLLA|TOMATE|LECHUGA|ZANAHORIA|MANZANA ROJA|BANANA|LIMÓN", ""},
    {"5", "020101", "UD", 21, "B,", false, false, false, "2005", 1, 800, 3500, 0.08, L1 | L2 | L3 | L4, 5,
     "3|7|8", "GASEOSA COLA|GASEOSA LIMA LIMON|GASEOSA NARANJA|AGUA TONICA", "500 ML|1,5 LT|2,25 LT"},
    {"5", "020102", "UD", 21, "B,", false, false, false, "2005", 1, 500, 2000, 0, L1 | L2 | L3 | L4, 4,
     "7|8|13", "AGUA MINERAL|AGUA CON GAS|AGUA SABORIZADA POMELO", "500 ML|1,5 LT"},
    {"5", "020103", "UD", 21, "B,", false, false, false, "2005", 1, 900, 3000, 0, L1 | L2 | L3 | L4, 3,
     "3|9", "JUGO DE NARANJA|JUGO MULTIFRUTA|JUGO DE DURAZNO", "1 LT"},
    {"6", "020201", "UD", 21, "B,", false, false, false, "2006", 1, 2500, 25000, 0.1, L1 | L2 | L3 | L4, 4,
     "6|10|11", "VINO MALBEC|VINO CABERNET|VINO TORRONTÉS|ESPUMANTE BRUT", "750 ML"},
    {"6", "020202", "UD", 21, "B,", false, false, false, "2006", 1, 1200, 4500, 0.08, L1 | L2 | L3 | L4, 3,
     "6|12|13", "CERVEZA RUBIA|CERVEZA NEGRA|CERVEZA IPA", "473 ML|1 LT"},
    {"6", "020203", "UD", 21, "B,", false, false, false, "2006", 2, 12, 60, 0.2, L1 | L3 | L4, 2,
     "10|12", "FERNET|WHISKY|VODKA|GIN", "750 ML|1 LT"},
    {"7", "0301", "UD", 21, "", false, false, false, "2007", 1, 700, 6000, 0, L1 | L2, 4, "4|7|14",
     "LAVANDINA|DETERGENTE|LIMPIADOR DE PISOS|ESPONJA MULTIUSO|DESENGRASANTE", "500 ML|750 ML|1 LT"},
    {"7", "0302", "UD", 21, "", false, false, false, "2007", 1, 2000, 12000, 0, L1 | L2, 2, "4|7",
     "JABÓN EN POLVO|SUAVIZANTE|QUITAMANCHAS", "800 GR|3 KG"},
    {"8", "0401", "UD", 21, "", false, false, false, "2008", 1, 1500, 9000, 0, L1 | L2, 4, "8|11|13",
     "SHAMPOO|ACONDICIONADOR|JABÓN DE TOCADOR|DESODORANTE|PASTA DENTAL", "90 GR|200 ML|400 ML"},
    {"8", "0402", "UD", 21, "", false, false, false, "2008", 1, 3000, 18000, 0, L1 | L2, 2, "8|11",
     "PAÑALES|TOALLITAS HÚMEDAS|CREMA PARA BEBÉ", "CHICO|MEDIANO|GRANDE"},
    {"9", "050101", "PORC", 10.5, "C,", false, false, false, nullptr, 1, 3000, 12000, 0, L1 | L3 | L4, 3,
     "15", "MILANESA NAPOLITANA|BIFE DE CHORIZO|RAVIOLES|ÑOQUIS|ENSALADA CÉSAR|POLLO AL HORNO",
     "CON PAPAS FRITAS|CON PURÉ|CON ENSALADA"},
    {"9", "050102", "PORC", 10.5, "C,", false, false, false, nullptr, 1, 2000, 7000, 0, L1 | L3 | L4, 2,
     "15", "HAMBURGUESA COMPLETA|LOMITO|TOSTADO DE JAMÓN Y QUESO|EMPANADA DE CARNE|PIZZA MUZZARELLA", ""},
    {"9", "050103", "PORC", 10.5, "C,", false, false, false, nullptr, 1, 1200, 4000, 0, L1 | L3 | L4, 2,
     "15", "FLAN CASERO|HELADO DOS BOCHAS|TIRAMISÚ|ENSALADA DE FRUTAS", ""},
    {"10", "050201", "UD", 10.5, "B,", false, false, false, nullptr, 1, 500, 2500, 0, L1 | L3 | L4, 2,
     "15", "CAFÉ CHICO|CAFÉ CON LECHE|CAPUCHINO|TÉ|MEDIALUNA", ""},
    {"10", "050202", "UD", 21, "B,R,", false, false, false, nullptr, 1, 2500, 8000, 0, L1 | L3 | L4, 2,
     "15", "FERNET CON COLA|GIN TONIC|MOJITO|DAIQUIRI|CAIPIRINHA", ""},
    {"11", "0601", "NOCH", 21, "", false, false, true, nullptr, 1, 30000, 120000, 0, L1 | L4, 1,
     "15", "HABITACIÓN SINGLE|HABITACIÓN DOBLE|HABITACIÓN TRIPLE|SUITE", "VISTA CIUDAD|VISTA AL LAGO"},
    {"12", "0602", "UD", 0, "C,", false, true, false, nullptr, 1, 3000, 25000, 0, L1 | L4, 1,
     "15", "DESAYUNO BUFFET|LAVANDERIA|COCHERA|SPA|TRASLADO AL AEROPUERTO", ""},
};

constexpr int kKindCount = int(sizeof(kKinds) / sizeof(kKinds[0]));

struct KindText {
    QStringList brands, nouns, sizes;
};

// Factors for price classes 1 to 8, applied to the first price. Entry 0 is not read, as class 1
// takes that price directly; the same holds for the season table.
const double kClassFactor[8] = {1.00, 0.85, 1.10, 0.95, 0.90, 0.80, 1.15, 1.05};
const double kSeasonFactor[8] = {1.00, 1.25, 1.60, 2.00, 0.90, 0.80, 1.00, 1.10};
// Sale lists "   1".."   4": price of the list against the article's price.
const double kListFactor[4] = {1.00, 0.90, 1.20, 1.30};

// Returns a reference into kKinds, not a copy, because the caller gets the kind's index by
// subtracting pointers. totalWeight must be the sum of the table's weights, and above zero.
const ArticleKind &kindOf(long long n, int totalWeight)
{
    int w = int(pick(n, 1) % std::uint64_t(totalWeight));
    for (const ArticleKind &k : kKinds) {
        // Walks the weights as consecutive ranges. With w = 13, the first two kinds take off 6
        // each, leaving 1, which is below the third kind's 6, so the third is chosen.
        if (w < k.weight)
            return k;
        w -= k.weight;
    }
    return kKinds[0];
}

QString isoDay(long long dayOffset, int hour)
{
    // A fixed base day instead of today's date, so that every run writes the same timestamps.
    static const QDate base(2024, 1, 2);
    return QStringLiteral("%1 %2:00:00")
        .arg(base.addDays(dayOffset).toString(QStringLiteral("yyyy-MM-dd")))
        .arg(hour, 2, 10, QLatin1Char('0'));
}

QString pictureName(const QString &code)
{
    // The stored path uses backslashes and the unpadded article number. WriteDemoPictures must
    // write to the same folder under the same name.
    return QStringLiteral("Imagenes\\ImagenesWeb\\%1.bmp").arg(code);
}

// ---------------------------------------------------------------------------
// Pictures: uncompressed 24-bit BMP, written by hand (the loader links no Qt
// Gui).

QByteArray bmp(int w, int h, const std::function<std::uint32_t(int, int)> &rgbAt)
{
    // BMP rows are padded to a multiple of four bytes: a width of 150 needs 450 bytes and takes
    // 452, a width of 20 needs exactly 60.
    const int stride = (w * 3 + 3) & ~3;
    const int dataSize = stride * h;
    // 54 is the 14-byte file header plus the 40-byte info header. The zero fill also supplies the
    // row padding and the header fields not set below, among them compression 0, meaning
    // uncompressed.
    QByteArray out(54 + dataSize, '\0');
    // Writes byte by byte, lowest first, so the file is little-endian on whatever machine builds
    // it.
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&](int at, std::uint16_t v) {
        out[at] = char(v & 0xFF);
        out[at + 1] = char(v >> 8);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, std::uint32_t(out.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, std::uint32_t(w));
    // A positive height declares that rows are stored bottom-up, which the row address in the loop
    // below must match.
    put32(22, std::uint32_t(h));
    put16(26, 1);
    put16(28, 24);
    put32(34, std::uint32_t(dataSize));
    // Pixels per metre, about 72 per inch, for both axes.
    put32(38, 2835);
    put32(42, 2835);
    for (int y = 0; y < h; ++y) {
        char *row = out.data() + 54 + (h - 1 - y) * stride;  // bottom-up
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = rgbAt(x, y);
            row[x * 3] = char(c & 0xFF);             // blue
            row[x * 3 + 1] = char((c >> 8) & 0xFF);  // green
            row[x * 3 + 2] = char((c >> 16) & 0xFF); // red
        }
    }
    return out;
}

// Fits w x h into a box keeping proportions, never enlarging.
void fitInto(int w, int h, int boxW, int boxH, int *outW, int *outH)
{
    // The tighter side decides and 1.0 caps the scale: 150 x 180 in a 60 x 80 box uses 0.4 and
    // gives 60 x 72, while a 200 x 240 box leaves it at 150 x 180. Width and height must not be
    // zero.
    const double scale = std::min({1.0, double(boxW) / w, double(boxH) / h});
    *outW = std::max(1, int(std::lround(w * scale)));
    *outH = std::max(1, int(std::lround(h * scale)));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as a failure too, so a full disk is not taken for success when fewer
    // bytes are accepted.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw EmbeddedDatabaseError(QStringLiteral("cannot write %1").arg(path).toStdString());
}

// Drops the schema objects of a type that meet a condition on
// sqlite_master; gives the statements that make them again.
std::vector<QString> DropSchemaObjects(sqlite3 *db, const char *type, const char *condition)
{
    // Everything is read into memory first and the query finalized at the end of the inner block,
    // so no DROP runs while the schema table is still being read.
    std::vector<QString> names, made;
    {
        // Type and condition are pasted into the SQL as they are, so they must be constants of the
        // program. The type serves both as the value looked for and, in upper case, as the keyword
        // after DROP.
        Statement q(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = '%1' AND %2")
                            .arg(QLatin1String(type), QLatin1String(condition))
                            .toUtf8()
                            .constData());
        while (q.row()) {
            names.push_back(q.columnText(0));
            made.push_back(q.columnText(1));
        }
    }
    for (const QString &name : names)
        exec(db, QStringLiteral("DROP %1 %2").arg(QString::fromLatin1(type).toUpper(), name).toUtf8().constData());
    return made;
}

} // namespace

// Expects the reference rows to be loaded and a transaction to be open, as CreateEmbeddedDatabase
// arranges. Returns the number of price-list rows written, sale and purchase together. With a
// count of zero the loop is skipped, but dropped indexes and triggers are still made again.
long long GenerateDemoArticles(sqlite3 *db, int articleCount, bool withPictures)
{
    // Reference texts from the demo's own rows, so names live in one place.
    QMap<QString, QString> brandName;
    {
        Statement q(db, "SELECT IdTipo, Descripcion FROM TA_TipoArticulo");
        // Keys are trimmed because the kinds name brands by unpadded codes.
        while (q.row())
            brandName.insert(q.columnText(0).trimmed(), q.columnText(1));
    }
    // Slots 1 to 4 hold the sale lists' names and slot 0 that of purchase list 11. Other lists,
    // and codes that are not numbers (toInt gives 0), are ignored.
    QString listName[5];
    {
        Statement q(db, "SELECT IdLista, Nombre FROM MA_PRECIOSCAB");
        while (q.row()) {
            const int n = q.columnText(0).trimmed().toInt();
            if (n >= 1 && n <= 4)
                listName[n] = q.columnText(1);
            else if (n == 11)
                listName[0] = q.columnText(1);
        }
    }
    // Runs parallel to kKinds, same index for the same kind, so the texts are split once per kind
    // and not once per article.
    std::vector<KindText> texts(kKindCount);
    int totalWeight = 0;
    for (int i = 0; i < kKindCount; ++i) {
        const ArticleKind &k = kKinds[i];
        texts[i].brands = QString::fromUtf8(k.brands).split('|');
        texts[i].nouns = QString::fromUtf8(k.nouns).split('|');
        // Splitting "" would give one empty piece; skipping it leaves the list empty, and the
        // description then gets no trailing blank.
        texts[i].sizes = QString::fromUtf8(k.sizes).split('|', Qt::SkipEmptyParts);
        totalWeight += k.weight;
        // Checked before any index is dropped or article written, so an unknown brand stops the
        // load early instead of leaving descriptions without a brand name.
        for (const QString &b : texts[i].brands)
            if (!brandName.contains(b))
                throw EmbeddedDatabaseError(
                    QStringLiteral("demo brand %1 missing from the reference data").arg(b).toStdString());
    }

    // Prepared before the triggers are dropped. A statement from sqlite3_prepare_v2 is compiled
    // anew after a schema change, so the inserts below no longer fire them. Parameter numbers
    // follow the column list and must be shifted together with it.
    Statement art(db,
        "INSERT INTO MA_ARTICULOS (ID, IdArticulo, Descripcion, IdUnidad, IdRubro, IdTipo, IdFamilia, Moneda,"
        " CuentaProveedor, CodigoArtProveedor, CodigoBarra, CODIGOBARRADUN, UD_TTE, CODIGOBARRA1, UMCB1,"
        " UD_CPRA, UD_STOCK, CuentaContable, CuentaContableC,"
        " PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6, PRECIO7, PRECIO8, Costo,"
        " Utl_P1, Utl_P2, Utl_P3, Utl_P4, Utl_P5, Utl_P6, Utl_P7, Utl_P8, Impuestos, TasaIVA,"
        " Exento, Suspendido, Pesable, UsaSerie, UsaLote, TalleDefault, CantidadPropuesta, RutaImagen,"
        " DESDETRIGGER, fhultimocosto, fhalta)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19,"
        " ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27, ?28, ?29, ?30, ?31, ?32, ?33, ?34, ?35, ?36, ?37, ?38,"
        " ?39, ?40, ?41, 0, 0, ?42, ?43, ?44, 0, ?45, ?46)");
    Statement price(db,
        "INSERT INTO MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, NOMBRE, DESCRIPCIONARTICULO, RUBRO, Idunidad,"
        " CUENTAPROVEEDOR, COSTO, PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6, PRECIO7, PRECIO8,"
        " IDMONEDA, UTILIDAD, ConIVA, DESDETRIGGER, IDARTICULOPROVEEDOR, fhofertadesde, fhofertahasta)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19,"
        " ?20, 0, ?21, ?22, ?23)");
    Statement stock(db, "INSERT INTO MV_STOCK (IdArticulo, IdDeposito, Stock, PuntoPedido) VALUES (?1, ?2, ?3, ?4)");
    // One IDUNIDAD equals COEFICIENTE of IDUNIDAD_EQUIV: a "CJ" is 6, 12 or 24 units, a "KG" 1000
    // "GR", a "DOC" 12 "UD". PARATODOS is 1 on the shared rows and 0 on an article's own box.
    Statement equiv(db,
        "INSERT INTO S_TA_EQUIV (IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV, COEFICIENTE, PARATODOS)"
        " VALUES (?1, ?2, ?3, ?4, ?5)");

    // Secondary indexes are rebuilt once after the load: much faster for
    // large demos than keeping them up to date row by row.
    const std::vector<QString> indexSql =
        DropSchemaObjects(db, "index", "sql IS NOT NULL AND tbl_name IN ('MA_ARTICULOS', 'MA_PRECIOS', 'MV_STOCK', 'S_TA_EQUIV',"
                                       " 'TV_PLANILLA_PRECIOS_RESUMIDO')");
    // So are the search tables and the price sheet's table: filled in one
    // pass at the end, their triggers off meanwhile.
    const std::vector<QString> triggerSql =
        DropSchemaObjects(db, "trigger", "substr(name, 1, 3) IN ('TB_', 'TV_') AND tbl_name IN ('MA_ARTICULOS', 'MA_PRECIOS')");

    static const int kReorder[4] = {0, 10, 24, 50};
    static const int kBox[3] = {6, 12, 24};
    bool kgShared = false;
    bool dozenShared = false;
    long long priceRows = 0;

    // Numbering starts at 1, and n is at once the row's ID, the source of its code and barcodes,
    // and the seed of all its choices.
    for (long long n = 1; n <= articleCount; ++n) {
        const ArticleKind &k = kindOf(n, totalWeight);
        const KindText &t = texts[std::size_t(&k - kKinds)];
        const QString code = right(QString::number(n), 25);
        const QString brand = t.brands.at(int(pick(n, 2) % std::uint64_t(t.brands.size())));
        QString desc = t.nouns.at(int(pick(n, 3) % std::uint64_t(t.nouns.size())));
        // Brand 15 adds no brand name to the description.
        if (brand != QLatin1String("15"))
            desc += QLatin1Char(' ') + brandName.value(brand);
        if (!t.sizes.isEmpty())
            desc += QLatin1Char(' ') + t.sizes.at(int(pick(n, 4) % std::uint64_t(t.sizes.size())));
        const QString unit = right(QString::fromLatin1(k.unidad), 4);
        const QString rubro = right(QString::fromLatin1(k.rubro), 4);
        const QString moneda = right(QString::number(k.moneda), 4);

        // Cost in cents, prices with VAT (the demo's master prices include it).
        const long long spanCents = std::llround((k.costMax - k.costMin) * 100);
        // The + 1 makes the upper limit reachable: a range of 900 to 9000 has 810000 cents of span
        // and gives costs from 900.00 to 9000.00.
        const double cost = round2(k.costMin + double(pick(n, 5) % std::uint64_t(spanCents + 1)) / 100.0);
        const double margin = 30 + double(pick(n, 6) % 31);  // 30..60 %
        const double vat = 1 + k.iva / 100.0;
        double prices[8], margins[8];
        const double p1 = round2(cost * (1 + margin / 100.0) * vat);
        for (int c = 0; c < 8; ++c) {
            prices[c] = c == 0 ? p1 : round2(p1 * (k.hotelSeasons ? kSeasonFactor[c] : kClassFactor[c]));
            // Works back from the rounded price to the margin. Cost 1000 with margin 40 and VAT 21
            // % gives 1694.00; class 2 at 0.85 is 1439.90, and 1439.90 / 1.21 / 1000 - 1 makes 19
            // %.
            margins[c] = round4((prices[c] / vat / cost - 1) * 100);
        }
        const double internalTax = round2(p1 * k.internalTax);

        // Both stay null for own production and are then stored as NULL by textOrNull.
        QString supplier, supplierCode;
        if (k.supplier) {
            supplier = QString::fromLatin1(k.supplier);
            // The supplier's last digit and the article number: supplier 2003 and article 42 give
            // "3-000042", padded to 25.
            supplierCode = right(QStringLiteral("%1-%2").arg(supplier.right(1)).arg(n, 6, 10, QLatin1Char('0')), 25);
        }
        // Three fixed digits and nine of the article number make the 12 that the check digit
        // needs; this holds up to article 999999999.
        const QString ean12 = QStringLiteral("779%1").arg(n, 9, 10, QLatin1Char('0'));
        const QString barcode = right(ean12 + gs1CheckDigit(ean12), 25);
        const bool retail = k.supplier && !k.pesable;
        QString dun, altBarcode;
        const int boxOf = kBox[pick(n, 7) % 3];
        if (retail && n % 5 == 0) {
            // The leading 1 changes the weighted sum, so the check digit is computed again:
            // article 5 has sum 52 and digit 8 in its barcode, but 55 and digit 5 here.
            const QString dun13 = QStringLiteral("1") + ean12;
            dun = right(dun13 + gs1CheckDigit(dun13), 25);
        }
        if (retail && n % 7 == 0) {
            const QString alt12 = QStringLiteral("789%1").arg(n, 9, 10, QLatin1Char('0'));
            altBarcode = right(alt12 + gs1CheckDigit(alt12), 25);
        }
        const bool picture = withPictures && n <= kDemoPictureCount;

        art.integer(1, n);
        art.text(2, code);
        art.text(3, desc);
        art.text(4, unit);
        art.text(5, rubro);
        art.text(6, right(brand, 4));
        art.text(7, QString::fromLatin1(k.familia));
        art.text(8, moneda);
        art.textOrNull(9, supplier);
        art.textOrNull(10, supplierCode);
        art.text(11, barcode);
        art.textOrNull(12, dun);
        // The transport unit is filled only together with a box code; the matching "CJ"
        // equivalence is written further down under the same condition.
        if (dun.isNull())
            art.null(13);
        else
            art.text(13, QStringLiteral("  CJ"));
        art.textOrNull(14, altBarcode);
        if (altBarcode.isNull())
            art.null(15);
        else
            art.text(15, unit);
        art.text(16, unit);
        art.text(17, unit);
        art.text(18, QStringLiteral("4.1.01"));
        art.text(19, QStringLiteral("5.1.01"));
        // Prices take parameters 20 to 27 and margins 29 to 36; the cost sits between them at 28.
        for (int c = 0; c < 8; ++c) {
            art.real(20 + c, prices[c]);
            art.real(29 + c, margins[c]);
        }
        art.real(28, cost);
        art.real(37, internalTax);
        art.real(38, k.iva);
        art.integer(39, k.exento ? 1 : 0);
        // Every 97th article is suspended, so the demo has a few of them.
        art.integer(40, n % 97 == 0 ? 1 : 0);
        art.integer(41, k.pesable ? 1 : 0);
        art.text(42, QString::fromLatin1(k.destino));
        art.real(43, retail ? double(kReorder[pick(n, 8) % 4]) : 0.0);
        if (picture)
            art.text(44, pictureName(QString::number(n)));
        else
            art.null(44);
        // Days 600 to 659, while the creation date below takes days 0 to 599: the last cost date
        // is always later than the creation date.
        art.text(45, isoDay(600 + long(pick(n, 9) % 60), 10));
        art.text(46, isoDay(long(pick(n, 10) % 600), 9));
        art.run();

        // Price-list rows: every sale list of the kind, and the purchase list.
        for (int l = 0; l < 4; ++l) {
            if (!(k.lists & (1 << l)))
                continue;
            price.text(1, right(QString::number(l + 1), 4));
            price.text(2, QStringLiteral("V"));
            price.text(3, code);
            price.text(4, listName[l + 1]);
            price.text(5, desc);
            price.text(6, rubro);
            price.text(7, unit);
            price.textOrNull(8, supplier);
            price.real(9, cost);
            // Each list scales the prices already rounded, then rounds again: 1694.00 on list 2,
            // at 0.90, becomes 1524.60.
            for (int c = 0; c < 8; ++c)
                price.real(10 + c, round2(prices[c] * kListFactor[l]));
            price.text(18, moneda);
            price.real(19, margins[0]);
            price.integer(20, 1);
            price.null(21);
            // Offer dates go on list 1 only, for every 13th article. Elsewhere both parameters
            // stay unbound and are stored as NULL.
            if (l == 0 && n % 13 == 0) {
                price.text(22, QStringLiteral("2025-01-01 00:00:00"));
                price.text(23, QStringLiteral("2030-12-31 23:59:59"));
            }
            price.run();
            ++priceRows;
        }
        // The purchase list carries the cost as its single price. Prices 2 to 8 are left unbound,
        // hence NULL, and the VAT flag is 0 because the cost is without VAT.
        if (k.supplier) {
            price.text(1, QStringLiteral("  11"));
            price.text(2, QStringLiteral("C"));
            price.text(3, code);
            price.text(4, listName[0]);
            price.text(5, desc);
            price.text(6, rubro);
            price.text(7, unit);
            price.text(8, supplier);
            price.real(9, cost);
            price.real(10, cost);
            price.text(18, moneda);
            price.real(19, 0);
            price.integer(20, 0);
            price.text(21, supplierCode);
            price.run();
            ++priceRows;
        }

        if (k.supplier) {
            stock.text(1, code);
            stock.text(2, QStringLiteral("   1"));
            stock.real(3, double(pick(n, 11) % 300));
            stock.real(4, double(kReorder[pick(n, 12) % 4]));
            stock.run();
            // Every third article with a supplier also has stock in the second store, with no
            // reorder point there.
            if (n % 3 == 0) {
                stock.text(1, code);
                stock.text(2, QStringLiteral("   2"));
                stock.real(3, double(pick(n, 13) % 40));
                stock.real(4, 0);
                stock.run();
            }
        }

        if (!dun.isNull()) {
            equiv.text(1, code);
            equiv.text(2, QStringLiteral("  CJ"));
            equiv.text(3, unit);
            equiv.real(4, boxOf);
            equiv.integer(5, 0);
            equiv.run();
        }
        // Equivalences shared by every article, kept on the first article of
        // their unit.
        if (!kgShared && unit == QLatin1String("  KG")) {
            kgShared = true;
            equiv.text(1, code);
            equiv.text(2, unit);
            equiv.text(3, QStringLiteral("  GR"));
            equiv.real(4, 1000);
            equiv.integer(5, 1);
            equiv.run();
        }
        // Needs a retail article, so the dozen lands on the first "UD" article that is bought in
        // and not on a service or a drink made in the house.
        if (!dozenShared && unit == QLatin1String("  UD") && retail) {
            dozenShared = true;
            equiv.text(1, code);
            equiv.text(2, QStringLiteral(" DOC"));
            equiv.text(3, unit);
            equiv.real(4, 12);
            equiv.integer(5, 1);
            equiv.run();
        }
    }
    // With no triggers found, the derived tables are left alone here and below.
    if (!triggerSql.empty()) {
        // the price sheet's rows as its view gives them, in key order
        exec(db, "DELETE FROM TV_PLANILLA_PRECIOS_RESUMIDO; DELETE FROM TV_PLANILLA_PRECIOS_PENDIENTE;");
        exec(db, "INSERT INTO TV_PLANILLA_PRECIOS_RESUMIDO SELECT ID, IDARTICULO, DESCRIPCION, IDUNIDAD, RUBRO, MARCA,"
                 " PRECIO1, PRECIO2, PRECIO3, PRECIO4, PRECIO5, PRECIO6, PRECIO7, PRECIO8, IDLISTA, DESTINO"
                 " FROM TV_PLANILLA_PRECIOS_FILAS ORDER BY IDLISTA, ID");
    }
    // Made again only after the price sheet's table is filled, since that table's own indexes were
    // dropped as well.
    for (const QString &sql : indexSql)
        exec(db, sql.toUtf8().constData());
    if (!triggerSql.empty()) {
        exec(db, "DELETE FROM MA_ARTICULOS_BUSQUEDA; DELETE FROM MA_PRECIOS_BUSQUEDA; DELETE FROM MA_BUSQUEDA_PENDIENTE;");
        // The search table's rowid is the article's ID, and for prices the view's Fila, so a match
        // leads straight back to its row.
        exec(db, "INSERT INTO MA_ARTICULOS_BUSQUEDA (rowid, Texto) SELECT ID, Texto FROM V_MA_ARTICULOS_BUSQUEDA");
        exec(db, "INSERT INTO MA_PRECIOS_BUSQUEDA (rowid, Texto) SELECT Fila, Texto FROM V_MA_PRECIOS_BUSQUEDA"
                 " ORDER BY Fila");
        // Written in one go, the tables hold a dozen segments each, and a
        // search reads every trigram from each of them: merged into one, it
        // finds each trigram's doclist in one place.
        exec(db, "INSERT INTO MA_ARTICULOS_BUSQUEDA (MA_ARTICULOS_BUSQUEDA) VALUES ('optimize');"
                 " INSERT INTO MA_PRECIOS_BUSQUEDA (MA_PRECIOS_BUSQUEDA) VALUES ('optimize');");
        // Last of all: with the triggers in place during the load, each article and price insert
        // would have fired them.
        for (const QString &sql : triggerSql)
            exec(db, sql.toUtf8().constData());
    }
    return priceRows;
}

void WriteDemoPictures(const QString &programDir)
{
    // One box of width and height for each of the folders thumbs0 to thumbs4.
    static const int kThumbBox[5][2] = {{20, 24}, {60, 80}, {100, 120}, {200, 240}, {300, 360}};
    const int w = 150, h = 180;
    QDir dir(programDir);
    const QString folder = QStringLiteral("Imagenes/ImagenesWeb");
    for (int t = 0; t < 5; ++t)
        if (!dir.mkpath(folder + QStringLiteral("/thumbs%1").arg(t)))
            throw EmbeddedDatabaseError(QStringLiteral("cannot create %1").arg(dir.filePath(folder)).toStdString());

    for (int n = 1; n <= kDemoPictureCount; ++n) {
        // A coloured card with a lighter disc, different for every article.
        const std::uint64_t r = pick(n, 20);
        // Each colour channel has its 0x40 bit set, so no card is darker than 64 per channel; the
        // disc also sets 0x80, so its channels are at least 192.
        const std::uint32_t base = 0x404040u | std::uint32_t(r & 0xBFBFBFu);
        const std::uint32_t disc = base | 0x808080u;
        // The factors map a thumbnail's pixels back to full-size coordinates, so every size shows
        // the same disc. In a 20 x 24 thumbnail the factor is 7.5, and pixel x = 10 lands on 75,
        // the centre.
        auto painter = [&](double sx, double sy) {
            return [=](int x, int y) -> std::uint32_t {
                const double fx = x * sx - w / 2.0, fy = y * sy - h / 2.0;
                return fx * fx + fy * fy < (w / 3.0) * (w / 3.0) ? disc : base;
            };
        };
        const QString name = QString::number(n) + QStringLiteral(".bmp");
        writeFile(dir.filePath(folder + QLatin1Char('/') + name), bmp(w, h, painter(1.0, 1.0)));
        for (int t = 0; t < 5; ++t) {
            int tw, th;
            fitInto(w, h, kThumbBox[t][0], kThumbBox[t][1], &tw, &th);
            writeFile(dir.filePath(folder + QStringLiteral("/thumbs%1/").arg(t) + name),
                      bmp(tw, th, painter(double(w) / tw, double(h) / th)));
        }
    }
}

void CreateEmbeddedDatabase(const QString &path, EmbeddedKind kind, const EmbeddedOptions &options)
{
    // The lambda receives the open connection and adds the optional contents: demo rows first,
    // then the caller's fixture SQL.
    CreateSchemaDatabase(path, kind, [&](sqlite3 *db) {
        if (options.demoData) {
            // One transaction for the whole load, which spares SQLite a commit per row; an
            // exception on the way skips the COMMIT.
            exec(db, "BEGIN");
            const bool pictures = !options.programDir.isEmpty();
            if (kind == EmbeddedKind::Statistics) {
                ExecuteSqlScript(db, EmbeddedSqlText(QStringLiteral("demo_stats.sql")));
            } else {
                ExecuteSqlScript(db, EmbeddedSqlText(QStringLiteral("demo_main.sql")));
                int count = options.articleCount;
                if (kind != EmbeddedKind::Main) {
                    // A target holds the main database's articles but does not
                    // replicate onwards itself.
                    exec(db, "DELETE FROM TA_TPV; DELETE FROM TA_CONFIGURACION WHERE Clave LIKE 'GRP%'");
                    // Caps the count without raising it. Since values depend on the article number
                    // alone, a target's articles equal the first ones of the main database.
                    count = std::min(count, kDemoTargetArticleCount);
                }
                GenerateDemoArticles(db, count, pictures);
                if (options.encipher) {
                    // One enciphering per user: each takes its own nonce, so
                    // equal passwords never show as equal stored texts.
                    QList<long long> usuarios;
                    {
                        // The row ids are collected before the first UPDATE, so the table is not
                        // changed while a query is walking through it.
                        Statement filas(db, "SELECT rowid FROM TA_USUARIOS");
                        while (filas.row())
                            usuarios << filas.columnText(0).toLongLong();
                    }
                    Statement pw(db, "UPDATE TA_USUARIOS SET Password = ?1 WHERE rowid = ?2");
                    for (const long long fila : usuarios) {
                        pw.text(1, options.encipher(QString::fromLatin1(kDemoPassword)));
                        pw.integer(2, fila);
                        pw.run();
                    }
                }
            }
            // Pictures are shared files in the program folder, so only the main database writes
            // them, although the targets' article rows name them too.
            if (pictures && kind == EmbeddedKind::Main)
                WriteDemoPictures(options.programDir);
            exec(db, "COMMIT");
        }
        // Runs after the demo's commit in a transaction of its own, so it can build on the demo
        // rows; it also applies when no demo data was asked for.
        if (!options.fixtureSql.isEmpty()) {
            exec(db, "BEGIN");
            ExecuteSqlScript(db, options.fixtureSql);
            exec(db, "COMMIT");
        }
    });
}

void CreateEmbeddedDatabase(const QString &path, EmbeddedKind kind, bool withDemoData)
{
    EmbeddedOptions o;
    o.demoData = withDemoData;
    CreateEmbeddedDatabase(path, kind, o);
}

namespace {

// The demo set is built whole in this folder of the data folder, marked
// complete, and only then moved over the old set, file by file; a run
// killed on the way is finished (or discarded) by the next one.
QString stagingFolder(const QString &dataDir) { return QDir(dataDir).filePath(QStringLiteral(".demo-nueva")); }
// Only the file's existence counts; nothing is written into it.
QString completeMark(const QString &staging) { return QDir(staging).filePath(QStringLiteral("COMPLETA")); }

// Keep the main database last: EnsureDemoDatabases takes its file as the sign that a demo is
// already there.
const char *const kDemoSet[] = {kStatisticsDatabase, kDemoPointOfSale1, kDemoPointOfSale2, kDemoCompanyGroup,
                                kDemoMainDatabase};

// A complete staged set goes into place (the main database, whose file
// marks a finished demo, last); an incomplete one is thrown away. True when
// a set was put in place.
bool finishStagedDemo(const QString &dataDir)
{
    const QString staging = stagingFolder(dataDir);
    if (!QFileInfo::exists(staging))
        return false;
    const bool complete = QFileInfo::exists(completeMark(staging));
    if (complete) {
        for (const char *name : kDemoSet) {
            const QString from = EmbeddedDatabaseFile(staging, QString::fromLatin1(name));
            // A file absent from a complete set was already moved by a run that stopped halfway,
            // so it is skipped. If a move fails, the exception leaves the folder and its mark in
            // place, and the next call can go on from there.
            if (QFileInfo::exists(from) && !ReplaceDatabaseFile(from, EmbeddedDatabaseFile(dataDir, QString::fromLatin1(name))))
                throw EmbeddedDatabaseError(
                    QStringLiteral("cannot put the demo database %1 in place").arg(QString::fromLatin1(name)).toStdString());
        }
    }
    QDir(staging).removeRecursively();
    return complete;
}

} // namespace

void CreateDemoDatabases(const QString &dataDir, const DemoOptions &options)
{
    MakeDatabaseFolder(dataDir);
    // A complete set left by an earlier run is put in place before the folder is cleared, so it is
    // still there if the new build fails.
    finishStagedDemo(dataDir);
    const QString staging = stagingFolder(dataDir);
    QDir(staging).removeRecursively();
    MakeDatabaseFolder(staging);
    EmbeddedOptions o;
    o.demoData = true;
    o.articleCount = options.articleCount;
    o.encipher = options.encipher;
    try {
        CreateEmbeddedDatabase(EmbeddedDatabaseFile(staging, QString::fromLatin1(kStatisticsDatabase)),
                               EmbeddedKind::Statistics, o);
        // Set before the targets are made, because a non-empty folder is what fills the picture
        // path of their first articles.
        o.programDir = options.programDir;  // same article rows in every target
        for (const char *name : {kDemoPointOfSale1, kDemoPointOfSale2})
            CreateEmbeddedDatabase(EmbeddedDatabaseFile(staging, QString::fromLatin1(name)), EmbeddedKind::PointOfSale, o);
        CreateEmbeddedDatabase(EmbeddedDatabaseFile(staging, QString::fromLatin1(kDemoCompanyGroup)),
                               EmbeddedKind::CompanyGroup, o);
        CreateEmbeddedDatabase(EmbeddedDatabaseFile(staging, QString::fromLatin1(kDemoMainDatabase)),
                               EmbeddedKind::Main, o);
        // Written only after all five databases are built, so a run killed earlier leaves no mark
        // and its set is discarded.
        QFile mark(completeMark(staging));
        if (!mark.open(QIODevice::WriteOnly) || !mark.flush())
            throw EmbeddedDatabaseError(QStringLiteral("cannot write %1").arg(mark.fileName()).toStdString());
        mark.close();
    } catch (...) {
        // A failed build removes only the staged set; the databases already in the data folder
        // have not been touched by it.
        QDir(staging).removeRecursively();
        throw;
    }
    finishStagedDemo(dataDir);
}

void CreateDemoDatabases(const QString &dataDir, int articleCount)
{
    DemoOptions o;
    o.articleCount = articleCount;
    CreateDemoDatabases(dataDir, o);
}

// True when a set was put in place, whether finished from an earlier run or newly built; false
// when the main database was already there.
bool EnsureDemoDatabases(const QString &dataDir, const DemoOptions &options)
{
    // Comes before the test for the main database: an old one may still be in place while a
    // complete newer set waits in staging.
    if (QFileInfo::exists(dataDir) && finishStagedDemo(dataDir))
        return true;
    if (QFileInfo::exists(EmbeddedDatabaseFile(dataDir, QString::fromLatin1(kDemoMainDatabase))))
        return false;
    CreateDemoDatabases(dataDir, options);
    return true;
}

} // namespace ado
