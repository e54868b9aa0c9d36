// SQL Server's integer and decimal arithmetic on the embedded engine: the
// result's type by SQL Server's rules, and the overflow error where a value
// does not fit that type (SQLite would widen it to a bigint or a float).
// Each table states the documented answer and the page it is on.
#include "tests/platform/engine/EngineCases.h"

namespace {

const char *const kFixture = R"SQL(
CREATE TABLE CIFRA (ID int, N int, G bigint, C smallint, T tinyint, D decimal(10,2), P numeric(38,0), M money);
INSERT INTO CIFRA VALUES (1, 2000000000, 9223372036854775807, 32767, 255, 1.00, 1, 2.5),
  (2, 2000000000, 1, 1, 1, 2.00, 1, 10), (3, 7, -9223372036854775807, 1, 1, 2.00, 1, 1);
)SQL";

class EngineNumeric : public enginecases::EngineOnFixture {
protected:
    void SetUp() override { open(kFixture); }
};

// int, bigint, smallint, and tinyint (Transact-SQL): each type's range;
// arithmetic on two integers gives the wider type, at least int, and a
// result past it is "Arithmetic overflow error converting expression to
// data type int." (8115), not a wider number. ABS (Transact-SQL): ABS of
// the int -2147483648 fails the same way.
// https://learn.microsoft.com/sql/t-sql/data-types/int-bigint-smallint-and-tinyint-transact-sql
// https://learn.microsoft.com/sql/t-sql/functions/abs-transact-sql
TEST_F(EngineNumeric, IntegerArithmeticPastItsTypeFails)
{
    expectAnswers({
        {"SELECT 2147483647 + 1", "error 8115"},
        {"SELECT 65536 * 65536", "error 8115"},
        {"SELECT N + N FROM CIFRA WHERE ID = 1", "error 8115"},
        {"SELECT N * 2 FROM CIFRA WHERE ID = 1", "error 8115"},
        {"SELECT -N - N FROM CIFRA WHERE ID = 1", "error 8115"},
        {"SELECT CAST(-2147483648 AS int) / -1", "error 8115"},
        {"SELECT ABS(CAST(-2147483648 AS int))", "error 8115"},
        {"SELECT SUM(N) FROM CIFRA", "error 8115"},
        {"SELECT CAST(9223372036854775807 AS bigint) + 1", "error 8115"},
        {"SELECT G + 1 FROM CIFRA WHERE ID = 1", "error 8115"},
        {"SELECT G * 2 FROM CIFRA WHERE ID = 1", "error 8115"},
        {"SELECT G - 2 FROM CIFRA WHERE ID = 3", "error 8115"},
        {"SELECT SUM(G) FROM CIFRA WHERE ID < 3", "error 8115"},
        {"SELECT ABS(G - 1) FROM CIFRA WHERE ID = 3", "error 8115"},
        // within the type, or widened by the operand's type, it holds
        {"SELECT 2147483646 + 1", "2147483647"},
        {"SELECT CAST(65536 AS bigint) * 65536", "4294967296"},
        {"SELECT 2147483647 + CAST(1 AS bigint)", "2147483648"},
        {"SELECT SUM(CAST(N AS bigint)) FROM CIFRA", "4000000007"},
        {"SELECT G - 1 FROM CIFRA WHERE ID = 3", "-9223372036854775808"},
        // a constant past int is a numeric, and ABS of one is no int
        {"SELECT 2147483648 + 1", "2147483649"},
        {"SELECT ABS(-2147483648)", "2147483648"},
        // two smallints or tinyints keep their type ("the result has the same
        // data type", Precision, scale, and length): 220 with the value
        {"SELECT C + C FROM CIFRA WHERE ID = 1", "error 220"},
        {"SELECT T + T FROM CIFRA WHERE ID = 1", "error 220"},
        {"SELECT CAST(2 AS tinyint) - CAST(3 AS tinyint)", "error 220"},
        {"SELECT ID FROM CIFRA WHERE ID = 2 AND CAST(200 AS tinyint) * T > 0", "2"},
        {"SELECT C + 1 FROM CIFRA WHERE ID = 1", "32768"},
        {"SELECT C + T FROM CIFRA WHERE ID = 2", "2"},
    });
    QString small;
    EXPECT_EQ(engine.execute("SELECT CAST(T + T AS int) FROM CIFRA WHERE ID = 2", nullptr).rows.at(0).at(0).toInt(), 2);
    try {
        engine.execute("SELECT T + T FROM CIFRA WHERE ID = 1", nullptr);
    } catch (const ado::EngineFailure &f) {
        small = f.errors().at(0).description;
    }
    EXPECT_EQ(small.toStdString(), "Arithmetic overflow error for data type tinyint, value = 510.");
    QString message;
    try {
        long n = 0;
        engine.execute("SELECT G + 1 FROM CIFRA WHERE ID = 1", &n);
        ADD_FAILURE() << "bigint overflow ran";
    } catch (const ado::EngineFailure &f) {
        message = f.errors().at(0).description;
    }
    EXPECT_EQ(message.toStdString(), "Arithmetic overflow error converting expression to data type bigint.");
}

