// The configuration-file object on a file as the suite writes it:
// Windows-1252, CR LF, comments, names in any letter case.
#include "platform/util/Cp1252.h"
#include "platform/util/UtilIni.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace {

using util::UtilIni;

// "é" is 0xE9 and "€" 0x80 in Windows-1252.
const QByteArray kFixture = "; configuracion del puesto\r\n"
                            "[ANA_TIENDAStyles]\r\n"
                            "Styles = 7 \r\n"
                            ";Clave=comentada\r\n"
                            "Vacio=\r\n"
                            "Titulo=\"  Caf\xE9 \x80  \"\r\n"
                            "\r\n"
                            "[Otra]\r\n"
                            "Styles=2\r\n"
                            "\r\n";

class UtilIniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("KT412vx.INI"));
        write(kFixture);
        UtilIni::SetDefaultFolder(dir.path());
    }
    void TearDown() override { UtilIni::SetDefaultFolder(QString()); }
    void write(const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(UtilIniTest, ReadsKeysWithoutRegardToCase)
{
    struct Case {
        const char *section, *key, *def;
        QString want;
    } cases[] = {
        {"ANA_TIENDAStyles", "Styles", "4", QStringLiteral("7")},
        {"ana_tiendastyles", "STYLES", "4", QStringLiteral("7")},
        {"Otra", "styles", "4", QStringLiteral("2")},
        {"ANA_TIENDAStyles", "Titulo", "", QStringLiteral("  Café €  ")},
        {"ANA_TIENDAStyles", "Vacio", "x", QString("")},       // present but empty: not the default
        {"ANA_TIENDAStyles", "Clave", "def", QStringLiteral("def")}, // commented out
        {"ANA_TIENDAStyles", "Falta", "4", QStringLiteral("4")},
        {"Falta", "Styles", "4", QStringLiteral("4")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UtilIni::LeerIni(path, QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                   QString::fromUtf8(c.def)),
                  c.want)
            << c.section << "/" << c.key;
    EXPECT_EQ(UtilIni::LeerIni(dir.filePath(QStringLiteral("no.ini")), QStringLiteral("a"),
                               QStringLiteral("b"), QStringLiteral("4")),
              QStringLiteral("4"));
}

TEST_F(UtilIniTest, BareNameIsFoundInTheDefaultFolderInAnyCase)
{
    EXPECT_EQ(UtilIni::LeerIni(QStringLiteral("kt412vx.ini"), QStringLiteral("Otra"), QStringLiteral("Styles")),
              QStringLiteral("2"));
    EXPECT_EQ(UtilIni::ResolvePath(QStringLiteral("kt412vx.ini")), path);
    EXPECT_EQ(UtilIni::ResolvePath(dir.path() + QStringLiteral("\\kt412VX.ini")), path);
}

TEST_F(UtilIniTest, WritingChangesOnlyItsKey)
{
    ASSERT_TRUE(UtilIni::GrabarIni(QStringLiteral("kt412vx.ini"), QStringLiteral("ana_tiendastyles"),
                                   QStringLiteral("STYLES"), QStringLiteral("9")));
    QByteArray want = kFixture;
    want.replace("Styles = 7 \r\n", "Styles=9\r\n");
    EXPECT_EQ(read(), want);

    // A new key goes at the end of its section, before the blank line.
    ASSERT_TRUE(UtilIni::GrabarIni(path, QStringLiteral("Otra"), QStringLiteral("Nueva"), QStringLiteral("€ 1")));
    want.replace("Styles=2\r\n", "Styles=2\r\nNueva=\x80 1\r\n");
    EXPECT_EQ(read(), want);

    // A new section goes at the end of the file.
    ASSERT_TRUE(UtilIni::GrabarIni(path, QStringLiteral("MI_SECCIONLimpiarPantallaDeArticulos"),
                                   QStringLiteral("Valor"), QStringLiteral("1")));
    want += "[MI_SECCIONLimpiarPantallaDeArticulos]\r\nValor=1\r\n";
    EXPECT_EQ(read(), want);
    EXPECT_EQ(UtilIni::LeerIni(path, QStringLiteral("mi_seccionlimpiarpantalladearticulos"),
                               QStringLiteral("valor"), QStringLiteral("0")),
              QStringLiteral("1"));
}

TEST_F(UtilIniTest, WritingCreatesAMissingFile)
{
    const QString fresh = dir.filePath(QStringLiteral("nuevo.ini"));
    ASSERT_TRUE(UtilIni::GrabarIni(fresh, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("Año")));
    QFile f(fresh);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[S]\r\nK=A\xF1o\r\n"));
    EXPECT_FALSE(UtilIni::GrabarIni(dir.filePath(QStringLiteral("no/existe.ini")), QStringLiteral("S"),
                                    QStringLiteral("K"), QStringLiteral("v")));
}

TEST_F(UtilIniTest, RefusesWhatWouldBreakTheFile)
{
    struct Case {
        const char *section, *key, *value;
    } cases[] = {
        {"Otra", "Styles", "1\r\n[Inyectada]\r\nClave=2"},
        {"Otra", "a=b", "1"},
        {"Otra", "[x]", "1"},
        {"Ot]ra", "k", "1"},
        {"", "k", "1"},
        {"Otra", " ", "1"},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(UtilIni::GrabarIni(path, QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                        QString::fromUtf8(c.value)))
            << c.section << "/" << c.key;
    EXPECT_EQ(read(), kFixture);
}

// A file saved by an editor as UTF-8 with its mark: the first section is
// found, the texts read as written, and a write keeps the file as it was.
TEST_F(UtilIniTest, FileWithAUtf8MarkReadsAndKeepsItsForm)
{
    write("\xEF\xBB\xBF[ANA_TIENDAStyles]\r\nStyles=7\r\nTitulo=Caf\xC3\xA9\r\n");
    EXPECT_EQ(UtilIni::LeerIni(path, QStringLiteral("ANA_TIENDAStyles"), QStringLiteral("Styles"), QStringLiteral("4")),
              QStringLiteral("7"));
    EXPECT_EQ(UtilIni::LeerIni(path, QStringLiteral("ANA_TIENDAStyles"), QStringLiteral("Titulo")),
              QStringLiteral("Café"));
    ASSERT_TRUE(UtilIni::GrabarIni(path, QStringLiteral("ANA_TIENDAStyles"), QStringLiteral("Styles"),
                                   QStringLiteral("Año")));
    EXPECT_EQ(read(), QByteArray("\xEF\xBB\xBF[ANA_TIENDAStyles]\r\nStyles=A\xC3\xB1o\r\nTitulo=Caf\xC3\xA9\r\n"));
}

// Copies through other systems leave CR alone or LF alone as line ends:
// every section is still found, and a write changes only its key's line,
// which keeps its end.
TEST_F(UtilIniTest, LinesEndedByCrOrLfAloneAreLines)
{
    for (const char *fin : {"\r", "\n"}) {
        QByteArray texto = kFixture;
        texto.replace("\r\n", fin);
        write(texto);
        EXPECT_EQ(UtilIni::LeerIni(path, QStringLiteral("ANA_TIENDAStyles"), QStringLiteral("Styles"),
                                   QStringLiteral("4")),
                  QStringLiteral("7"))
            << int(fin[0]);
        EXPECT_EQ(UtilIni::LeerIni(path, QStringLiteral("Otra"), QStringLiteral("Styles"), QStringLiteral("4")),
                  QStringLiteral("2"))
            << int(fin[0]);
        ASSERT_TRUE(UtilIni::GrabarIni(path, QStringLiteral("Otra"), QStringLiteral("Styles"), QStringLiteral("5")));
        QByteArray want = texto;
        want.replace(QByteArray("Styles=2") + fin, QByteArray("Styles=5") + fin);
        EXPECT_EQ(read(), want) << int(fin[0]);
    }
}

// The fixture's text in one of the encodings the system's profile
// functions read: Windows-1252, UTF-16 with its mark (either byte order),
// UTF-8 with its mark.
QByteArray Codifica(const QByteArray &cp1252, const std::string &forma)
{
    const QString text = util::FromCp1252(cp1252);
    if (forma == "ansi")
        return cp1252;
    if (forma == "utf8")
        return "\xEF\xBB\xBF" + text.toUtf8();
    QByteArray out = forma == "utf16le" ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(forma == "utf16le" ? lo : hi).append(forma == "utf16le" ? hi : lo);
    }
    return out;
}

// Every encoding reads the same keys, and a write keeps the encoding and
// the file's other lines: a changed key, a new key, a new section.
TEST_F(UtilIniTest, EachEncodingReadsTheSameKeysAndKeepsItsForm)
{
    for (const std::string forma : {"ansi", "utf16le", "utf16be", "utf8"}) {
        write(Codifica(kFixture, forma));
        EXPECT_EQ(UtilIni::LeerIni(path, QStringLiteral("ana_tiendastyles"), QStringLiteral("STYLES"),
                                   QStringLiteral("4")),
                  QStringLiteral("7"))
            << forma;
        EXPECT_EQ(UtilIni::LeerIni(path, QStringLiteral("ANA_TIENDAStyles"), QStringLiteral("Titulo")),
                  QStringLiteral("  Café €  "))
            << forma;
        EXPECT_EQ(UtilIni::LeerIni(path, QStringLiteral("Otra"), QStringLiteral("Styles"), QStringLiteral("4")),
                  QStringLiteral("2"))
            << forma;

        ASSERT_TRUE(UtilIni::GrabarIni(path, QStringLiteral("ANA_TIENDAStyles"), QStringLiteral("Styles"),
                                       QStringLiteral("Año €")));
        ASSERT_TRUE(UtilIni::GrabarIni(path, QStringLiteral("Otra"), QStringLiteral("Nueva"), QStringLiteral("1")));
        ASSERT_TRUE(UtilIni::GrabarIni(path, QStringLiteral("Puesto"), QStringLiteral("Valor"), QStringLiteral("0")));
        QByteArray want = kFixture;
        want.replace("Styles = 7 \r\n", "Styles=A\xF1o \x80\r\n");
        want.replace("Styles=2\r\n", "Styles=2\r\nNueva=1\r\n");
        want += "[Puesto]\r\nValor=0\r\n";
        EXPECT_EQ(read(), Codifica(want, forma)) << forma;
        EXPECT_EQ(UtilIni::LeerIni(path, QStringLiteral("ANA_TIENDAStyles"), QStringLiteral("Styles")),
                  QStringLiteral("Año €"))
            << forma;
    }
    // Outside Windows-1252 only the Unicode forms hold a character.
    write(Codifica(kFixture, "utf16le"));
    ASSERT_TRUE(UtilIni::GrabarIni(path, QStringLiteral("Otra"), QStringLiteral("Styles"), QStringLiteral("\u4E2D")));
    EXPECT_EQ(UtilIni::LeerIni(path, QStringLiteral("Otra"), QStringLiteral("Styles")), QStringLiteral("\u4E2D"));
}

// Lines a write does not change go back byte for byte, even those that do
// not decode (a stray UTF-8 byte, a lone UTF-16 surrogate) and each line's
// own end; a last line without its end gets one before a new section.
TEST_F(UtilIniTest, AWriteKeepsEveryOtherLineByteForByte)
{
    const QByteArray utf8 = "\xEF\xBB\xBF; caf\xE9 \xC3(\n[Puesto]\rStyles=7\r\n  Otra = x\n;fin";
    write(utf8);
    ASSERT_TRUE(UtilIni::GrabarIni(path, QStringLiteral("PUESTO"), QStringLiteral("styles"), QStringLiteral("8")));
    QByteArray want = utf8;
    want.replace("Styles=7\r\n", "Styles=8\r\n");
    EXPECT_EQ(read(), want);
    ASSERT_TRUE(UtilIni::GrabarIni(path, QStringLiteral("Nueva"), QStringLiteral("K"), QStringLiteral("v")));
    want += "\r\n[Nueva]\r\nK=v\r\n";
    EXPECT_EQ(read(), want);

    // UTF-16 little-endian: "; " + a lone high surrogate, LF ends.
    const QByteArray utf16 = QByteArray("\xFF\xFE;\0 \0\x00\xD8\n\0[\0S\0]\0\n\0K\0=\0\x31\0\n\0", 26);
    write(utf16);
    EXPECT_EQ(UtilIni::LeerIni(path, QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("1"));
    ASSERT_TRUE(UtilIni::GrabarIni(path, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("2")));
    QByteArray want16 = utf16;
    want16[22] = '2';
    EXPECT_EQ(read(), want16);
}

// A section written twice (two programs' saves, a hand edit) is its first
// occurrence, as the system's profile functions take it: keys under the
// second are not seen, a write goes into the first, and every line of the
// second stays as it was.
TEST_F(UtilIniTest, ARepeatedSectionIsItsFirstOccurrence)
{
    const QByteArray dos = "[Puesto]\r\nStyles=3\r\n\r\n[Otra]\r\nX=1\r\n[puesto]\r\nStyles=8\r\nSolo=segunda\r\n";
    write(dos);
    EXPECT_EQ(UtilIni::LeerIni(path, QStringLiteral("PUESTO"), QStringLiteral("Styles"), QStringLiteral("4")),
              QStringLiteral("3"));
    EXPECT_EQ(UtilIni::LeerIni(path, QStringLiteral("Puesto"), QStringLiteral("Solo"), QStringLiteral("no")),
              QStringLiteral("no"));

    ASSERT_TRUE(UtilIni::GrabarIni(path, QStringLiteral("Puesto"), QStringLiteral("Styles"), QStringLiteral("5")));
    ASSERT_TRUE(UtilIni::GrabarIni(path, QStringLiteral("Puesto"), QStringLiteral("Solo"), QStringLiteral("primera")));
    EXPECT_EQ(read(), QByteArray("[Puesto]\r\nStyles=5\r\nSolo=primera\r\n\r\n[Otra]\r\nX=1\r\n"
                                 "[puesto]\r\nStyles=8\r\nSolo=segunda\r\n"));
    EXPECT_EQ(UtilIni::LeerIni(path, QStringLiteral("Puesto"), QStringLiteral("Solo")), QStringLiteral("primera"));
}

// The file is read whole at every key: a file past the limit, a pipe or a
// device under its name is neither read (each key gives its default, at
// once) nor replaced, and the start-up can say why.
TEST_F(UtilIniTest, AFileThatCannotBeReadWholeIsLeftAlone)
{
    QByteArray grande = "[Puesto]\r\nStyles=7\r\n";
    while (grande.size() <= UtilIni::kLargoMaximo)
        grande += "; " + QByteArray(1000, '-') + "\r\n";
    write(grande);
    EXPECT_EQ(UtilIni::LeerIni(path, QStringLiteral("Puesto"), QStringLiteral("Styles"), QStringLiteral("4")),
              QStringLiteral("4"));
    EXPECT_FALSE(UtilIni::GrabarIni(path, QStringLiteral("Puesto"), QStringLiteral("Styles"), QStringLiteral("5")));
    EXPECT_EQ(read(), grande);
    EXPECT_EQ(UtilIni::Problema(QStringLiteral("kt412vx.ini")),
              QStringLiteral("El archivo de configuración ") + QDir::toNativeSeparators(path) +
                  QStringLiteral(" tiene más de 16 MB: no se lee ni se modifica, y se usan los valores por defecto"));

    // Nothing writes into the pipe: opened, the read would wait forever.
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_EQ(UtilIni::LeerIni(path, QStringLiteral("Puesto"), QStringLiteral("Styles"), QStringLiteral("4")),
              QStringLiteral("4"));
    EXPECT_FALSE(UtilIni::GrabarIni(path, QStringLiteral("Puesto"), QStringLiteral("Styles"), QStringLiteral("5")));
    EXPECT_TRUE(UtilIni::Problema(path).contains(QStringLiteral(" no es un archivo común: ")));
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
    EXPECT_EQ(UtilIni::LeerIni(path, QStringLiteral("Puesto"), QStringLiteral("Styles"), QStringLiteral("4")),
              QStringLiteral("4"));
    EXPECT_TRUE(UtilIni::Problema(path).contains(QStringLiteral(" no es un archivo común: ")));

    // A file that is there and reads, or none yet, is no problem.
    QFile::remove(path);
    EXPECT_TRUE(UtilIni::Problema(path).isEmpty());
    write(kFixture);
    EXPECT_TRUE(UtilIni::Problema(path).isEmpty());
}

TEST(Cp1252, MapsTheWindowsOnlyCharacters)
{
    const QString text = QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ ¡ÿ");
    const QByteArray bytes = util::ToCp1252(text);
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(util::FromCp1252(bytes), text);
    EXPECT_EQ(bytes.at(0), '\x80');
    // Outside the code page: one "?" per character, also beyond the BMP.
    EXPECT_EQ(util::ToCp1252(QStringLiteral("a€\u4E2D😀b")), QByteArray("a\x80??b"));
}

} // namespace
