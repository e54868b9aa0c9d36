// SQL Server's built-in string, logical and math functions on the embedded
// engine: each table states the documented answer and the page it is on
// (https://learn.microsoft.com/sql/t-sql/functions/<page>).
#include "tests/platform/engine/EngineCases.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE ART (ID int, Nombre varchar(20) COLLATE SQLSRV, Texto nvarchar(20) COLLATE SQLSRV, Precio money,
  Coste decimal(14,2), Alta datetime COLLATE SQLDATE, Tags varchar(40) COLLATE SQLSRV, Peso float);
INSERT INTO ART VALUES (1, 'cafe', 'Té', 12356, 2.5, '2024-05-09 10:20:30', 'rojo,azul', 1.5),
  (2, 'azucar', NULL, 123.45, -123.45, NULL, 'verde', NULL),
  (3, NULL, 'Ñu', NULL, NULL, NULL, NULL, NULL);
)SQL";

class EngineFunctions : public enginecases::EngineOnFixture {
protected:
    void SetUp() override { open(kFixture); }
};

// logical-functions-iif-transact-sql: IIF is CASE WHEN; both results the
// NULL constant is refused (CASE's 8133).
// logical-functions-choose-transact-sql: the index converted to int, NULL
// outside the list.
TEST_F(EngineFunctions, IifAndChoose)
{
    expectAnswers({
        {"SELECT IIF(45 > 30, 'TRUE', 'FALSE')", "TRUE"},
        {"SELECT IIF(NULL = 1, 'a', 'b')", "b"},
        {"SELECT IIF(ID = 1, 'uno', 'otro') FROM ART ORDER BY ID", "uno;otro;otro"},
        {"SELECT IIF(ID > 1, Nombre, 'x') FROM ART WHERE ID = 3", "NULL"},
        {"SELECT IIF(45 > 30, NULL, NULL)", "error 8133"},
        {"SELECT CHOOSE(3, 'Manager', 'Director', 'Developer', 'Tester')", "Developer"},
        {"SELECT CHOOSE(0, 'a', 'b')", "NULL"},
        {"SELECT CHOOSE(5, 'a', 'b')", "NULL"},
        {"SELECT CHOOSE(2.9, 'a', 'b', 'c')", "b"},
        {"SELECT CHOOSE(NULL, 'a', 'b')", "NULL"},
        {"SELECT CHOOSE(2, 'a', NULL)", "NULL"},
    });
}

// concat-transact-sql, concat-ws-transact-sql: NULL is an empty text (and
// CONCAT_WS leaves out its separator too); a number or a date is the text
// CONVERT gives it (money with two decimals, a decimal with its scale, a
// datetime in style 0); 2 (3) to 254 arguments.
TEST_F(EngineFunctions, ConcatAndConcatWs)
{
    expectAnswers({
        {"SELECT CONCAT('Happy ', 'Birthday ', 11, '/', '25')", "Happy Birthday 11/25"},
        {"SELECT CONCAT('a', NULL, 'b')", "ab"},
        {"SELECT CONCAT(NULL, NULL)", ""},
        {"SELECT CONCAT(1, 2)", "12"},
        {"SELECT CONCAT(Precio, '|', Coste) FROM ART WHERE ID = 1", "12356.00|2.50"},
        {"SELECT CONCAT(CAST(1.50 AS decimal(5,2)), 'x')", "1.50x"},
        {"SELECT CONCAT(Alta, '') FROM ART WHERE ID = 1", "May  9 2024 10:20AM"},
        {"SELECT CONCAT(Peso, 'x') FROM ART WHERE ID = 1", "1.5x"},
        {"DECLARE @m money = 5; SELECT CONCAT(@m, '')", "5.00"},
        {"SELECT CONCAT('a')", "error 189"},
        {"SELECT CONCAT_WS(',', 'a', NULL, 'b')", "a,b"},
        {"SELECT CONCAT_WS(',', NULL, NULL)", ""},
        {"SELECT CONCAT_WS(',', 'a', '', 'b')", "a,,b"},
        {"SELECT CONCAT_WS(' - ', ID, Nombre, Precio) FROM ART ORDER BY ID", "1 - cafe - 12356.00;2 - azucar - 123.45;3"},
        {"SELECT CONCAT_WS('-', CAST(5 AS money), CAST(1.5 AS decimal(4,2)))", "5.00-1.50"},
        {"SELECT CONCAT_WS(',', 'a')", "error 189"},
    });
}

