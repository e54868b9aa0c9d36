/*
 * Checks the VB string functions together with colours, key codes and the clock, against the
 * results a VB program expects. Positions count from 1 with 0 for not found, comparison is binary
 * unless vbTextCompare is passed, and bad arguments raise ErrorVB. The clock tests change state
 * shared by the whole process, so they put the clock and the event pump back before they end.
 */
#include "platform/vb/Colors.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorVB.h"
#include "platform/vb/Strings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

using namespace vb;

namespace {

// 0 stands for no error, so a call that wrongly succeeds fails the comparison.
long errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ErrorVB &e) {
        return e.Number();
    }
    return 0;
}

} // namespace

TEST(Strings, SearchAndReplaceWithTextCompare)
{
    EXPECT_EQ(InStr("Select * FROM x", "from"), 0);
    EXPECT_EQ(InStr("Select * FROM x", "from", vbTextCompare), 10);
    EXPECT_EQ(InStr(11, "from a from b", "FROM", vbTextCompare), 0);
    // The result counts from the beginning of the text and not from the start position: the second
    // "from" is at 8.
    EXPECT_EQ(InStr(2, "from a from b", "FROM", vbTextCompare), 8);
    // An empty search text is found at the start position, unless that lies past the end of the
    // text or the text itself is empty.
    EXPECT_EQ(InStr("abc", ""), 1);
    EXPECT_EQ(InStr(4, "abc", ""), 0);
    EXPECT_EQ(InStr("", ""), 0);
    EXPECT_EQ(InStrRev("a,b,c", ","), 4);
    // The start position cuts the text: only "a,b" is searched, and its comma is at 2.
    EXPECT_EQ(InStrRev("a,b,c", ",", 3), 2);
    EXPECT_EQ(InStrRev("abcABC", "abc", -1, vbTextCompare), 4);
    // The whole match must lie within the first 5 characters. "ABC" at 4 would end at 6, so the
    // one at 1 is found.
    EXPECT_EQ(InStrRev("abcABC", "abc", 5, vbTextCompare), 1);

    // The binary default leaves the lower-case name alone. With text comparison both are found and
    // the replacement goes in with its own case.
    EXPECT_EQ(Replace("V_MA_ARTICULOS a join v_ma_articulos", "V_MA_ARTICULOS", "VT_MA_ARTICULOS"),
              "VT_MA_ARTICULOS a join v_ma_articulos");
    EXPECT_EQ(Replace("V_MA_ARTICULOS a join v_ma_articulos", "V_MA_ARTICULOS", "VT_MA_ARTICULOS", 1, -1,
                      vbTextCompare),
              "VT_MA_ARTICULOS a join VT_MA_ARTICULOS");
    EXPECT_EQ(Replace("a|b|c", "|", ","), "a,b,c");
    EXPECT_EQ(Replace("a|b|c", "|", ",", 3), "b,c");   // the text from start on
    EXPECT_EQ(Replace("a|b|c", "|", ",", 1, 1), "a,b|c");
    EXPECT_EQ(Replace("aaa", "a", "aa"), "aaaaaa");     // no rescan of inserted text
    EXPECT_EQ(Replace("abc", "", "x"), "abc");
    EXPECT_EQ(StrComp("abc", "ABC", vbTextCompare), 0);
    EXPECT_EQ(StrComp("abc", "ABD", vbTextCompare), -1);
}

TEST(Strings, SlicesTrimsAndTheirErrors)
{
    // Trim removes spaces and no other blanks, so the tab stays and protects the space in front of
    // it.
    EXPECT_EQ(Trim("  a b \t "), "a b \t");
    EXPECT_EQ(LTrim("  a "), "a ");
    EXPECT_EQ(RTrim("  a "), "  a");
    EXPECT_EQ(Mid("abcdef", 3), "cdef");
    EXPECT_EQ(Mid("abcdef", 3, 2), "cd");
    // A start past the end gives an empty text, whereas a start of 0 is an error.
    EXPECT_EQ(Mid("abc", 5, 2), "");
    EXPECT_EQ(Left("abc", 5), "abc");
    EXPECT_EQ(Right("abc", 2), "bc");
    EXPECT_EQ(Space(3), "   ");
    // Only the first character of the text is repeated; a number is taken as a character code.
    EXPECT_EQ(String(3, QStringLiteral("xyz")), "xxx");
    EXPECT_EQ(String(2, 65), "AA");
    QString s = QStringLiteral("abcdef");
    // Overwrites in place and never changes the length: three characters from position 2 are
    // replaced, and the W is left over.
    MidAssign(s, 2, 3, QStringLiteral("XYZW"));
    EXPECT_EQ(s, "aXYZef");
    // Limits just outside the valid range. They share one error number, so the case index in the
    // message tells which one failed.
    struct Case {
        std::function<void()> f;
    } bad[] = {{[] { Mid("abc", 0); }}, {[] { Mid("abc", 1, -1); }}, {[] { Left("abc", -1); }},
               {[] { Right("abc", -1); }}, {[] { Space(-1); }}, {[] { InStr(0, "a", "a"); }},
               {[] { Asc(""); }}, {[] { Chr(256); }}, {[] { Split("a", ",", -2); }}};
    for (size_t i = 0; i < std::size(bad); ++i)
        EXPECT_EQ(errorOf(bad[i].f), err::InvalidProcedureCall) << "case " << i;
}