// The same rule holds where the sum or product is no result column: in a
// condition, inside a conversion, in a variable's value, in a write.
TEST_F(EngineNumeric, IntegerOverflowFailsWhereverTheExpressionStands)
{
    expectAnswers({
        {"SELECT 1 WHERE 65536 * 65536 > 0", "error 8115"},
        {"SELECT CAST(2147483647 + 1 AS bigint)", "error 8115"},
        {"SELECT CAST(-2147483647 - 2 AS varchar(20))", "error 8115"},
        {"SELECT ID FROM CIFRA WHERE N + 1000000000 * 2 > 0", "error 8115"},
        {"DECLARE @b bigint = 2147483647 * 2; SELECT @b", "error 8115"},
        {"DECLARE @i int = 100000; SELECT COUNT(*) FROM CIFRA WHERE @i * @i > 0", "error 8115"},
        {"DECLARE @i int = 100000; SET @i = @i * @i; SELECT @i", "error 8115"},
        {"INSERT INTO CIFRA (ID, G) SELECT 9, 65536 * 65536", "error 8115"},
        {"SELECT COUNT(*) FROM CIFRA WHERE ID = 9", "0"},
        // the wider operand, the order of the operators
        {"SELECT CAST(CAST(65536 AS bigint) * 65536 + 1 AS varchar(20))", "4294967297"},
        {"SELECT ID FROM CIFRA WHERE 20000 * 20000 / 20000 = 20000 AND ID = 1", "1"},
        {"SELECT CAST(100000 / 7 * 3 AS varchar(10))", "42855"},
        {"SELECT CAST(1 + 30000 * 2.5 AS varchar(10))", "75001.0"},
        {"DECLARE @i int = 46340; SELECT CAST(@i * @i - 1 AS varchar(12))", "2147395599"},
    });
}

// / (Division): an integer divided by an integer truncates the fraction;
// % (Modulus): the remainder takes the dividend's sign, and works on
// decimals and money too (SQLite's % would cut them to integers).
// https://learn.microsoft.com/sql/t-sql/language-elements/divide-transact-sql
// https://learn.microsoft.com/sql/t-sql/language-elements/modulo-transact-sql
TEST_F(EngineNumeric, IntegerQuotientsTruncateTowardZero)
{
    expectAnswers({
        {"SELECT -7 / 2", "-3"},
        {"SELECT -7 / -2", "3"},
        {"SELECT N / -2 FROM CIFRA WHERE ID = 3", "-3"},
        {"SELECT -7 % 3", "-1"},
        {"SELECT 7 % -3", "1"},
        {"SELECT -N % 3 FROM CIFRA WHERE ID = 3", "-1"},
        {"SELECT 10 % 4.5", "1"},
        {"SELECT CAST(10 % 4.5 AS varchar(10))", "1.0"},
        {"SELECT CAST(M % 3 AS varchar(10)) FROM CIFRA WHERE ID = 1", "2.50"},
        {"SELECT 5 / 0.0", "error 8134"},
    });
}