// translate-transact-sql, patindex-transact-sql (a LIKE pattern under the
// collation: case-insensitive), soundex-transact-sql and
// difference-transact-sql (H and W do not separate equal codes).
TEST_F(EngineFunctions, TranslatePatindexSoundex)
{
    expectAnswers({
        {"SELECT TRANSLATE('2*[3+4]/{7-2}', '[]{}', '()()')", "2*(3+4)/(7-2)"},
        {"SELECT TRANSLATE('abcdef', 'abc', 'bcd')", "bcddef"},
        {"SELECT TRANSLATE('abc', 'ab', 'x')", "error 9828"},
        {"SELECT TRANSLATE(NULL, 'a', 'b')", "NULL"},
        {"SELECT PATINDEX('%ter%', 'interesting data')", "3"},
        {"SELECT PATINDEX('%en_ure%', 'Please ensure the door is locked!')", "8"},
        {"SELECT PATINDEX('%[^ 0-9A-Za-z]%', 'Please ensure the door is locked!')", "33"},
        {"SELECT PATINDEX('ter%', 'interesting')", "0"},
        {"SELECT PATINDEX('int%', 'interesting')", "1"},
        {"SELECT PATINDEX('%TER%', 'interesting')", "3"},
        {"SELECT PATINDEX('%ing', 'interesting')", "9"},
        {"SELECT PATINDEX('%a%', NULL)", "NULL"},
        {"SELECT SOUNDEX('Smith')", "S530"},
        {"SELECT SOUNDEX('Smythe')", "S530"},
        {"SELECT SOUNDEX('Anothers')", "A536"},
        {"SELECT SOUNDEX('Ashcraft')", "A261"},
        {"SELECT SOUNDEX('Pfister')", "P236"},
        {"SELECT SOUNDEX(NULL)", "NULL"},
        {"SELECT DIFFERENCE('Smithers', 'Smythers')", "4"},
        {"SELECT DIFFERENCE('Anothers', 'Brothers')", "2"},
        {"SELECT DIFFERENCE('Green', 'Greene')", "4"},
        {"SELECT DIFFERENCE('Blotchet-Halls', 'Greene')", "0"},
    });
}

// string-split-transact-sql: a row a piece, empty pieces kept, none for a
// NULL text; ordinal only with enable_ordinal 1; a one-character separator;
// joined to a table's rows with CROSS / OUTER APPLY.
TEST_F(EngineFunctions, StringSplit)
{
    expectAnswers({
        {"SELECT value FROM STRING_SPLIT('Lorem ipsum dolor sit amet.', ' ')", "Lorem;ipsum;dolor;sit;amet."},
        {"SELECT value FROM STRING_SPLIT('a,,b', ',')", "a;;b"},
        {"SELECT COUNT(*) FROM STRING_SPLIT(NULL, ',')", "0"},
        {"SELECT COUNT(*) FROM STRING_SPLIT('', ',')", "1"},
        {"SELECT value FROM STRING_SPLIT('b,a,c', ',') ORDER BY value DESC", "c;b;a"},
        {"SELECT ordinal FROM STRING_SPLIT('a-b-c', '-', 1) WHERE value = 'c'", "3"},
        {"SELECT ordinal FROM STRING_SPLIT('a,b', ',', 0)", "error 207"},
        {"SELECT value FROM STRING_SPLIT('a,b', ',,')", "error 214"},
        {"SELECT ID FROM ART WHERE Nombre IN (SELECT value FROM STRING_SPLIT('CAFE,te', ','))", "1"},
        {"SELECT a.ID FROM ART a CROSS APPLY STRING_SPLIT(a.Tags, ',') s WHERE s.value = 'azul'", "1"},
        {"SELECT a.ID FROM ART a OUTER APPLY STRING_SPLIT(a.Tags, ',') s ORDER BY a.ID", "1;1;2;3"},
        {"DECLARE @s varchar(40) = 'x;y;z'; SELECT COUNT(*) FROM STRING_SPLIT(@s, ';')", "3"},
    });
}