TEST(Strings, SplitJoinLike)
{
    EXPECT_EQ(Split("a,b,,c", ","), QStringList({"a", "b", "", "c"}));
    // The limit counts pieces, and the last piece keeps the rest with its delimiters.
    EXPECT_EQ(Split("a,b,c", ",", 2), QStringList({"a", "b,c"}));
    // An empty text gives no pieces at all, not one empty piece.
    EXPECT_TRUE(Split("", ",").isEmpty());
    EXPECT_EQ(Split("aXbxc", "x", -1, vbTextCompare), QStringList({"a", "b", "c"}));
    EXPECT_EQ(Split("select top 10"), QStringList({"select", "top", "10"}));
    EXPECT_EQ(Join({"a", "b"}, "|"), "a|b");

    // The pattern must cover the whole text, so "ab" does not match "abc". A # takes one digit,
    // and ! inside brackets turns the set around.
    struct Case {
        const char *s, *p;
        bool match;
    } cases[] = {{"abc", "a*", true},  {"abc", "a?c", true},   {"a1c", "a#c", true}, {"abc", "a#c", false},
                 {"abc", "[a-c]bc", true}, {"xbc", "[!a-c]bc", true}, {"abc", "[!a-c]bc", false},
                 {"ABC", "abc", false}, {"", "*", true},      {"abc", "*c*", true}, {"abc", "ab", false}};
    for (const auto &c : cases)
        EXPECT_EQ(Like(c.s, c.p), c.match) << c.s << " like " << c.p;
    EXPECT_TRUE(Like("ABC", "a*", vbTextCompare));
}

TEST(Strings, Windows1252AndHex)
{
    EXPECT_EQ(Asc("A"), 65);
    EXPECT_EQ(Asc(QStringLiteral("ñ")), 241);
    // Asc gives the Windows-1252 code, where the euro sign is 128; AscW below gives its Unicode
    // value. A character outside that code page becomes a question mark.
    EXPECT_EQ(Asc(QStringLiteral("€")), 128);
    EXPECT_EQ(Asc(QStringLiteral("中")), '?');
    EXPECT_EQ(Chr(128), QStringLiteral("€"));
    EXPECT_EQ(Chr(0xD1), QStringLiteral("Ñ"));
    EXPECT_EQ(Chr(13) + Chr(10), vbCrLf);
    EXPECT_EQ(AscW(QStringLiteral("€")), 0x20AC);
    EXPECT_EQ(Hex(255), "FF");
    // Negative numbers are written as their 32-bit two's complement.
    EXPECT_EQ(Hex(-1), "FFFFFFFF");
    // The argument is first rounded half to even to a Long: 254.5 becomes 254, which is FE. A
    // value that does not fit a Long overflows.
    EXPECT_EQ(Hex(254.5), "FE");
    EXPECT_EQ(Oct(8), "10");
    EXPECT_EQ(errorOf([] { Hex(1e12); }), err::Overflow);
}

TEST(Colors, BgrLongsAndSystemColours)
{
    EXPECT_EQ(RGB(255, 0, 0), vbRed);
    EXPECT_EQ(RGB(0, 0, 255), vbBlue);
    EXPECT_EQ(RGB(255, 255, 255), vbWhite);
    EXPECT_EQ(RGB(300, -5, 0), vbRed); // clamped
    // RGB puts red in the lowest byte, so this Long is 0xD2F6D9. ToRgb swaps the outer bytes to
    // the usual 0xRRGGBB order.
    EXPECT_EQ(ToRgb(RGB(217, 246, 210)), 0xD9F6D2u);
    EXPECT_EQ(ToRgb(0xFFFF00), 0x00FFFFu); // &HFFFF00 is cyan
    EXPECT_EQ(ToRgb(vbButtonFace), 0xF0F0F0u);
    EXPECT_EQ(ToRgb(vbScrollBars), 0xC8C8C8u);
    // The same system colour may arrive negative, since VB's Long is signed. Where long has 64
    // bits the upper half is then filled with ones, and just the low 32 bits may count.
    EXPECT_EQ(ToRgb(-2147483633L), 0xF0F0F0u); // &H8000000F as a signed 32-bit Long
    // The high bit marks a system colour, but its index 0x99 is not a known one. The next value
    // has no such mark and exceeds 24 bits.
    EXPECT_FALSE(IsValidColor(0x80000099L));
    EXPECT_FALSE(IsValidColor(0x1000000L));
    EXPECT_EQ(QBColor(12), vbRed);
    EXPECT_EQ(QBColor(1), RGB(0, 0, 128));
    EXPECT_EQ(errorOf([] { QBColor(16); }), err::InvalidProcedureCall);
}