// Precision, scale, and length (Transact-SQL): the type of e1 op e2 when
// one is a decimal; a constant integer beside a decimal is a decimal of its
// own digits. Data type precedence (Transact-SQL): decimal is above money,
// float above both. SUM (Transact-SQL): decimal(38, s).
// https://learn.microsoft.com/sql/t-sql/data-types/precision-scale-and-length-transact-sql
// https://learn.microsoft.com/sql/t-sql/data-types/data-type-precedence-transact-sql
// https://learn.microsoft.com/sql/t-sql/functions/sum-transact-sql
TEST_F(EngineNumeric, DecimalResultsTakeSqlServersPrecisionAndScale)
{
    expectAnswers({
        {"SELECT 1.0 / 3", "0.333333"},
        {"SELECT CAST(1.0/3 AS varchar(20))", "0.333333"},
        {"SELECT CAST(2.0/3 AS varchar(10))", "0.666667"},
        {"SELECT CAST(-2.0/3 AS varchar(10))", "-0.666667"},
        {"SELECT CAST(10/4.0 AS varchar(20))", "2.500000"},
        {"SELECT CAST(CAST(1 AS decimal(38,0)) / 3 AS varchar(50))", "0.333333"},
        {"SELECT CAST(1 AS decimal(10,2)) / CAST(3 AS decimal(10,2))", "0.3333333333333"},
        {"SELECT CAST(CAST(2 AS decimal(10,2)) / CAST(3 AS decimal(10,2)) AS varchar(30))", "0.6666666666667"},
        {"SELECT CAST(D / 3 AS varchar(30)) FROM CIFRA WHERE ID = 2", "0.666667"},
        {"SELECT CAST(D * 2 AS varchar(20)) FROM CIFRA WHERE ID = 2", "4.00"},
        {"SELECT CAST(2.55 * 2 AS varchar(10))", "5.10"},
        {"SELECT CAST(CAST(5 AS decimal(5,1)) * CAST(3 AS decimal(5,2)) AS varchar(20))", "15.000"},
        {"SELECT CAST(CAST(2.5 AS money) * CAST(1.5 AS decimal(5,2)) AS varchar(20))", "3.750000"},
        {"SELECT CAST(M * 2 AS varchar(20)) FROM CIFRA WHERE ID = 1", "5.00"},
        {"SELECT CAST(10 AS money) / 3", "3.3333"},
        {"SELECT 1.5 * CAST(2 AS float)", "3"},
        {"SELECT CAST(SUM(D) AS varchar(20)) FROM CIFRA", "5.00"},
        // CASE and COALESCE: the highest type of their results (Data type precedence)
        {"SELECT CAST(COALESCE(NULL, 1, 2.5) AS varchar(10))", "1.0"},
        {"SELECT CAST(CASE WHEN ID = 1 THEN 1 ELSE 2.55 END AS varchar(10)) FROM CIFRA WHERE ID = 1", "1.00"},
        {"SELECT CAST(CASE ID WHEN 1 THEN M ELSE D END AS varchar(10)) FROM CIFRA WHERE ID = 1", "2.5000"},
    });
}

// Precision, scale, and length (Transact-SQL): a decimal result is at most
// decimal(38); a value past its type's digits is "Arithmetic overflow
// error converting expression to data type numeric." (8115).
// https://learn.microsoft.com/sql/t-sql/data-types/precision-scale-and-length-transact-sql
TEST_F(EngineNumeric, DecimalResultsPastTheirDigitsFail)
{
    expectAnswers({
        {"SELECT CAST(99999999999999999999999999999999999999 AS decimal(38,0)) * 10", "error 8115"},
        {"SELECT CAST(9999999999999999999999999999999999999 AS decimal(38,0)) * 100", "error 8115"},
        {"SELECT P * CAST(10000000000000000000000000000000000000 AS decimal(38,0)) * 100 FROM CIFRA WHERE ID = 1", "error 8115"},
        {"SELECT P * 10 FROM CIFRA WHERE ID = 2", "10"},
        {"SELECT CAST(CAST(1 AS decimal(38,37)) * 10 AS varchar(50))", "10.0000000000000000000000000000000000"},
    });
}