// trim-transact-sql: TRIM([LEADING | TRAILING | BOTH] characters FROM s);
// ltrim-transact-sql, rtrim-transact-sql: the characters as a second argument.
TEST_F(EngineFunctions, TrimCharacters)
{
    expectAnswers({
        {"SELECT TRIM('     test    ')", "test"},
        {"SELECT TRIM('.,! ' FROM '     #     test    .')", "#     test"},
        {"SELECT TRIM(LEADING '.,! ' FROM '     .#     test    .')", "#     test    ."},
        {"SELECT TRIM(TRAILING '.,! ' FROM '     .#     test    .')", "     .#     test"},
        {"SELECT TRIM(BOTH '123' FROM '123abc123')", "abc"},
        {"SELECT TRIM(NULL)", "NULL"},
        {"SELECT TRIM(' ' FROM Precio) FROM ART WHERE ID = 1", "12356.00"},
        {"SELECT LTRIM('123abc.', '123.')", "abc."},
        {"SELECT RTRIM('.123abc.', 'abc.')", ".123"},
    });
}

// charindex-transact-sql, replace-transact-sql: the comparison follows the
// collation (case-insensitive by default, case-sensitive under _CS / BIN).
TEST_F(EngineFunctions, SearchAndReplaceFollowTheCollation)
{
    expectAnswers({
        {"SELECT CHARINDEX('bicycle', 'Reflectors are vital safety components of your bicycle.')", "48"},
        {"SELECT CHARINDEX('vital', 'Reflectors are vital safety components of your bicycle.', 5)", "16"},
        {"SELECT CHARINDEX('TEST', 'This is a Test')", "11"},
        {"SELECT CHARINDEX('TEST', 'This is a Test' COLLATE Latin1_General_CS_AS)", "0"},
        {"SELECT CHARINDEX('Test', 'This is a Test' COLLATE Latin1_General_CS_AS)", "11"},
        {"SELECT CHARINDEX('is', 'This is a string', 4)", "6"},
        {"SELECT CHARINDEX('is', 'This is a string', 0)", "3"},
        {"SELECT CHARINDEX('is', 'This is a string', 40)", "0"},
        {"SELECT CHARINDEX('at', 'This is a string')", "0"},
        {"SELECT CHARINDEX(NULL, 'abc')", "NULL"},
        {"SELECT REPLACE('abcdefghicde', 'cde', 'xxx')", "abxxxfghixxx"},
        {"SELECT REPLACE('ABC abc', 'abc', 'x')", "x x"},
        {"SELECT REPLACE('This is a Test' COLLATE Latin1_General_BIN, 'Test', 'desk')", "This is a desk"},
        {"SELECT REPLACE('This is a Test' COLLATE Latin1_General_BIN, 'test', 'desk')", "This is a Test"},
        {"SELECT REPLACE('abc', NULL, 'x')", "NULL"},
    });
}