TEST(Keys, QtKeysMapToVbCodes)
{
    // The keypad modifier decides between keys that share a Qt code: 7 becomes vbKey7 or
    // vbKeyNumpad7. A key without a mapping gives 0. Qt reports Shift+Tab as Key_Backtab, which
    // has to come out as the plain Tab code.
    struct Case {
        int qt;
        Qt::KeyboardModifiers mods;
        int vb;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, vbKeyReturn},   {Qt::Key_Enter, Qt::KeypadModifier, vbKeyReturn},
        {Qt::Key_Escape, Qt::NoModifier, vbKeyEscape},   {Qt::Key_F1, Qt::NoModifier, vbKeyF1},
        {Qt::Key_F12, Qt::NoModifier, vbKeyF12},         {Qt::Key_Delete, Qt::NoModifier, vbKeyDelete},
        {Qt::Key_Insert, Qt::NoModifier, vbKeyInsert},   {Qt::Key_PageDown, Qt::NoModifier, vbKeyPageDown},
        {Qt::Key_Up, Qt::NoModifier, vbKeyUp},           {Qt::Key_A, Qt::ShiftModifier, vbKeyA},
        {Qt::Key_7, Qt::NoModifier, vbKey7},             {Qt::Key_7, Qt::KeypadModifier, vbKeyNumpad7},
        {Qt::Key_Plus, Qt::KeypadModifier, vbKeyAdd},    {Qt::Key_Plus, Qt::NoModifier, 0},
        {Qt::Key_Backtab, Qt::ShiftModifier, vbKeyTab},  {Qt::Key_Egrave, Qt::NoModifier, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeyCodeFromQt(c.qt, c.mods), c.vb) << c.qt;
    EXPECT_EQ(QtKeyFromKeyCode(vbKeyF5), Qt::Key_F5);
    // Two Qt keys map to vbKeyReturn, so the way back has to settle on one of them.
    EXPECT_EQ(QtKeyFromKeyCode(vbKeyReturn), Qt::Key_Return);
    EXPECT_EQ(ShiftFromQt(Qt::ShiftModifier | Qt::AltModifier), vbShiftMask | vbAltMask);
}

TEST(Clock, FixedOffsetAndReset)
{
    // Half a minute before midnight on a leap day, so a small step changes both day and month.
    // Timer counts seconds since midnight: 82800 + 3540 + 30 = 86370.
    const QDateTime at(QDate(2024, 2, 29), QTime(23, 59, 30));
    clock::SetFixed(at);
    EXPECT_EQ(Now(), at);
    EXPECT_EQ(Date(), QDate(2024, 2, 29));
    EXPECT_DOUBLE_EQ(Timer(), 86370.0);
    // The step is in milliseconds: 45 seconds lead to 00:00:15 on 1 March.
    clock::Advance(45000);
    EXPECT_EQ(Date(), QDate(2024, 3, 1));
    EXPECT_EQ(Time(), QTime(0, 0, 15));

    // An offset ends the fixed time and lets the clock run on, here 365 days behind. The LL
    // matters because the product, about 3.2e10, does not fit in 32 bits.
    clock::SetOffset(-86400000LL * 365);
    EXPECT_FALSE(clock::IsFixed());
    EXPECT_LT(Now(), QDateTime::currentDateTime().addDays(-364));
    // Later tests would otherwise see the shifted time. The tolerance of 5 seconds allows for a
    // slow machine between the two readings.
    clock::Reset();
    EXPECT_LE(qAbs(Now().msecsTo(QDateTime::currentDateTime())), 5000);
}

TEST(Clock, DoEventsRunsThroughTheReplaceablePump)
{
    int pumped = 0;
    {
        // Replaces the pump for this block only. The counter is declared outside, so the captured
        // reference stays valid as long as the pump.
        ScopedEventPump counting([&] { ++pumped; });
        DoEvents();
        DoEvents();
    }
    EXPECT_EQ(pumped, 2);
    // The production pump delivers posted events.
    bool delivered = false;
    // A zero timer fires when events are next processed, so delivered stays false until DoEvents
    // runs the real pump.
    QTimer::singleShot(0, [&] { delivered = true; });
    DoEvents();
    EXPECT_TRUE(delivered);
    // Still 2, so the counting pump was really removed at the end of its block.
    EXPECT_EQ(pumped, 2);
}