// Variables of a batch: the same rules apply to @variables (DECLARE
// @local_variable; SET @local_variable).
// https://learn.microsoft.com/sql/t-sql/language-elements/declare-local-variable-transact-sql
TEST_F(EngineNumeric, VariablesOverflowAsColumnsDo)
{
    expectAnswers({
        {"DECLARE @i int = 2147483647; SELECT @i + 1", "error 8115"},
        {"DECLARE @i int = 2147483647; SET @i = @i + 1; SELECT @i", "error 8115"},
        {"DECLARE @t tinyint = 255; SET @t = @t + 1; SELECT @t", "error 220"},
        {"DECLARE @b bigint = 9223372036854775807; SELECT @b + 1", "error 8115"},
        {"DECLARE @b bigint = -9223372036854775807; SELECT @b - 2", "error 8115"},
        {"DECLARE @s smallint = 32767; SELECT @s + 1", "32768"},
        {"DECLARE @d decimal(5,2) = 999.99; SET @d = @d + 1; SELECT @d", "error 8115"},
        {"DECLARE @d decimal(38,0) = 99999999999999999999999999999999999999; SELECT @d * 10", "error 8115"},
    });
}

// CAST and CONVERT (Transact-SQL) and the writes into a column: an int
// too large for smallint or tinyint is 220 with the value; a numeric or a
// bigint past the target, or a value past a decimal(p,s), is 8115; the
// scale cut rounds half away from zero. Nothing is written.
// https://learn.microsoft.com/sql/t-sql/functions/cast-and-convert-transact-sql
TEST_F(EngineNumeric, ConversionsAndWritesPastTheTargetFail)
{
    expectAnswers({
        {"SELECT CAST(N AS smallint) FROM CIFRA WHERE ID = 1", "error 220"},
        {"SELECT CAST(CAST(70000 AS bigint) AS smallint)", "error 220"},
        {"SELECT CAST(2147483648 AS int)", "error 8115"},
        {"SELECT CAST(CAST(3000000000 AS bigint) AS int)", "error 8115"},
        {"SELECT CAST(300.5 AS tinyint)", "error 8115"},
        {"SELECT CAST(CAST(300 AS decimal(5,0)) AS tinyint)", "error 8115"},
        {"SELECT CAST(D * 20000 AS smallint) FROM CIFRA WHERE ID = 2", "error 8115"},
        {"SELECT CAST(2147483647.9 AS int)", "2147483647"},
        {"SELECT CAST(123.456 AS decimal(4,2))", "error 8115"},
        {"SELECT CAST(12345 AS decimal(4,0))", "error 8115"},
        {"SELECT CAST(CAST(999.5 AS decimal(4,1)) AS decimal(3,0))", "error 8115"},
        {"SELECT CAST(1.005 AS decimal(5,2))", "1.01"},
        {"SELECT CAST(-1.005 AS decimal(5,2))", "-1.01"},
        {"SELECT CAST(-2.5 AS decimal(2,0))", "-3"},
        {"INSERT INTO CIFRA (ID, T) VALUES (9, 300)", "error 220"},
        {"INSERT INTO CIFRA (ID, N) VALUES (9, 3000000000)", "error 8115"},
        {"INSERT INTO CIFRA (ID, D) VALUES (9, 123456789.5)", "error 8115"},
        {"UPDATE CIFRA SET N = N * 2 WHERE ID = 1", "error 8115"},
        {"UPDATE CIFRA SET D = D * 100000000 WHERE ID = 2", "error 8115"},
        {"UPDATE CIFRA SET T = T + 1 WHERE ID = 1", "error 220"},
        {"SELECT COUNT(*) FROM CIFRA WHERE ID = 9 OR (ID = 1 AND (N <> 2000000000 OR T <> 255))", "0"},
        {"SELECT CAST(D AS varchar(10)) FROM CIFRA WHERE ID = 2", "2.00"},
    });
}