// len-transact-sql (trailing blanks not counted), datalength-transact-sql
// (bytes: two a character of nvarchar), substring-, left-, right-,
// space-, replicate-, reverse-, upper-transact-sql.
TEST_F(EngineFunctions, LengthsAndPieces)
{
    expectAnswers({
        {"SELECT LEN('abc  ')", "3"},
        {"SELECT LEN('  abc')", "5"},
        {"SELECT LEN(N'abc ')", "3"},
        {"SELECT LEN(12345)", "5"},
        {"SELECT LEN(Coste) FROM ART WHERE ID = 1", "4"},
        {"SELECT DATALENGTH('abc ')", "4"},
        {"SELECT DATALENGTH(N'abc')", "6"},
        {"SELECT DATALENGTH(Texto) FROM ART WHERE ID = 1", "4"},
        {"SELECT DATALENGTH(Nombre) FROM ART WHERE ID = 1", "4"},
        {"SELECT DATALENGTH(ID) FROM ART WHERE ID = 1", "4"},
        {"SELECT DATALENGTH(CAST('abc' AS char(10)))", "10"},
        {"SELECT DATALENGTH(NULL)", "NULL"},
        {"SELECT SUBSTRING('abcdef', 0, 3)", "ab"},
        {"SELECT SUBSTRING('abcdef', -1, 3)", "a"},
        {"SELECT SUBSTRING('abcdef', -5, 3)", ""},
        {"SELECT SUBSTRING('abc', 5, 2)", ""},
        {"SELECT SUBSTRING('abc', 2, -1)", "error 537"},
        {"SELECT LEFT('abc', -1)", "error 536"},
        {"SELECT LEFT('abc', 0)", ""},
        {"SELECT RIGHT('abcdef', 2)", "ef"},
        {"SELECT LEFT(12345, 2)", "12"},
        {"SELECT 'a' + SPACE(2) + 'b'", "a  b"},
        {"SELECT SPACE(-1)", "NULL"},
        {"SELECT REPLICATE('0', 4)", "0000"},
        {"SELECT REPLICATE('ab', 0)", ""},
        {"SELECT REPLICATE('a', -1)", "NULL"},
        {"SELECT REVERSE('abc')", "cba"},
        {"SELECT REVERSE(1234)", "4321"},
        {"SELECT UPPER(N'ñandú')", "ÑANDÚ"},
        {"SELECT LOWER('ABC')", "abc"},
    });
}

// ascii-transact-sql, char-transact-sql: varchar's code page (1252: the
// euro is 128), NULL outside 0-255; unicode-transact-sql,
// nchar-transact-sql: NULL outside 0-65535 (no supplementary collation).
TEST_F(EngineFunctions, CharacterCodes)
{
    expectAnswers({
        {"SELECT ASCII('A')", "65"},
        {"SELECT ASCII('')", "NULL"},
        {"SELECT ASCII('\xe2\x82\xac')", "128"},
        {"SELECT CHAR(65) + CHAR(66)", "AB"},
        {"SELECT CHAR(233)", "\xc3\xa9"},
        {"SELECT CHAR(128)", "\xe2\x82\xac"},
        {"SELECT CHAR(256)", "NULL"},
        {"SELECT CHAR(-1)", "NULL"},
        {"SELECT UNICODE(N'\xc3\x85kergatan')", "197"},
        {"SELECT UNICODE(NULL)", "NULL"},
        {"SELECT NCHAR(197)", "\xc3\x85"},
        {"SELECT NCHAR(-1)", "NULL"},
        {"SELECT NCHAR(70000)", "NULL"},
        // CHAR the type stays a type
        {"SELECT CAST('abc' AS char(5)) + 'x'", "abc  x"},
        {"SELECT CONVERT(char(3), 'abcdef')", "abc"},
    });
}

// string-agg-transact-sql: NULLs left out with their separator, none at
// all is NULL; WITHIN GROUP (ORDER BY ...) orders the pieces; a number is
// joined as its text.
TEST_F(EngineFunctions, StringAgg)
{
    expectAnswers({
        {"SELECT STRING_AGG(Nombre, ',') FROM ART", "cafe,azucar"},
        {"SELECT STRING_AGG(Nombre, ',') WITHIN GROUP (ORDER BY Nombre) FROM ART", "azucar,cafe"},
        {"SELECT STRING_AGG(Nombre, '; ') WITHIN GROUP (ORDER BY ID DESC) FROM ART", "azucar; cafe"},
        {"SELECT STRING_AGG(ID, '-') FROM ART", "1-2-3"},
        {"SELECT STRING_AGG(Precio, ';') WITHIN GROUP (ORDER BY Precio) FROM ART", "123.45;12356.00"},
        {"SELECT STRING_AGG(Nombre, ',') FROM ART WHERE ID = 3", "NULL"},
        {"SELECT STRING_AGG(s.value, '+') WITHIN GROUP (ORDER BY s.value) FROM ART a "
         "CROSS APPLY STRING_SPLIT(a.Tags, ',') s GROUP BY ID ORDER BY ID",
         "azul+rojo;verde"},
    });
}

// format-transact-sql: .NET's standard and custom formats in the culture
// given, or the session's language (Spanish: es-ES); NULL for a format the
// type does not take; 9818 for a culture there is none of; 8116 for a text.
TEST_F(EngineFunctions, Format)
{
    expectAnswers({
        {"SELECT FORMAT(1234.5, 'N2', 'en-US')", "1,234.50"},
        {"SELECT FORMAT(1234.5, 'N2', 'es-ES')", "1.234,50"},
        {"SELECT FORMAT(1234.5, 'N2')", "1.234,50"},
        {"SELECT FORMAT(-1234.5, 'N2', 'es-ES')", "-1.234,50"},
        {"SELECT FORMAT(1234, 'N0')", "1.234"},
        {"SELECT FORMAT(1234.5, 'C', 'en-US')", "$1,234.50"},
        {"SELECT FORMAT(1234.5, 'C', 'es-ES')", "1.234,50 \xe2\x82\xac"},
        {"SELECT FORMAT(Precio, 'C', 'es-ES') FROM ART WHERE ID = 1", "12.356,00 \xe2\x82\xac"},
        {"SELECT FORMAT(Precio, 'G', 'en-US') FROM ART WHERE ID = 1", "12356.0000"},
        {"SELECT FORMAT(1234.5678, '#,##0.00', 'en-US')", "1,234.57"},
        {"SELECT FORMAT(1234.5678, '#,##0.00', 'es-ES')", "1.234,57"},
        {"SELECT FORMAT(5, '0000')", "0005"},
        {"SELECT FORMAT(123456789, '###-##-####')", "123-45-6789"},
        {"SELECT FORMAT(0.1234, '0.0%', 'en-US')", "12.3%"},
        {"SELECT FORMAT(5, '#.##')", "5"},
        {"SELECT FORMAT(0.5, '#.##', 'en-US')", ".5"},
        {"SELECT FORMAT(-5, '0;(0)')", "(5)"},
        {"SELECT FORMAT(12345.678, 'F1', 'es-ES')", "12345,7"},
        {"SELECT FORMAT(1234.5, 'E2', 'en-US')", "1.23E+003"},
        {"SELECT FORMAT(42, 'D5')", "00042"},
        {"SELECT FORMAT(255, 'X')", "FF"},
        {"SELECT FORMAT(CAST(-1 AS int), 'X')", "FFFFFFFF"},
        {"SELECT FORMAT(1.5, 'D2')", "NULL"},
        {"SELECT FORMAT(NULL, 'N2')", "NULL"},
        {"DECLARE @d decimal(10,2) = 1234.5; SELECT FORMAT(@d, 'N2', 'en-US')", "1,234.50"},
        {"SELECT FORMAT(1, 'N2', 'xx-YY')", "error 9818"},
        {"SELECT FORMAT('abc', 'N2')", "error 8116"},
        {"SELECT FORMAT(Nombre, 'N2') FROM ART WHERE ID = 1", "error 8116"},
        // dates
        {"SELECT FORMAT(Alta, 'dd/MM/yyyy HH:mm') FROM ART WHERE ID = 1", "09/05/2024 10:20"},
        {"SELECT FORMAT(Alta, 'D', 'es-ES') FROM ART WHERE ID = 1", "jueves, 9 de mayo de 2024"},
        {"SELECT FORMAT(CAST('2020-11-22' AS date), 'd', 'en-US')", "11/22/2020"},
        {"SELECT FORMAT(CAST('2020-11-22' AS date), 'D', 'en-US')", "Sunday, November 22, 2020"},
        {"SELECT FORMAT(CAST('2020-11-22' AS date), 'd', 'de-de')", "22.11.2020"},
        {"SELECT FORMAT(CAST('2020-11-22' AS date), 'dd/MM/yyyy', 'en-US')", "22/11/2020"},
    });
}