// Constants (Transact-SQL): a whole number past bigint is a numeric
// constant; made a bigint or an int it overflows, "Arithmetic overflow
// error converting expression to data type bigint." (8115), as a CAST, a
// written column or a TRY_CAST's NULL, never a text that failed (245).
// https://learn.microsoft.com/sql/t-sql/data-types/constants-transact-sql
// https://learn.microsoft.com/sql/t-sql/data-types/int-bigint-smallint-and-tinyint-transact-sql
TEST_F(EngineNumeric, ConstantsPastBigintOverflowTheirTarget)
{
    expectAnswers({
        {"SELECT CAST(9223372036854775808 AS bigint)", "error 8115"},
        {"SELECT CONVERT(bigint, -9223372036854775809)", "error 8115"},
        {"SELECT CAST(99999999999999999999999999999999999999999 AS bigint)", "error 8115"},
        {"SELECT CAST(9223372036854775808 AS int)", "error 8115"},
        {"INSERT INTO CIFRA (ID, G) VALUES (9, 9223372036854775808)", "error 8115"},
        {"UPDATE CIFRA SET G = -9223372036854775809 WHERE ID = 1", "error 8115"},
        {"SELECT COUNT(*) FROM CIFRA WHERE ID = 9", "0"},
        {"SELECT TRY_CAST(9223372036854775808 AS bigint)", "NULL"},
        // within the range it holds; a text that is no number is still 245
        {"SELECT CAST(-9223372036854775808 AS bigint)", "-9223372036854775808"},
        {"SELECT CAST(9223372036854775807 AS bigint)", "9223372036854775807"},
        {"SELECT CAST('12x' AS bigint)", "error 245"},
    });
}

// money (Transact-SQL): -922,337,203,685,477.5808 to 922,337,203,685,477.5807,
// exact; decimal and numeric (Transact-SQL): up to 38 digits, exact. Past a
// double's 15 digits a conversion answers the exact value (as its text); a
// write that would store it rounded fails with 8115 and writes nothing.
// Within 15 digits the values are the doubles they always were.
// https://learn.microsoft.com/sql/t-sql/data-types/money-and-smallmoney-transact-sql
// https://learn.microsoft.com/sql/t-sql/data-types/decimal-and-numeric-transact-sql
TEST_F(EngineNumeric, MoneyAndDecimalsPastFifteenDigitsStayExactOrFail)
{
    expectAnswers({
        {"SELECT CAST(922337203685477.5807 AS money)", "922337203685477.5807"},
        {"SELECT CAST(-922337203685477.5808 AS money)", "-922337203685477.5808"},
        {"SELECT CAST(922337203685477.5808 AS money)", "error 8115"},
        {"SELECT CAST(-922337203685477.58085 AS money)", "error 8115"},
        {"SELECT cast(9876543219876543.3456 as numeric(25,5))", "9876543219876543.34560"},
        {"SELECT CAST(-9876543219876543.3456 AS numeric(25,1))", "-9876543219876543.3"},
        {"SELECT CONVERT(decimal(38,2), 12345678901234567890123456.785)", "12345678901234567890123456.79"},
        {"SELECT CAST(12345678901234567890123456.785 AS decimal(27,2))", "error 8115"},
        {"SELECT CAST('9876543219876543.3456' AS decimal(20,4))", "9876543219876543.3456"},
        {"SELECT CAST(CAST(9223372036854775807 AS bigint) AS decimal(19,0))", "9223372036854775807"},
        // as text: money with two decimals (four in style 2), a decimal with its scale
        {"SELECT CAST(CAST(922337203685477.5807 AS money) AS varchar(30))", "922337203685477.58"},
        {"SELECT CONVERT(varchar(30), CAST(922337203685477.5807 AS money), 2)", "922337203685477.5807"},
        {"SELECT CONVERT(varchar(30), CAST(922337203685477.5807 AS money), 1)", "922,337,203,685,477.58"},
        {"SELECT CAST(CAST(9876543219876543.3456 AS numeric(25,5)) AS varchar(40))", "9876543219876543.34560"},
        {"SELECT CAST(-9876543219876543.3456 AS varchar(30))", "-9876543219876543.3456"},
        {"SELECT CAST(CAST(922337203685477.5807 AS money) AS bigint)", "922337203685478"},
        // rounded to its scale a long literal is a double's again
        {"SELECT CAST(1.23456789012345678 AS decimal(10,2))", "1.23"},
        {"SELECT CAST(99999999999.9999 AS money)", "99999999999.9999"},
        {"SELECT CAST(12345678901.2345 AS money)", "12345678901.2345"},  // 15 digits: no tie to round up
        {"SELECT CONVERT(varchar(30), CAST(100000000000 AS money), 2)", "100000000000.0000"},
        {"SELECT CAST(CAST(100000000000 AS money) * 30 AS varchar(30))", "3000000000000.00"},
        // SQLite multiplies in doubles: a product past their digits is refused, not rounded
        {"SELECT CAST(123456789012.3456 AS money) * 3", "error 8115"},
        // a column would hold a double: the write fails, nothing is written
        {"INSERT INTO CIFRA (ID, M) VALUES (9, 922337203685477.5807)", "error 8115"},
        {"INSERT INTO CIFRA (ID, P) VALUES (9, 12345678901234567890)", "error 8115"},
        {"INSERT INTO CIFRA (ID, P) VALUES (9, TRY_CAST('12345678901234567890' AS numeric(38,0)))", "error 8115"},
        {"INSERT INTO CIFRA (ID, D) VALUES (9, 12345678.123456789012)", "1 rows"},  // decimal(10,2): 12345678.12
        {"SELECT CAST(D AS varchar(20)) FROM CIFRA WHERE ID = 9", "12345678.12"},
        {"UPDATE CIFRA SET P = CAST('98765432109876543210' AS numeric(38,0)) WHERE ID = 1", "error 8115"},
        {"SELECT CAST(P AS varchar(40)) FROM CIFRA WHERE ID = 1", "1"},
        {"SELECT COUNT(*) FROM CIFRA WHERE M > 1000000", "0"},
    });
}

// The same rule for arithmetic, conversions to text, rounding and stored
// values: money and decimals are added, subtracted and multiplied in their
// decimal digits, not in doubles (SQLite's). A sum past a double's 15
// digits is its exact text, a product past them is refused (8115), a write
// of either fails; a double's text is its decimal digits, never its binary
// tail; a DEFAULT a double cannot hold refuses the row it would fill.
// https://learn.microsoft.com/sql/t-sql/data-types/precision-scale-and-length-transact-sql
// https://learn.microsoft.com/sql/t-sql/functions/cast-and-convert-transact-sql
// https://learn.microsoft.com/sql/t-sql/functions/str-transact-sql
// https://learn.microsoft.com/sql/t-sql/statements/create-table-transact-sql
TEST_F(EngineNumeric, ExactArithmeticAndTextsOfMoneyAndDecimals)
{
    expectAnswers({
        {"SELECT CAST(1234567890123.4567 AS money) + CAST(1234567890123.4567 AS money)", "2469135780246.9134"},
        {"SELECT CAST(1234567890123.4567 AS money) + 1", "1234567890124.4567"},
        {"SELECT 1 + CAST(1234567890123.4567 AS money) - 2", "1234567890122.4567"},
        {"SELECT 1234567890123.4567 + M FROM CIFRA WHERE ID = 2", "1234567890133.4567"},
        {"SELECT CAST(9223372036854775807 AS bigint) + 9223372036854775808", "18446744073709551615"},
        {"SELECT CAST(555555555555599 AS money) - CAST(555555555555555 AS money)", "44"},
        {"SELECT CAST(CAST(99999999999.9999 AS money) - CAST(99999999999.9998 AS money) AS varchar(30))", "0.00"},
        {"SELECT CONVERT(varchar(30), CAST(99999999999.9999 AS money) - CAST(99999999999.9998 AS money), 2)", "0.0001"},
        {"SELECT CAST(2 AS money) * CAST(1.23456 AS money) - 0.0002", "2.469"},
        {"SELECT CAST(999999999999999999999.9 AS dec(23,0))", "1000000000000000000000"},
        {"SELECT CAST(-999999999999999999999.5 AS dec(22,0))", "-1000000000000000000000"},
        // an operand of no exact type leaves the operator to SQLite
        {"SELECT CAST(2 AS money) * '3'", "6"},
        {"SELECT CAST(2.5 AS money) * CAST(2 AS float)", "5"},
        // products: exact within 15 digits, refused past them
        {"SELECT CAST(99999999999.9999 AS money) * 9", "error 8115"},
        {"SELECT CAST(99999.12345 AS decimal(10,5)) * CAST(99999.12345 AS decimal(10,5))", "error 8115"},
        {"SELECT CAST(12345.5 AS decimal(10,1)) * CAST(2 AS money) * 3", "74073"},
        // quotients at the result's scale, from the digits
        {"SELECT CAST(1234567890123.4567 AS money) / 3", "411522630041.1522"},
        {"SELECT CAST(12345678901234.5678 AS decimal(20,4)) / CAST(2 AS decimal(5,0))", "6172839450617.2839000000"},
        {"SELECT CAST(CAST(2 AS decimal(10,2)) / CAST(3 AS decimal(10,2)) AS varchar(30))", "0.6666666666667"},
        {"SELECT CAST(CAST(-7 AS decimal(5,1)) / 2 AS varchar(30))", "-3.500000"},
        // as text: the decimal digits, at the type's scale
        {"SELECT CONVERT(varchar(30), CAST(555999999999990 AS money), 2)", "555999999999990.0000"},
        {"SELECT CONVERT(varchar(30), CAST(123456789012345 AS money), 2)", "123456789012345.0000"},
        {"SELECT CONVERT(varchar(30), CAST(555999999999990.12 AS money), 1)", "555,999,999,999,990.12"},
        {"SELECT CONVERT(varchar(60), CAST(0.9 AS decimal(22,22)))", "0.9000000000000000000000"},
        {"SELECT CAST(CAST(12345678.995 AS decimal(38,10)) AS varchar(40))", "12345678.9950000000"},
        {"SELECT STR(CAST(555999999999990 AS money), 30, 4)", "          555999999999990.0000"},
        {"SELECT STR(555999999999990.5, 22, 1)", "     555999999999990.5"},
        {"SELECT CAST(ROUND(CAST(555999999999990 AS money), 2) AS varchar(30))", "555999999999990.00"},
        // compared by their digits (SQLite would put the text above any number)
        {"SELECT CASE WHEN CAST(1234567890123.4567 AS money) + 1 > 2000000000000 THEN 1 ELSE 0 END", "0"},
        {"SELECT CASE WHEN CAST(1234567890123.4567 AS money) + 1 = 1234567890124.4567 THEN 1 ELSE 0 END", "1"},
        {"SELECT CASE WHEN CAST(1234567890123.4567 AS money) + 1 < 1234567890124.4568 THEN 1 ELSE 0 END", "1"},
        {"SELECT ID FROM CIFRA WHERE M + CAST(1234567890123.4567 AS money) > 1234567890126.4567 ORDER BY ID", "2"},
        {"SELECT ID FROM CIFRA WHERE M * 2 >= 5 AND D - 1 < 1 ORDER BY ID", "1"},
        // written values: exact, or the write fails and nothing changes
        {"UPDATE CIFRA SET M = CAST(555555555555599 AS money) WHERE ID = 3", "1 rows"},
        {"SELECT CONVERT(varchar(30), M, 2) FROM CIFRA WHERE ID = 3", "555555555555599.0000"},
        {"UPDATE CIFRA SET M = M + CAST(1234567890123.4567 AS money) WHERE ID = 2", "error 8115"},
        {"SELECT M FROM CIFRA WHERE ID = 2", "10"},
        {"CREATE TABLE PRECIOS (ID int, A decimal(20,4) DEFAULT 1234567890123456.7891, "
         "B money DEFAULT (-922337203685477.5807), C decimal(10,2) DEFAULT 12.5)", "-1 rows"},
        {"INSERT INTO PRECIOS (ID, B) VALUES (1, 0)", "error 8115"},
        {"INSERT INTO PRECIOS (ID, A) VALUES (2, 1)", "error 8115"},
        {"INSERT INTO PRECIOS (ID, A, B) VALUES (3, 1, 2)", "1 rows"},
        {"SELECT CAST(A + B + C AS varchar(30)) FROM PRECIOS", "15.5000"},
        {"CREATE TABLE EXACTA (ID int, Y decimal(38,10))", "-1 rows"},
        {"INSERT INTO EXACTA VALUES (1, 12345678.995)", "1 rows"},
        {"SELECT CAST(Y AS varchar(40)) FROM EXACTA", "12345678.9950000000"},
    });
}

} // namespace