// isnumeric-transact-sql: 1 for what converts to any number type, money's
// forms among them: a currency sign, '+', '-', '.', ',' alone, thousands
// commas; float's 'e' and 'd' exponents.
TEST_F(EngineFunctions, IsnumericQuirks)
{
    expectAnswers({
        {"SELECT ISNUMERIC('$')", "1"},
        {"SELECT ISNUMERIC('\xe2\x82\xac')", "1"},
        {"SELECT ISNUMERIC('1e5')", "1"},
        {"SELECT ISNUMERIC('1d5')", "1"},
        {"SELECT ISNUMERIC('-')", "1"},
        {"SELECT ISNUMERIC('+')", "1"},
        {"SELECT ISNUMERIC('.')", "1"},
        {"SELECT ISNUMERIC(',')", "1"},
        {"SELECT ISNUMERIC('1,000')", "1"},
        {"SELECT ISNUMERIC('$1,000.00')", "1"},
        {"SELECT ISNUMERIC(' 12 ')", "1"},
        {"SELECT ISNUMERIC(CAST(12 AS money))", "1"},
        {"SELECT ISNUMERIC('')", "0"},
        {"SELECT ISNUMERIC(' ')", "0"},
        {"SELECT ISNUMERIC('abc')", "0"},
        {"SELECT ISNUMERIC('12a')", "0"},
        {"SELECT ISNUMERIC('1.2.3')", "0"},
        {"SELECT ISNUMERIC('0x1A')", "0"},
        {"SELECT ISNUMERIC(NULL)", "0"},
        {"SELECT ISNUMERIC(Alta) FROM ART WHERE ID = 1", "0"},
    });
}

// round-transact-sql, ceiling-, floor-, sign-, abs-transact-sql: the
// argument's type kept (money stays money; CEILING and FLOOR of a decimal
// lose the scale); ABS of int's least value overflows.
TEST_F(EngineFunctions, RoundingKeepsTheType)
{
    expectAnswers({
        {"SELECT ROUND(123.9994, 3)", "123.999"},
        {"SELECT ROUND(123.9995, 3)", "124"},
        {"SELECT ROUND(123.45, -2)", "100"},
        {"SELECT ROUND(150.75, 0)", "151"},
        {"SELECT ROUND(150.75, 0, 1)", "150"},
        {"SELECT ROUND(748.58, -1)", "750"},
        {"SELECT ROUND(748.58, -4)", "0"},
        {"SELECT ROUND(748.58, -3)", "error 8115"},
        {"SELECT ROUND(-2.5, 0)", "-3"},
        {"SELECT ROUND(1250, -2)", "1300"},
        {"SELECT CEILING(123.45)", "124"},
        {"SELECT CEILING(-123.45)", "-123"},
        {"SELECT FLOOR(-123.45)", "-124"},
        {"SELECT CONCAT(CEILING(Precio), '') FROM ART WHERE ID = 2", "124.00"},
        {"SELECT CONCAT(FLOOR(Precio), '') FROM ART WHERE ID = 2", "123.00"},
        {"SELECT CONCAT(FLOOR(Coste), '') FROM ART WHERE ID = 2", "-124"},
        {"SELECT SIGN(-5)", "-1"},
        {"SELECT SIGN(0)", "0"},
        {"SELECT CONCAT(SIGN(Coste), '') FROM ART WHERE ID = 2", "-1.00"},
        {"SELECT ABS(-1.5)", "1.5"},
        {"SELECT ABS(-5)", "5"},
        {"SELECT CONCAT(ABS(Coste), '') FROM ART WHERE ID = 2", "123.45"},
        {"SELECT ABS(NULL)", "NULL"},
        {"SELECT ABS(CAST(-2147483648 AS int))", "error 8115"},
    });
}

// power-transact-sql: the result has the first argument's type (an int
// power is an int, 232 past its range); sqrt-, square-, exp-, log-
// (natural, or in the base given), log10-, pi-transact-sql; 3623 for a
// value outside the function's domain.
TEST_F(EngineFunctions, PowerAndFloatFunctions)
{
    expectAnswers({
        {"SELECT POWER(2, 0.5)", "1"},
        {"SELECT POWER(2.0, 0.5)", "1.4"},
        {"SELECT POWER(2, 10)", "1024"},
        {"SELECT POWER(2, -100.0)", "0"},
        {"SELECT POWER(CAST(2.0 AS float), -1)", "0.5"},
        {"SELECT POWER(Precio, 2) FROM ART WHERE ID = 2", "15239.9025"},
        {"SELECT POWER(10, 10)", "error 232"},
        {"SELECT POWER(CAST(3 AS bigint), 40)", "error 232"},
        {"SELECT POWER(-2, 0.5)", "error 3623"},
        {"SELECT POWER(NULL, 2)", "NULL"},
        {"SELECT SQRT(16)", "4"},
        {"SELECT SQRT(-1)", "error 3623"},
        {"SELECT SQRT(NULL)", "NULL"},
        {"SELECT SQUARE(3)", "9"},
        {"SELECT EXP(0)", "1"},
        {"SELECT LOG(EXP(2))", "2"},
        {"SELECT LOG(8, 2)", "3"},
        {"SELECT LOG(0)", "error 3623"},
        {"SELECT LOG10(1000)", "3"},
        {"SELECT ROUND(PI(), 5)", "3.14159"},
    });
}

// A call with a number of arguments the function does not take fails as
// SQL Server's parser refuses it: 174 "The X function requires N
// argument(s).", 189 for CONCAT's range.
TEST_F(EngineFunctions, ArgumentCounts)
{
    const struct {
        const char *statement;
        long number;
        const char *message;
    } cases[] = {
        {"SELECT LEFT('abc')", 174, "The left function requires 2 argument(s)."},
        {"SELECT SUBSTRING('abc', 2)", 174, "The substring function requires 3 argument(s)."},
        {"SELECT ROUND(2.5)", 174, "The round function requires 2 to 3 arguments."},
        {"SELECT IIF(1 = 1, 'a')", 174, "The iif function requires 3 argument(s)."},
        {"SELECT UPPER('a', 'b')", 174, "The upper function requires 1 argument(s)."},
        {"SELECT CHAR(65, 66)", 174, "The char function requires 1 argument(s)."},
        {"SELECT LEN()", 174, "The len function requires 1 argument(s)."},
        {"SELECT STRING_AGG(Nombre) FROM ART", 174, "The string_agg function requires 2 argument(s)."},
        {"SELECT CONCAT('a')", 189, "The concat function requires 2 to 254 arguments."},
        {"SELECT CONCAT_WS(',', 'a')", 189, "The concat_ws function requires 3 to 254 arguments."},
    };
    for (const auto &c : cases) {
        try {
            long n = 0;
            engine.execute(QString::fromUtf8(c.statement), &n);
            ADD_FAILURE() << c.statement << " ran";
        } catch (const ado::EngineFailure &f) {
            EXPECT_EQ(f.errors().at(0).nativeError, c.number) << c.statement;
            EXPECT_EQ(f.errors().at(0).description.toStdString(), c.message) << c.statement;
        }
    }
}

} // namespace

namespace {

// The functions in a batch that keeps its variables from one statement to
// the next, as a script runs them.
TEST_F(EngineFunctions, InABatchWithVariables)
{
    expectAnswers({
        {"DECLARE @lista varchar(100) = ''; DECLARE @i int = 1; "
         "WHILE @i <= 3 BEGIN SET @lista = CONCAT_WS(',', NULLIF(@lista, ''), FORMAT(@i, '00')); SET @i = @i + 1 END; "
         "SELECT @lista",
         "01,02,03"},
        {"DECLARE @t varchar(40) = 'rojo,azul'; IF EXISTS (SELECT 1 FROM STRING_SPLIT(@t, ',') WHERE value = 'AZUL') "
         "SELECT IIF(PATINDEX('%z%', @t) > 0, 'si', 'no') ELSE SELECT 'nada'",
         "si"},
    });
}

} // namespace
